/*
 * Edits a TSettings object through four tabs: display options, running options, a grid of message
 * levels per error category, and a list of configurable colours. Edit loads the values into the
 * controls with ShowSettings, runs the dialog modally, and keeps a pointer to the settings only
 * while it runs. accept writes the controls back through StoreSettings and refuses to close when
 * the message limit is not acceptable. Direct fields of TSettings are written and saved first;
 * keyed values such as colours, tag switches, the model-name choice and the executor are then
 * written with Write. Fixed tables of level rows and colour items tie each control to its setting
 * by position.
 */
#include "ui/frame/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "execution/executor.h"

namespace dorirav {

namespace {

// One row of the errors grid: its caption, the TSettings byte it edits, whether Halt may be
// chosen, and whether a fourth Show popup button exists.
struct LevelRow {
    const char* caption;
    std::uint8_t TSettings::*field;
    bool haltAllowed;
    bool hasPopup;
};

// Row order here is the row order of the grid and of levels_; ShowSettings and StoreSettings index
// both with the same number.
const std::array<LevelRow, TfrmPreferencesDlg::kCategoryCount> kLevelRows{{
    {"Matrix errors", &TSettings::MatrixErrors, true, false},
    {"Numeric errors", &TSettings::NumericErrors, true, false},
    {"Linking errors", &TSettings::LinkingErrors, true, false},
    {"Other errors", &TSettings::OtherErrors, true, false},
    {"System information", &TSettings::SystemInfo, false, false},
    {"User messages", &TSettings::UserMessages, true, true},
}};

// The key is held by reference, so the colour table points at the setting keys themselves.
struct ColourItem {
    const char* caption;
    const SettingKey& key;
};

// This order matches the list rows ShowSettings builds, which StoreSettings maps back by index.
const std::array<ColourItem, TfrmPreferencesDlg::kColourCount> kColourItems{{
    {"Global data", setting::GlobalDataColour},
    {"Input data", setting::InputDataColour},
    {"Output data", setting::OutputDataColour},
    {"Input/Output data", setting::InputOutputDataColour},
    {"Local data", setting::LocalDataColour},
    {"Link tags", setting::LinkTagColour},
    {"Parent tags", setting::ParentTagColour},
    {"Child tags", setting::ChildTagColour},
}};

// Same order as chkTags_: links, parent, children.
const std::array<const SettingKey*, 3> kTagKeys{&setting::DrawLinkTags, &setting::DrawParentTags,
                                                &setting::DrawChildTags};

// The colour of a list item lives in this role, separate from its caption.
constexpr int kColourRole = Qt::UserRole;

// Stored colours carry red in the low byte.
QColor ColourOf(int stored) {
    // Example: a stored value of 33023 (0x0080FF) gives red 255, green 128, blue 0.
    const auto bits = static_cast<std::uint32_t>(stored);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

// This is the inverse of ColourOf: red 255, green 128, blue 0 packs to 255 | 128 << 8 = 33023.
int StoredColour(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

// Each colour item is filled with its colour. Its caption is written in
// black or white, whichever stands out from the fill, so that dark colours
// stay readable; the selected item is framed in the same colour.
class ColourItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QColor fill = index.data(kColourRole).value<QColor>();
        // This is a weighted brightness of the fill from 0 to 255, and below 140 white ink is
        // used. Pure blue gives 0.114 × 255 ≈ 29, so its ink is white; yellow gives about 226, so
        // its ink is black.
        const double luminance = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
        const QColor ink = luminance < 140 ? Qt::white : Qt::black;
        // The painter is shared with the other items, so its pen is restored afterwards.
        painter->save();
        painter->fillRect(option.rect, fill);
        painter->setPen(ink);
        if (option.state.testFlag(QStyle::State_Selected)) {
            painter->setPen(QPen(ink, 2));
            // The frame is drawn one pixel inside the cell so the two-pixel pen is not clipped at
            // the edges.
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
        painter->drawText(option.rect.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

// The colour button's palette.
const std::array<QColor, 20> kPalette{
    QColor(0, 0, 0),     QColor(128, 0, 0),   QColor(0, 128, 0),     QColor(128, 128, 0),  QColor(0, 0, 128),
    QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192), QColor(128, 128, 128), QColor(255, 0, 0),
    QColor(0, 255, 0),   QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255),  QColor(0, 255, 255),
    QColor(255, 255, 255), QColor(255, 128, 64), QColor(128, 128, 255), QColor(128, 0, 64), QColor(0, 64, 128)};

// Makes a 16 by 16 square of the colour with a grey border, so white and light colours still show
// an outline. It is used in the palette menu and on the Colour button.
QIcon Swatch(const QColor& colour) {
    QPixmap picture(16, 16);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(picture);
}

// Selects the button of `id` in an exclusive group, or none.
void SelectButton(QButtonGroup& group, int id) {
    // A button with that id is simply checked, which unchecks the others in the exclusive group.
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let all its buttons be unchecked, so exclusivity is switched off
    // while they are cleared and then restored. This path runs when the value has no button, for
    // example a model-name value outside 0 to 2.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(false);
    group.setExclusive(true);
}

}  // namespace

TfrmPreferencesDlg::TfrmPreferencesDlg(QWidget* parent)
    : QDialog(parent), pages_(new QTabWidget(this)), modelNames_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("frmPreferencesDlg"));
    setWindowTitle(QStringLiteral("Preferences"));
    // Tab order matters: accept switches to index 1 to show the message limit on the Running page.
    pages_->addTab(MakeDisplayPage(), QStringLiteral("Display"));
    pages_->addTab(MakeRunningPage(), QStringLiteral("Running"));
    pages_->addTab(MakeErrorsPage(), QStringLiteral("Errors/Warnings"));
    pages_->addTab(MakeColoursPage(), QStringLiteral("Colours"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // Help has no action here and stays disabled.
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

QWidget* TfrmPreferencesDlg::MakeDisplayPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    chkShowIDs_ = new QCheckBox(QStringLiteral("Show codes for ZAZ components"));
    chkShowIDs_->setObjectName(QStringLiteral("chkShowIDs"));
    layout->addWidget(chkShowIDs_);

    auto* advance = new QGroupBox(QStringLiteral("Auto increment in numeric views"));
    auto* advanceLayout = new QHBoxLayout(advance);
    chkAutoAdvance_ = new QCheckBox(QStringLiteral("Enabled"));
    chkAutoAdvance_->setObjectName(QStringLiteral("chkAutoAdvance"));
    rbUpDown_ = new QRadioButton(QStringLiteral("Up/Down"));
    rbLeftRight_ = new QRadioButton(QStringLiteral("Left/Right"));
    rbLeftRight_->setObjectName(QStringLiteral("rbLeftRight"));
    advanceLayout->addWidget(chkAutoAdvance_);
    advanceLayout->addWidget(rbUpDown_);
    advanceLayout->addWidget(rbLeftRight_);
    layout->addWidget(advance);

    auto* tags = new QGroupBox(QStringLiteral("Tags in system views"));
    auto* tagsLayout = new QHBoxLayout(tags);
    const std::array<const char*, 3> tagCaptions{"Links", "Has Parent", "Has Children"};
    // chkTags_ follows the caption order, which matches kTagKeys.
    for (std::size_t index = 0; index < chkTags_.size(); ++index) {
        chkTags_[index] = new QCheckBox(QString::fromLatin1(tagCaptions[index]));
        chkTags_[index]->setObjectName(QStringLiteral("chkTag%1").arg(index));
        tagsLayout->addWidget(chkTags_[index]);
    }
    layout->addWidget(tags);

    auto* names = new QGroupBox(QStringLiteral("Object names in system views"));
    auto* namesLayout = new QVBoxLayout(names);
    const std::array<const char*, 3> nameCaptions{"All model names", "Only used model names", "No model names"};
    for (int index = 0; index < 3; ++index) {
        auto* button = new QRadioButton(QString::fromLatin1(nameCaptions[static_cast<std::size_t>(index)]));
        button->setObjectName(QStringLiteral("rbModelNames%1").arg(index));
        // Button ids 0 to 2 are the values stored under ShowModels.
        modelNames_->addButton(button, index);
        namesLayout->addWidget(button);
    }
    layout->addWidget(names);
    layout->addStretch();
    return page;
}

QWidget* TfrmPreferencesDlg::MakeRunningPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    chkShowRunInStatusBar_ = new QCheckBox(QStringLiteral("Show run information in status bar"));
    chkShowRunInStatusBar_->setObjectName(QStringLiteral("chkShowRunInStatusBar"));
    chkShowRunTimes_ = new QCheckBox(QStringLiteral("Show run time after run"));
    chkShowRunTimes_->setObjectName(QStringLiteral("chkShowRunTimes"));
    chkDebugInfo_ = new QCheckBox(QStringLiteral("Save debug information"));
    chkDebugInfo_->setObjectName(QStringLiteral("chkDebugInfo"));
    layout->addWidget(chkShowRunInStatusBar_);
    layout->addWidget(chkShowRunTimes_);
    layout->addWidget(chkDebugInfo_);

    auto* row = new QHBoxLayout;
    spinMaxMessages_ = new QSpinBox;
    spinMaxMessages_->setObjectName(QStringLiteral("spinMaxMessages"));
    // The limit runs from 1 to 2000, and StoreSettings refuses to save unless the box holds
    // acceptable input.
    spinMaxMessages_->setRange(1, 2000);
    spinMaxMessages_->setSingleStep(50);
    auto* label = new QLabel(QStringLiteral("Maximum number of messages to log"));
    label->setBuddy(spinMaxMessages_);
    row->addWidget(label);
    row->addWidget(spinMaxMessages_);
    row->addStretch();
    layout->addLayout(row);

    // Indexes are the values of the Executor setting.
    auto* executorRow = new QHBoxLayout;
    cmbExecutor_ = new QComboBox;
    cmbExecutor_->setObjectName(QStringLiteral("cmbExecutor"));
    cmbExecutor_->addItem(QStringLiteral("Interpreted"));
    cmbExecutor_->addItem(QStringLiteral("Machine code"));
    // Without native execution the choice is locked. ShowSettings then shows index 0, and
    // StoreSettings leaves the stored value alone.
    if (!NativeExecutionAvailable()) cmbExecutor_->setEnabled(false);
    auto* executorLabel = new QLabel(QStringLiteral("Run models"));
    executorLabel->setBuddy(cmbExecutor_);
    executorRow->addWidget(executorLabel);
    executorRow->addWidget(cmbExecutor_);
    executorRow->addStretch();
    layout->addLayout(executorRow);
    layout->addStretch();
    return page;
}

QWidget* TfrmPreferencesDlg::MakeErrorsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const std::array<const char*, 4> titles{"Ignore", "Display warning", "Halt execution", "Show popup"};
    // Column headers sit in grid row 0, columns 1 to 4, above the button columns; column 0 holds
    // the row captions.
    for (int column = 0; column < 4; ++column)
        grid->addWidget(new QLabel(QString::fromLatin1(titles[static_cast<std::size_t>(column)])), 0, column + 1,
                        Qt::AlignCenter);
    for (int row = 0; row < kCategoryCount; ++row) {
        const LevelRow& level = kLevelRows[static_cast<std::size_t>(row)];
        grid->addWidget(new QLabel(QString::fromLatin1(level.caption)), row + 1, 0);
        auto* group = new QButtonGroup(page);
        // Rows without a popup stop after Halt execution, so only User messages gets four buttons.
        const int buttons = level.hasPopup ? 4 : 3;
        for (int column = 0; column < buttons; ++column) {
            auto* button = new QRadioButton;
            button->setObjectName(QStringLiteral("rbLevel%1_%2").arg(row).arg(column));
            // Button ids are the column numbers and are stored directly as levels. The Halt column
            // is disabled on rows that do not allow it, which here is System information.
            button->setEnabled(column != message_level::Halt || level.haltAllowed);
            group->addButton(button, column);
            grid->addWidget(button, row + 1, column + 1, Qt::AlignCenter);
        }
        levels_[static_cast<std::size_t>(row)] = group;
    }
    // An empty stretching row below the last category keeps the grid at the top of the page.
    grid->setRowStretch(kCategoryCount + 1, 1);
    return page;
}

QWidget* TfrmPreferencesDlg::MakeColoursPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Configurable Colours"));
    auto* groupLayout = new QVBoxLayout(group);
    lstColours_ = new QListWidget;
    lstColours_->setObjectName(QStringLiteral("lstColours"));
    lstColours_->setItemDelegate(new ColourItemDelegate(lstColours_));
    groupLayout->addWidget(lstColours_);
    layout->addWidget(group);

