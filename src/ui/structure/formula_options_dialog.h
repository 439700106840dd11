#pragma once
// The formula editor's options: the font and, for each kind of text, its
// colour and whether it is bold or italic.

#include <QDialog>
#include <array>

#include "ui/structure/vidad_lexer.h"

class QCheckBox;
class QFontComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace dorirav {

class TfrmFormulaOptionsDlg final : public QDialog {
    Q_OBJECT

public:
    // Starts from the settings of `lexer`.
    TfrmFormulaOptionsDlg(const TVidaDLexer& lexer, QWidget* parent);

    // Gives `lexer` the settings chosen in the dialog.
    void Apply(TVidaDLexer& lexer) const;

private:
    void ShowStyle(int style);
    void ChooseColour();
    void UpdateColourButton();
    int CurrentStyle() const;

    std::array<StyleLook, vidad_style::Count> looks_;
    QListWidget* styleList_;
    QPushButton* colourButton_;
    QCheckBox* boldBox_;
    QCheckBox* italicBox_;
    QFontComboBox* fontBox_;
    QSpinBox* sizeBox_;
};

}  // namespace dorirav
