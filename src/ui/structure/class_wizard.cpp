/*
 * Implements a five-page modal wizard that builds a new class. The pages collect a name and
 * description, an icon, pending data templates, and pending models. Templates and models are held
 * in owned vectors that the list pages edit through callbacks. Nothing reaches the project until
 * Finish on the last page hands the class, then its templates and models, to the manager. The
 * class name is validated when leaving the first page.
 */
#include "ui/structure/class_wizard.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/structure/class_properties_dialog.h"
#include "ui/structure/class_wizard_list_page.h"
#include "ui/structure/make_identifier.h"

namespace dorirav {

namespace {

// Written as the description of every template and model the wizard creates.
constexpr const char* kCreatedBy = "Created by the Class Wizard";

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TfrmClassWizardDlg::TfrmClassWizardDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), icon_(manager.LoadResourceBitmap("DEFAULTICON")) {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(MakeNamePage());
    pages_->addWidget(MakeIconPage());
    templatePage_ = MakeTemplatePage();
    pages_->addWidget(templatePage_);
    modelPage_ = MakeModelPage();
    pages_->addWidget(modelPage_);
    // Pages are added in this order: name, icon, templates, models, finish. Next and ShowPage
    // index them by that position.
    pages_->addWidget(MakeTextPage({tr("Congratulations!  Your new class is now ready to be created."),
                                    tr("Press the Finish button to create the class.")}));
    layout->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    backButton_ = new QPushButton(tr("< &Back"), this);
    nextButton_ = new QPushButton(tr("&Next >"), this);
    finishButton_ = new QPushButton(tr("&Finish"), this);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    // Sizes are scaled from 96 DPI. At 144 DPI the scale is 1.5, giving 135x37 buttons, since 37.5
    // truncates to 37.
    const double scale = logicalDpiX() / 96.0;
    buttons->addStretch();
    for (QPushButton* button : {backButton_, nextButton_, finishButton_, cancelButton}) {
        button->setFixedSize(static_cast<int>(90 * scale), static_cast<int>(25 * scale));
        // Without autoDefault, focusing a button does not make it the default, so Enter does not
        // jump pages.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(backButton_, &QPushButton::clicked, this, &TfrmClassWizardDlg::Back);
    connect(nextButton_, &QPushButton::clicked, this, [this] { Next(); });
    connect(finishButton_, &QPushButton::clicked, this, [this] { Finish(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ShowPage(0);
    nameBox_->selectAll();
    nameBox_->setFocus();
}

TfrmClassWizardDlg::~TfrmClassWizardDlg() = default;

QWidget* TfrmClassWizardDlg::MakeTextPage(const QStringList& texts) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Each page ends with a stretch. Pages that add widgets insert them at count() - 1 to keep the
    // stretch last.
    for (const QString& text : texts) layout->addWidget(WrappedLabel(text, page));
    layout->addStretch();
    return page;
}

QWidget* TfrmClassWizardDlg::MakeNamePage() {
    QWidget* page = MakeTextPage({tr("Welcome to the Class Wizard!"),
                                  tr("This wizard will take you through the steps required to create a new class."),
                                  tr("First you must choose a name and description for the new class.")});
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    nameBox_ = new QLineEdit(tr("New class"), page);
    descriptionBox_ = new QPlainTextEdit(page);
    layout->insertWidget(layout->count() - 1, new QLabel(tr("Class name"), page));
    layout->insertWidget(layout->count() - 1, nameBox_);
    layout->insertWidget(layout->count() - 1, new QLabel(tr("Description"), page));
    layout->insertWidget(layout->count() - 1, descriptionBox_);
    return page;
}

QWidget* TfrmClassWizardDlg::MakeIconPage() {
    QWidget* page = MakeTextPage({tr("Now choose an icon to use with this class.  Icons should be about 32 by 32 "
                                     "pixels, in a bitmap format.")});
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    auto* row = new QHBoxLayout;
    iconPicture_ = new QLabel(page);
    iconPicture_->setFixedSize(40, 40);
    iconPicture_->setAlignment(Qt::AlignCenter);
    auto* browse = new QPushButton(tr("Browse..."), page);
    row->addWidget(iconPicture_);
    row->addWidget(browse);
    row->addStretch();
    layout->insertLayout(layout->count() - 1, row);
    connect(browse, &QPushButton::clicked, this, &TfrmClassWizardDlg::BrowseIcon);
    ShowIcon();
    return page;
}

TClassWizardListPage* TfrmClassWizardDlg::MakeTemplatePage() {
    TClassWizardListPage::Behaviour behaviour;
    behaviour.newEntryText = QStringLiteral(" < .. Create new data template .. > ");
    behaviour.defaultName = tr("New data template");
    behaviour.removeQuestion = tr("Are you sure you want to remove the selected data template?");
    behaviour.withDataType = true;
    behaviour.canAdd = [this](const QString& name) { return TemplateNameFree(name); };
    // Stores the display name as typed and an identifier derived from it.
    behaviour.add = [this](const QString& name, int dataType) {
        auto dataTemplate = std::make_unique<TOMEDataTemp>();
        dataTemplate->SetDisplayName(name.toStdString());
        dataTemplate->SetName(MakeIdentifier(name.toStdString()));
        dataTemplate->SetUnits(0);
        // The chosen type is clamped into the Input..Local range, so an out-of-range index becomes
        // the nearest end.
        const int type = std::clamp<int>(dataType, datatype::Input, datatype::Local);
        dataTemplate->SetDataType(static_cast<std::uint8_t>(type));
        dataTemplate->SetDefaultWidth(1);
        dataTemplate->SetDefaultHeight(1);
        dataTemplate->SetDefaultValueType(VF_SCALAR);
        dataTemplate->SetDescription(kCreatedBy);
        templates_.push_back(std::move(dataTemplate));
        return name;
    };
    // Rows map directly to templates_ indices; the list page must keep rows in the same order as
    // the vector.
    behaviour.describe = [this](int row) {
        const TOMEDataTemp& dataTemplate = *templates_.at(static_cast<std::size_t>(row));
        return std::pair(QString::fromStdString(dataTemplate.DisplayName), static_cast<int>(dataTemplate.DataType));
    };
    behaviour.remove = [this](int row) { templates_.erase(templates_.begin() + row); };
    return new TClassWizardListPage(
        {tr("What data templates will be required by your class?  Enter the name and type of each data template in "
            "the list below."),
         tr("To create a new data template, first type its name in the Name box, then press the Add button.")},
        std::move(behaviour), manager_.Host(), this);
}

TClassWizardListPage* TfrmClassWizardDlg::MakeModelPage() {
    TClassWizardListPage::Behaviour behaviour;
    behaviour.newEntryText = QStringLiteral(" < .. Create new model .. > ");
    behaviour.defaultName = tr("New model");
    behaviour.removeQuestion = tr("Are you sure you want to remove the selected model?");
    behaviour.canAdd = [this](const QString& name) { return ModelNameFree(name); };
    behaviour.add = [this](const QString& name, int) {
        auto model = std::make_unique<TOMEModel>();
        model->SetName(name.toStdString());
        model->SetDescription(kCreatedBy);
        models_.push_back(std::move(model));
        return name;
    };
    behaviour.describe = [this](int row) {
        // Models have no data type, so 0 fills the pair's second value.
        return std::pair(QString::fromStdString(models_.at(static_cast<std::size_t>(row))->Name), 0);
    };
    behaviour.remove = [this](int row) { models_.erase(models_.begin() + row); };
    return new TClassWizardListPage(
        {tr("What models will your class have?  Enter the name of each model in the list below."),
         tr("To create a new model, first type its name in the Name box, then press the Add button.")},
        std::move(behaviour), manager_.Host(), this);
}

// A name is refused when it is empty or yields an empty identifier. It is also refused when it
// matches a pending template by identifier or by display name. Only templates added in this wizard
// are compared.
bool TfrmClassWizardDlg::TemplateNameFree(const QString& name) const {
    const std::string displayName = name.toStdString();
    const std::string identifier = MakeIdentifier(displayName);
    if (displayName.empty() || identifier.empty()) return false;
    return std::none_of(templates_.begin(), templates_.end(), [&](const auto& pending) {
        return pending->Name == identifier || pending->DisplayName == displayName;
    });
}

bool TfrmClassWizardDlg::ModelNameFree(const QString& name) const {
    const std::string modelName = name.toStdString();
    // Only exact matches against models pending in this wizard are refused.
    if (modelName.empty()) return false;
    return std::none_of(models_.begin(), models_.end(),
                        [&](const auto& pending) { return pending->Name == modelName; });
}

int TfrmClassWizardDlg::CurrentPage() const { return pages_->currentIndex(); }

void TfrmClassWizardDlg::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    setWindowTitle(tr("Class Wizard - Page %1 of %2").arg(page + 1).arg(kPageCount));
    backButton_->setEnabled(page > 0);
    nextButton_->setEnabled(page < kPageCount - 1);
    finishButton_->setEnabled(page == kPageCount - 1);
    // Each list page is told to re-apply its selection whenever it becomes the current page.
    if (pages_->currentWidget() == templatePage_) templatePage_->ApplySelection();
    if (pages_->currentWidget() == modelPage_) modelPage_->ApplySelection();
}

bool TfrmClassWizardDlg::Next() {
    const int page = CurrentPage();
    if (page >= kPageCount - 1) return false;
    // Only the name page is validated. The name is trimmed, and null is passed as the edited class
    // because the class is new.
    if (page == 0) {
        const std::string name = nameBox_->text().trimmed().toStdString();
        if (name.empty() || !manager_.IsClassNameUnique(name, nullptr)) {
            manager_.Host().ShowMessage(MessageKind::Error, "You must enter a unique name for the Class!");
            nameBox_->setFocus();
            return false;
        }
    }
    ShowPage(page + 1);
    return true;
}

void TfrmClassWizardDlg::Back() {
    if (CurrentPage() > 0) ShowPage(CurrentPage() - 1);
}

TOMEClass* TfrmClassWizardDlg::Finish() {
    // Off the last page this returns created_ unchanged. A second call after creation returns the
    // same class without adding anything again.
    if (CurrentPage() != kPageCount - 1 || created_ != nullptr) return created_;
    auto newClass = std::make_unique<TOMEClass>();
    newClass->SetName(nameBox_->text().trimmed().toStdString());
    newClass->SetDescription(descriptionBox_->toPlainText().toStdString());
    newClass->SetIcon(icon_);
    // The class stays owned by the unique_ptr until AddClass has returned; only then is it
    // released to the manager.
    manager_.AddClass(newClass.get());
    created_ = newClass.release();
    // Each template and model is tied to the new class before being handed over. Release leaves
    // null pointers behind, which the clears below discard.
    for (auto& dataTemplate : templates_) {
        dataTemplate->SetClass(created_);
        manager_.AddDataTemp(dataTemplate.release());
    }
    for (auto& model : models_) {
        model->SetClass(created_);
        manager_.AddModel(model.release());
    }
    templates_.clear();
    models_.clear();
    accept();
    return created_;
}

void TfrmClassWizardDlg::ShowIcon() {
    const QPixmap picture = ClassIconPicture(icon_);
    if (picture.isNull())
        iconPicture_->clear();
    else
        iconPicture_->setPixmap(picture.scaled(iconPicture_->size(), Qt::KeepAspectRatio));
}

bool TfrmClassWizardDlg::LoadIconFile(const QString& path) {
    std::optional<std::string> icon = ReadClassIconFile(path);
    if (!icon) return false;
    icon_ = std::move(*icon);
    ShowIcon();
    return true;
}

void TfrmClassWizardDlg::BrowseIcon() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load class icon"), QString(), tr("Bitmaps (*.bmp)"));
    // A file that cannot be read as a picture leaves the icon unchanged, with no message.
    if (!path.isEmpty()) LoadIconFile(path);
}

TOMEClass* RunClassWizard(TfrmKARUMDIParent& frame) {
    // Runs modally. The result is whatever class Finish recorded before the dialog closed.
    TfrmClassWizardDlg wizard(frame.Manager(), &frame);
    wizard.exec();
    return wizard.CreatedClass();
}

}  // namespace dorirav