    btnColour_ = new QPushButton(QStringLiteral("Colour"));
    btnColour_->setObjectName(QStringLiteral("btnColour"));
    auto* palette = new QMenu(btnColour_);
    // Each palette entry applies its fixed colour to the current list item through ChooseColour.
    for (const QColor& colour : kPalette)
        connect(palette->addAction(Swatch(colour), colour.name()), &QAction::triggered, this,
                [this, colour] { ChooseColour(colour); });
    palette->addSeparator();
    connect(palette->addAction(QStringLiteral("&Other")), &QAction::triggered, this, [this] {
        // The colour dialog starts from the current item's colour; the button, and so this menu,
        // is enabled only while an item is current. An invalid result means the dialog was
        // cancelled, and nothing changes.
        const QColor chosen = QColorDialog::getColor(lstColours_->currentItem()->data(kColourRole).value<QColor>(), this);
        if (chosen.isValid()) ChooseColour(chosen);
    });
    btnColour_->setMenu(palette);
    auto* side = new QVBoxLayout;
    side->addWidget(btnColour_);
    side->addStretch();
    layout->addLayout(side);

    // The button works on the current item, so it is enabled only while one exists, and it shows
    // that item's colour.
    connect(lstColours_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        btnColour_->setEnabled(item != nullptr);
        if (item != nullptr) btnColour_->setIcon(Swatch(item->data(kColourRole).value<QColor>()));
    });
    return page;
}

