/*
 * Lets the user pick one view plug-in to open. Each description becomes a list entry showing its
 * name and file name, with a PNG icon when one decodes. The entry stores its index into views_ so
 * that Selected() still finds the right description after the list is sorted. Changing the
 * selection refreshes the information labels and enables or disables Open. Open and a double click
 * accept the dialog only when an entry is selected, so after exec() the caller reads Selected().
 */
#include "plugins/gui/installed_views_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/host_services.h"

namespace dorirav::plugins {

TfrmInstalledViewsDlg::TfrmInstalledViewsDlg(HostServices& host, std::vector<PluginDescription> views,
                                             QWidget* parent)
    : QDialog(parent), host_(host), views_(std::move(views)) {
    setWindowTitle(QStringLiteral("Select a custom view to open"));
    viewList_ = new QListWidget;
    viewList_->setObjectName(QStringLiteral("ViewList"));
    viewList_->setIconSize(QSize(20, 20));
    viewList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // i is stored on each entry because sorting later reorders the rows away from views_.
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const PluginDescription& view = views_[i];
        auto* entry = new QListWidgetItem(QString::fromStdString(view.name) + QStringLiteral(" (") +
                                          QString::fromStdString(view.path.filename().string()) + QLatin1Char(')'));
        QPixmap icon;
        // Icon bytes that are missing or not PNG simply give an entry without an icon.
        if (!view.icon.empty() &&
            icon.loadFromData(reinterpret_cast<const uchar*>(view.icon.data()), static_cast<uint>(view.icon.size()),
                              "PNG"))
            entry->setIcon(icon.scaled(20, 20));
        entry->setData(Qt::UserRole, static_cast<int>(i));
        viewList_->addItem(entry);
    }
    // Sorts by entry text, so the row number no longer equals the index into views_.
    viewList_->sortItems();

    auto* viewsBox = new QGroupBox(QStringLiteral("Custom views"));
    (new QVBoxLayout(viewsBox))->addWidget(viewList_);
    auto* informationBox = new QGroupBox(QStringLiteral("Information"));
    auto* information = new QVBoxLayout(informationBox);
    nameLabel_ = new QLabel;
    nameLabel_->setObjectName(QStringLiteral("VNBox"));
    fileLabel_ = new QLabel;
    fileLabel_->setObjectName(QStringLiteral("FNBox"));
    authorLabel_ = new QLabel;
    authorLabel_->setObjectName(QStringLiteral("AuthBox"));
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"));
    descriptionLabel->setObjectName(QStringLiteral("DescBox"));
    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("MemoDescription"));
    description_->setReadOnly(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{nameLabel_, fileLabel_, authorLabel_, descriptionLabel,
                                                          description_})
        information->addWidget(widget);

    auto* buttons = new QDialogButtonBox;
    // Only OpenSelected is connected to this button. The box's accepted signal goes nowhere, so a
    // click without a selection keeps the dialog open.
    openButton_ = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    openButton_->setObjectName(QStringLiteral("BtnOpen"));
    openButton_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Help)->setEnabled(false);
    connect(openButton_, &QPushButton::clicked, this, &TfrmInstalledViewsDlg::OpenSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addWidget(viewsBox, 1);
    columns->addWidget(informationBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    resize(560, 300);

    connect(viewList_, &QListWidget::itemSelectionChanged, this, &TfrmInstalledViewsDlg::ShowSelection);
    connect(viewList_, &QListWidget::itemDoubleClicked, this, &TfrmInstalledViewsDlg::OpenSelected);
    // Preselects the first entry so Open starts enabled whenever there is something to open.
    if (viewList_->count() > 0) viewList_->setCurrentRow(0);
    // Called directly so the labels also get their empty-state text when the list is empty and no
    // selection signal fires.
    ShowSelection();
}

const PluginDescription* TfrmInstalledViewsDlg::Selected() const {
    const QList<QListWidgetItem*> selected = viewList_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    // at() checks the stored index against views_.
    return &views_.at(static_cast<std::size_t>(selected.first()->data(Qt::UserRole).toInt()));
}

void TfrmInstalledViewsDlg::OpenSelected() {
    // Guards double clicks and button presses alike, because both are connected to this slot.
    if (Selected() == nullptr) {
        host_.ShowMessage(MessageKind::Warning, "You must select a custom view to open!");
        return;
    }
    accept();
}

void TfrmInstalledViewsDlg::ShowSelection() {
    const PluginDescription* view = Selected();
    openButton_->setEnabled(view != nullptr);
    if (view == nullptr) {
        // Without a selection the labels keep only their captions and the description is emptied.
        nameLabel_->setText(QStringLiteral("View name:"));
        fileLabel_->setText(QStringLiteral("File name:"));
        authorLabel_->setText(QStringLiteral("Author:"));
        description_->clear();
        return;
    }
    nameLabel_->setText(QStringLiteral("View name:  ") + QString::fromStdString(view->name));
    fileLabel_->setText(QStringLiteral("File name:  ") + QString::fromStdString(view->path.filename().string()));
    authorLabel_->setText(QStringLiteral("Author:  ") + QString::fromStdString(view->author));
    description_->setPlainText(QString::fromStdString(view->description));
}

}  // namespace dorirav::plugins
