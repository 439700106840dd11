#pragma once
// "Text Annotation Properties": the text of a system diagram annotation, its
// font, its horizontal and vertical alignment and its background (solid in
// a colour, or clear).

#include <QDialog>

#include "ui/system/diagram_layout.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorirav {

class TfrmTextAnnotationPropertiesDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTextAnnotationPropertiesDlg(QWidget* parent = nullptr);

    void Preset(const AnnotationLook& look);
    AnnotationLook Look() const;

    QLineEdit* TextBox() const { return textBox_; }
    QPushButton* OkButton() const { return okButton_; }
    QComboBox* StyleBox() const { return styleBox_; }
    QButtonGroup* HorizontalGroup() const { return horizontal_; }
    QButtonGroup* VerticalGroup() const { return vertical_; }
    // The font and colour pickers' results, as if chosen.
    void ChooseFont(const QFont& font);
    void ChooseColour(const QColor& colour);

private:
    void SelectFont();
    void SelectColour();
    void ShowColour();

    QLineEdit* textBox_;
    QLabel* sample_;
    QButtonGroup* horizontal_;
    QButtonGroup* vertical_;
    QComboBox* styleBox_;
    QPushButton* colourButton_;
    QPushButton* okButton_;
    QFont font_;
    QColor colour_ = Qt::white;
};

}  // namespace dorirav