void TfrmPreferencesDlg::ChooseColour(const QColor& colour) {
    QListWidgetItem* item = lstColours_->currentItem();
    if (item == nullptr) return;
    // The new colour is kept in the item until StoreSettings writes it, so cancelling the dialog
    // leaves the settings untouched.
    item->setData(kColourRole, colour);
    btnColour_->setIcon(Swatch(colour));
    // The delegate paints from the stored colour, so the viewport is repainted to show it.
    lstColours_->viewport()->update();
}

bool TfrmPreferencesDlg::Edit(TSettings& settings) {
    // The controls are filled before editing_ is set, and editing_ is cleared after exec. As a
    // result, accept writes only into the settings passed to this call.
    ShowSettings(settings);
    editing_ = &settings;
    const bool accepted = exec() == QDialog::Accepted;
    editing_ = nullptr;
    return accepted;
}

void TfrmPreferencesDlg::ShowSettings(const TSettings& settings) {
    // Each session opens on the Display page.
    pages_->setCurrentIndex(0);
    chkShowIDs_->setChecked(settings.ShowIDs);
    chkAutoAdvance_->setChecked(settings.AutoAdvance);
    rbLeftRight_->setChecked(settings.AdvanceDir);
    rbUpDown_->setChecked(!settings.AdvanceDir);
    chkShowRunInStatusBar_->setChecked(settings.ShowRunInStatusBar);
    chkShowRunTimes_->setChecked(settings.ShowRunTimes);
    chkDebugInfo_->setChecked(settings.DebugInfo);
    spinMaxMessages_->setValue(settings.MaxMessagesInLog);
    // The index is 0 when the stored executor is 0 or native execution is missing, and 1
    // otherwise. A stored 1 on a machine without native execution therefore shows Interpreted.
    cmbExecutor_->setCurrentIndex(settings.Read(setting::Executor) == 0 || !NativeExecutionAvailable() ? 0 : 1);

    for (std::size_t row = 0; row < kLevelRows.size(); ++row) {
        const LevelRow& level = kLevelRows[row];
        int selected = settings.*level.field;
        // A stored popup level on a row that has no popup button is shown as Display warning.
        if (selected == message_level::Popup && !level.hasPopup) selected = message_level::Display;
        SelectButton(*levels_[row], selected);
    }

    // The list is rebuilt from the settings each time, so colours chosen in a cancelled session
    // are dropped.
    lstColours_->clear();
    for (const ColourItem& item : kColourItems) {
        auto* entry = new QListWidgetItem(QString::fromLatin1(item.caption), lstColours_);
        entry->setData(kColourRole, ColourOf(settings.Read(item.key)));
    }
    // No item is chosen yet, so the Colour button starts disabled and without a swatch.
    btnColour_->setEnabled(false);
    btnColour_->setIcon({});

    for (std::size_t index = 0; index < kTagKeys.size(); ++index)
        chkTags_[index]->setChecked(settings.Read(*kTagKeys[index]) != 0);
    SelectButton(*modelNames_, settings.Read(setting::ShowModels));
}

