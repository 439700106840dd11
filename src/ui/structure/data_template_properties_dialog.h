#pragma once
// "Data Template Properties": a template's model symbol name, display name,
// description, data type and the defaults of the values made from it. Two
// "Link" boxes echo edits of one name into the other; the symbol box takes
// only what a symbol may hold.

#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace dorirav {

class TOMEDataTemp;
class TOMEManager;

class TfrmDataTemplatePropertiesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmDataTemplatePropertiesDlg(TOMEManager& manager, QWidget* parent);

    // Shows the template's values; its class decides which names clash.
    void Preset(const TOMEDataTemp& dataTemplate);
    // Writes everything but Name into the template through its setters.
    void WriteTo(TOMEDataTemp& dataTemplate) const;

    // The symbol box without surrounding blanks.
    std::string Symbol() const;
    // The display name box without surrounding blanks.
    std::string DisplayName() const;
    // 0 Numeric, 1 Graph, 2 Raster.
    int DefaultView() const;

    bool OkEnabled() const;
    QLineEdit* SymbolBox() const { return symbolBox_; }
    QLineEdit* NameBox() const { return nameBox_; }
    QCheckBox* SymbolLink() const { return symbolLink_; }
    QCheckBox* NameLink() const { return nameLink_; }
    QSpinBox* WidthBox() const { return widthBox_; }
    QSpinBox* HeightBox() const { return heightBox_; }
    QButtonGroup* SizeTypeGroup() const { return sizeTypeGroup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeGeneralPage();
    QWidget* MakeDefaultsPage();
    void NameEdited();
    void SymbolEdited();
    void UpdateSizeBoxes();
    void UpdateOk();

    TOMEManager& manager_;
    const TOMEDataTemp* dataTemplate_ = nullptr;
    bool echoing_ = false;
    QTabWidget* pages_;
    QLineEdit* symbolBox_ = nullptr;
    QCheckBox* symbolLink_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QCheckBox* nameLink_ = nullptr;
    QPlainTextEdit* descriptionBox_ = nullptr;
    QButtonGroup* dataTypeGroup_ = nullptr;
    QButtonGroup* precisionGroup_ = nullptr;
    QButtonGroup* sizeTypeGroup_ = nullptr;
    QButtonGroup* defaultViewGroup_ = nullptr;
    QSpinBox* widthBox_ = nullptr;
    QSpinBox* heightBox_ = nullptr;
    QPushButton* okButton_;
};

}  // namespace dorirav
