#pragma once
// The class wizard: five pages that collect a new class's name and
// description, its icon, its first data templates and models, and create
// them all together on Finish.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace dorirav {

class TClassWizardListPage;
class TfrmKARUMDIParent;
class TOMEClass;
class TOMEDataTemp;
class TOMEManager;
class TOMEModel;

class TfrmClassWizardDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPageCount = 5;

    TfrmClassWizardDlg(TOMEManager& manager, QWidget* parent);
    ~TfrmClassWizardDlg() override;

    // 0-based page shown.
    int CurrentPage() const;
    // Moves on a page; false, staying, when the class name is refused.
    bool Next();
    void Back();
    // Creates the class with its pending templates and models and closes;
    // null when the last page is not reached.
    TOMEClass* Finish();
    TOMEClass* CreatedClass() const { return created_; }

    // Loads a bitmap file as the icon; false, keeping the icon, when it
    // cannot be read as a picture.
    bool LoadIconFile(const QString& path);

    QLineEdit* NameBox() const { return nameBox_; }
    QPlainTextEdit* DescriptionBox() const { return descriptionBox_; }
    TClassWizardListPage& TemplatePage() const { return *templatePage_; }
    TClassWizardListPage& ModelPage() const { return *modelPage_; }
    QPushButton* FinishButton() const { return finishButton_; }

private:
    QWidget* MakeTextPage(const QStringList& texts);
    QWidget* MakeNamePage();
    QWidget* MakeIconPage();
    TClassWizardListPage* MakeTemplatePage();
    TClassWizardListPage* MakeModelPage();
    void ShowPage(int page);
    void ShowIcon();
    void BrowseIcon();
    bool TemplateNameFree(const QString& name) const;
    bool ModelNameFree(const QString& name) const;

    TOMEManager& manager_;
    std::vector<std::unique_ptr<TOMEDataTemp>> templates_;
    std::vector<std::unique_ptr<TOMEModel>> models_;
    std::string icon_;
    TOMEClass* created_ = nullptr;
    QStackedWidget* pages_;
    QLineEdit* nameBox_ = nullptr;
    QPlainTextEdit* descriptionBox_ = nullptr;
    QLabel* iconPicture_ = nullptr;
    TClassWizardListPage* templatePage_ = nullptr;
    TClassWizardListPage* modelPage_ = nullptr;
    QPushButton* backButton_;
    QPushButton* nextButton_;
    QPushButton* finishButton_;
};

// Runs the wizard over the frame; the new class, or null when cancelled.
TOMEClass* RunClassWizard(TfrmKARUMDIParent& frame);

}  // namespace dorirav