bool TfrmPreferencesDlg::StoreSettings(TSettings& settings) {
    // Text the spin box cannot accept fails here before anything is written, so a refused store
    // changes nothing.
    if (!spinMaxMessages_->hasAcceptableInput()) return false;

    settings.ShowIDs = chkShowIDs_->isChecked();
    settings.AutoAdvance = chkAutoAdvance_->isChecked();
    settings.AdvanceDir = rbLeftRight_->isChecked();
    settings.ShowRunInStatusBar = chkShowRunInStatusBar_->isChecked();
    settings.ShowRunTimes = chkShowRunTimes_->isChecked();
    settings.DebugInfo = chkDebugInfo_->isChecked();
    settings.MaxMessagesInLog = spinMaxMessages_->value();
    for (std::size_t row = 0; row < kLevelRows.size(); ++row) {
        const LevelRow& level = kLevelRows[row];
        const int checked = levels_[row]->checkedId();
        const int unset = level.hasPopup ? message_level::Popup : message_level::Display;
        // A row with no checked button stores Show popup if it has one, and Display warning
        // otherwise.
        settings.*level.field = static_cast<std::uint8_t>(checked >= 0 ? checked : unset);
    }
    // Save runs after the direct fields and before the keyed writes below.
    settings.Save();

    // The list rows were built in kColourItems order, so row n writes key n.
    for (int index = 0; index < lstColours_->count(); ++index)
        settings.Write(kColourItems[static_cast<std::size_t>(index)].key,
                       StoredColour(lstColours_->item(index)->data(kColourRole).value<QColor>()));
    for (std::size_t index = 0; index < kTagKeys.size(); ++index)
        settings.Write(*kTagKeys[index], chkTags_[index]->isChecked() ? 1 : 0);
    // With no name option checked, 1 (Only used model names) is stored.
    settings.Write(setting::ShowModels, modelNames_->checkedId() >= 0 ? modelNames_->checkedId() : 1);
    // Where only the interpreter exists, the stored choice is kept for other machines.
    if (cmbExecutor_->isEnabled()) settings.Write(setting::Executor, cmbExecutor_->currentIndex());
    return true;
}

void TfrmPreferencesDlg::accept() {
    // With no settings being edited, the dialog just closes.
    if (editing_ != nullptr && !StoreSettings(*editing_)) {
        // The only refusal comes from the message limit, which sits on the Running page, so that
        // page is shown and the box is focused.
        pages_->setCurrentIndex(1);
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The maximum number of messages to log must be a whole number "
                                            "from 1 to 2000."));
        spinMaxMessages_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace dorirav
