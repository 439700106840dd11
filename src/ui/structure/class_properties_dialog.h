#pragma once
// "Class Properties": the name, description and icon of a class. OK is
// enabled only for a name that no other class has.

#include <QDialog>
#include <QPixmap>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {

class TOMEClass;
class TOMEManager;

// The picture of a class icon's bitmap bytes; null when they are none.
QPixmap ClassIconPicture(const std::string& bitmapFile);
// The bytes of a picture file for a class icon; no value when the file
// cannot be read as a picture.
std::optional<std::string> ReadClassIconFile(const QString& path);

class TfrmClassPropertiesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmClassPropertiesDlg(TOMEManager& manager, QWidget* parent);

    // Shows the values; `editing` is the class being edited, null when adding.
    void Preset(const std::string& name, const std::string& description, const std::string& icon,
                const TOMEClass* editing);

    std::string Name() const;
    std::string Description() const;
    // The bytes of the icon's bitmap file; empty when there is no picture.
    const std::string& Icon() const { return icon_; }
    // Reads a bitmap file into the icon; false, leaving the icon, when it
    // cannot be read as a picture.
    bool LoadIconFile(const QString& path);

    bool OkEnabled() const;
    QLineEdit* NameBox() const { return nameBox_; }

private:
    void UpdateOk();
    void ShowIcon();
    void BrowseIcon();

    TOMEManager& manager_;
    const TOMEClass* editing_ = nullptr;
    std::string icon_;
    QLineEdit* nameBox_;
    QPlainTextEdit* descriptionBox_;
    QLabel* iconPicture_;
    QPushButton* okButton_;
};

}  // namespace dorirav
