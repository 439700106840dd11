/*
 * Implements the dialog that edits a class's name, description and icon, plus helpers that read
 * and decode icon bitmap bytes. Icons are kept as the raw file bytes and decoded into a pixmap
 * only for display. Preset loads the values and the class being edited. Each name change then
 * re-runs the manager's uniqueness check to enable or disable OK.
 */
#include "ui/structure/class_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

namespace {

// A bitmap file is small; a larger file is not an icon.
constexpr qint64 kMaxIconFileSize = 16 * 1024 * 1024;

}  // namespace

// The format is detected from the bytes themselves. An empty string gives a null pixmap without
// attempting a decode.
QPixmap ClassIconPicture(const std::string& bitmapFile) {
    QPixmap picture;
    if (!bitmapFile.empty())
        picture.loadFromData(reinterpret_cast<const uchar*>(bitmapFile.data()), static_cast<uint>(bitmapFile.size()));
    return picture;
}

std::optional<std::string> ReadClassIconFile(const QString& path) {
    QFile file(path);
    // Unopenable files and files over the size cap are rejected before any bytes are read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIconFileSize) return std::nullopt;
    const QByteArray bytes = file.readAll();
    std::string icon(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The bytes are decoded once just to prove they form a picture. The original file bytes are
    // returned unchanged, not re-encoded.
    if (ClassIconPicture(icon).isNull()) return std::nullopt;
    return icon;
}

TfrmClassPropertiesDlg::TfrmClassPropertiesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(tr("Class Properties"));
    auto* layout = new QVBoxLayout(this);

    auto* nameGroup = new QGroupBox(tr("Name"), this);
    nameBox_ = new QLineEdit(nameGroup);
    (new QVBoxLayout(nameGroup))->addWidget(nameBox_);
    layout->addWidget(nameGroup);

    auto* descriptionGroup = new QGroupBox(tr("Description"), this);
    descriptionBox_ = new QPlainTextEdit(descriptionGroup);
    (new QVBoxLayout(descriptionGroup))->addWidget(descriptionBox_);
    layout->addWidget(descriptionGroup);

    auto* iconGroup = new QGroupBox(tr("Icon"), this);
    auto* iconLayout = new QHBoxLayout(iconGroup);
    iconPicture_ = new QLabel(iconGroup);
    iconPicture_->setFixedSize(40, 40);
    iconPicture_->setAlignment(Qt::AlignCenter);
    auto* loadButton = new QPushButton(tr("Load Icon..."), iconGroup);
    iconLayout->addWidget(iconPicture_);
    iconLayout->addWidget(loadButton);
    iconLayout->addStretch();
    layout->addWidget(iconGroup);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    // Help is present but permanently disabled.
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameBox_, &QLineEdit::textChanged, this, &TfrmClassPropertiesDlg::UpdateOk);
    connect(loadButton, &QPushButton::clicked, this, &TfrmClassPropertiesDlg::BrowseIcon);
}

void TfrmClassPropertiesDlg::Preset(const std::string& name, const std::string& description, const std::string& icon,
                                    const TOMEClass* editing) {
    // editing_ must be set before setText, because setText can emit textChanged. That signal runs
    // UpdateOk, which passes editing_ to the uniqueness check.
    editing_ = editing;
    icon_ = icon;
    nameBox_->setText(QString::fromStdString(name));
    descriptionBox_->setPlainText(QString::fromStdString(description));
    ShowIcon();
    // Refreshed explicitly so OK is correct even if the text did not change and no textChanged was
    // emitted.
    UpdateOk();
    nameBox_->selectAll();
    nameBox_->setFocus();
}

std::string TfrmClassPropertiesDlg::Name() const { return nameBox_->text().toStdString(); }

std::string TfrmClassPropertiesDlg::Description() const { return descriptionBox_->toPlainText().toStdString(); }

bool TfrmClassPropertiesDlg::OkEnabled() const { return okButton_->isEnabled(); }

void TfrmClassPropertiesDlg::UpdateOk() {
    // The text is checked as typed, without trimming. The edited class, or null when adding, goes
    // to the manager's uniqueness check.
    okButton_->setEnabled(!nameBox_->text().isEmpty() && manager_.IsClassNameUnique(Name(), editing_));
}

void TfrmClassPropertiesDlg::ShowIcon() {
    const QPixmap picture = ClassIconPicture(icon_);
    if (picture.isNull())
        iconPicture_->clear();
    else
        iconPicture_->setPixmap(picture.scaled(iconPicture_->size(), Qt::KeepAspectRatio));
}

bool TfrmClassPropertiesDlg::LoadIconFile(const QString& path) {
    std::optional<std::string> icon = ReadClassIconFile(path);
    // On failure icon_ and the shown picture stay as they were.
    if (!icon) return false;
    icon_ = std::move(*icon);
    ShowIcon();
    return true;
}

void TfrmClassPropertiesDlg::BrowseIcon() {
    QFileDialog dialog(this, tr("Load Class Icon"), QString(), tr("Bitmaps (*.bmp)"));
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Only this path reports a load failure; calling LoadIconFile directly just returns false.
    if (!LoadIconFile(dialog.selectedFiles().constFirst()))
        manager_.Host().ShowMessage(MessageKind::Error, "Could not load image!");
}

}  // namespace dorirav
