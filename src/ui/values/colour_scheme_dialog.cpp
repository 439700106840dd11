/*
 * Edits two working copies of a legend's colouring: a list of discrete classes and a three-row
 * ramp of max, min and undefined. discrete_ picks which copy the grid shows and which family of
 * named schemes the list shows. Every command changes a copy first, then FillGrid repaints the
 * whole grid from it, so the grid is never the source of truth. Named schemes are read, written,
 * deleted and made default through the colour_schemes functions. Most edits clear the list
 * selection, since the grid no longer matches a stored scheme. Prepare loads the copies from a
 * legend and ApplyTo writes them back.
 */
#include "ui/values/colour_scheme_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/host_services.h"
#include "project/settings.h"
#include "ui/values/numeric_editing.h"

namespace dorirav {

namespace {

constexpr int kValueColumn = 0;
constexpr int kNameColumn = 1;

// The cell background is the stored colour, and the text takes the same value XORed with 0xFFFFFF,
// which inverts each of the three low bytes. For example, 0x00FF00 gives text of 0xFF00FF.
QTableWidgetItem* PaintedItem(const QString& text, int colour) {
    auto* item = new QTableWidgetItem(text);
    item->setBackground(QColor(ToRgb(colour)));
    item->setForeground(QColor(ToRgb(colour ^ 0xFFFFFF)));
    return item;
}

}  // namespace

TfrmConfigureColourSchemeDlg::TfrmConfigureColourSchemeDlg(TSettings& settings, HostServices& host, QWidget* parent)
    : QDialog(parent),
      Grid(new QTableWidget(0, 2)),
      SchemeList(new QListWidget),
      DefaultBox(new QCheckBox(QStringLiteral("Default"))),
      DiscreteType(new QRadioButton(QStringLiteral("Discrete"))),
      ContinuousType(new QRadioButton(QStringLiteral("Continuous"))),
      AddButton(new QPushButton(QStringLiteral("&Add"))),
      DeleteButton(new QPushButton(QStringLiteral("&Delete"))),
      ColourButton(new QPushButton(QStringLiteral("&Colour"))),
      settings_(settings),
      host_(host) {
    setWindowTitle(QStringLiteral("Configure Colour Scheme"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Name")});
    Grid->horizontalHeader()->setStretchLastSection(true);
    // The grid itself receives the key presses, and its viewport receives the context-menu events
    // of mouse clicks. eventFilter handles both, so both filters are needed.
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    auto* classes = new QGroupBox(QStringLiteral("Classes"));
    auto* classLayout = new QVBoxLayout(classes);
    classLayout->addWidget(Grid);
    auto* classButtons = new QHBoxLayout;
    for (QPushButton* button : {DeleteButton, AddButton, ColourButton}) classButtons->addWidget(button);
    classLayout->addLayout(classButtons);

    auto* schemes = new QGroupBox(QStringLiteral("Colour Scheme"));
    auto* schemeLayout = new QVBoxLayout(schemes);
    schemeLayout->addWidget(SchemeList);
    auto* saveAs = new QPushButton(QStringLiteral("Save As..."));
    auto* deleteScheme = new QPushButton(QStringLiteral("Delete"));
    schemeLayout->addWidget(saveAs);
    schemeLayout->addWidget(deleteScheme);
    schemeLayout->addWidget(DefaultBox);

    auto* types = new QGroupBox(QStringLiteral("Scheme Types"));
    auto* typeLayout = new QVBoxLayout(types);
    typeLayout->addWidget(DiscreteType);
    typeLayout->addWidget(ContinuousType);
    schemeLayout->addWidget(types);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    auto* top = new QHBoxLayout;
    top->addWidget(classes, 1);
    top->addWidget(schemes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(AddButton, &QPushButton::clicked, this, &TfrmConfigureColourSchemeDlg::AddClass);
    connect(DeleteButton, &QPushButton::clicked, this, &TfrmConfigureColourSchemeDlg::DeleteClass);
    connect(ColourButton, &QPushButton::clicked, this, &TfrmConfigureColourSchemeDlg::ExecuteColour);
    connect(saveAs, &QPushButton::clicked, this, &TfrmConfigureColourSchemeDlg::ExecuteSaveAs);
    connect(deleteScheme, &QPushButton::clicked, this, &TfrmConfigureColourSchemeDlg::DeleteSelectedScheme);
    connect(DefaultBox, &QCheckBox::clicked, this, &TfrmConfigureColourSchemeDlg::ToggleDefault);
    connect(DiscreteType, &QRadioButton::clicked, this, [this] { SetMode(LegendMode::Discrete); });
    connect(ContinuousType, &QRadioButton::clicked, this, [this] { SetMode(LegendMode::Continuous); });
    // setItem in FillGrid also emits cellChanged, and EditCell itself calls FillGrid. The filling_
    // check keeps these repaints from coming back as edits in an endless loop.
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!filling_) EditCell(row, column, Grid->item(row, column)->text());
    });
    connect(Grid, &QTableWidget::currentCellChanged, this, &TfrmConfigureColourSchemeDlg::UpdateButtons);
    connect(SchemeList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { SelectScheme(item->text()); });
}

// A legend with no classes gets one class of value 1 in blue. This way the discrete grid never
// starts empty, and DeleteClass keeps it at one class or more.
void TfrmConfigureColourSchemeDlg::Prepare(const RasterLegend& legend, const QString& schemeName) {
    classes_ = DiscreteSchemeOf(legend);
    if (classes_.classes.empty()) classes_.classes.push_back({1, colour::Blue, QString()});
    ramp_ = ContinuousSchemeOf(legend);
    discrete_ = legend.mode == LegendMode::Discrete;
    (discrete_ ? DiscreteType : ContinuousType)->setChecked(true);
    FillGrid();
    FillSchemeList();
    const QList<QListWidgetItem*> found = SchemeList->findItems(schemeName, Qt::MatchExactly);
    if (!found.isEmpty()) SchemeList->setCurrentItem(found.first());
    // The empty check stops a missing scheme name from matching an unset default, which
    // DefaultScheme reads as empty.
    DefaultBox->setChecked(!schemeName.isEmpty() && DefaultScheme(settings_, Mode()) == schemeName);
}

// The discrete apply resets the class values, names and labels, and RelabelClasses then runs on
// them. The ramp apply follows and touches only the max, min and undefined fields.
void TfrmConfigureColourSchemeDlg::ApplyTo(RasterLegend& legend) const {
    ApplyScheme(legend, classes_);
    legend.RelabelClasses();
    ApplyScheme(legend, ramp_);
}

// The item must be both current and selected. ClearSelection clears both, so after any edit this
// returns empty, and the delete and default commands do nothing.
QString TfrmConfigureColourSchemeDlg::SelectedScheme() const {
    const QListWidgetItem* item = SchemeList->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

// Both copies survive a mode switch, so switching back shows the earlier edits to the other copy.
// The list is refilled with the other family's names.
void TfrmConfigureColourSchemeDlg::SetMode(LegendMode mode) {
    discrete_ = mode == LegendMode::Discrete;
    (discrete_ ? DiscreteType : ContinuousType)->setChecked(true);
    FillGrid();
    FillSchemeList();
    ClearSelection();
}

// In discrete mode there is one row per class, with 1-based row headers. In continuous mode there
// are always three rows in the order max, min, undefined. EditCell and SetClassColour use that
// order as rows 0, 1 and 2. Ramp values show two decimals, so 1000 reads "1000.00".
void TfrmConfigureColourSchemeDlg::FillGrid() {
    filling_ = true;
    Grid->clearContents();
    if (discrete_) {
        Grid->setRowCount(static_cast<int>(classes_.classes.size()));
        QStringList numbers;
        for (int row = 0; row < Grid->rowCount(); ++row) {
            const DiscreteScheme::Class& entry = classes_.classes.at(row);
            Grid->setItem(row, kValueColumn, PaintedItem(FormatRangeNumber(entry.value, 0, 1), entry.colour));
            Grid->setItem(row, kNameColumn, PaintedItem(entry.name, entry.colour));
            numbers.append(QString::number(row + 1));
        }
        Grid->setVerticalHeaderLabels(numbers);
    } else {
        Grid->setRowCount(3);
        const std::array<std::tuple<double, int, QString>, 3> rows{
            std::tuple{ramp_.maxNumber, ramp_.maxColour, ramp_.maxName},
            std::tuple{ramp_.minNumber, ramp_.minColour, ramp_.minName},
            std::tuple{ramp_.undefNumber, ramp_.undefColour, ramp_.undefName}};
        for (int row = 0; row < 3; ++row) {
            const auto& [number, colour, name] = rows.at(row);
            Grid->setItem(row, kValueColumn, PaintedItem(QString::number(number, 'f', 2), colour));
            Grid->setItem(row, kNameColumn, PaintedItem(name, colour));
        }
        Grid->setVerticalHeaderLabels({QStringLiteral("Max"), QStringLiteral("Min"), QStringLiteral("Undefined")});
    }
    filling_ = false;
    UpdateButtons();
}

void TfrmConfigureColourSchemeDlg::FillSchemeList() {
    SchemeList->clear();
    SchemeList->addItems(SchemeNames(settings_, Mode()));
}

void TfrmConfigureColourSchemeDlg::UpdateButtons() {
    const bool row = CurrentRow() >= 0;
    // Add stops at kMaxClasses. Delete needs two classes so that one remains. Colour needs only a
    // current row, in either mode.
    AddButton->setEnabled(discrete_ && static_cast<int>(classes_.classes.size()) < kMaxClasses);
    DeleteButton->setEnabled(discrete_ && row && classes_.classes.size() >= 2);
    ColourButton->setEnabled(row);
}

void TfrmConfigureColourSchemeDlg::ClearSelection() {
    SchemeList->clearSelection();
    SchemeList->setCurrentItem(nullptr);
    DefaultBox->setChecked(false);
}

int TfrmConfigureColourSchemeDlg::CurrentRow() const {
    const int row = Grid->currentRow();
    // A stale index from the grid becomes -1, the value every caller treats as "no row".
    return row >= 0 && row < Grid->rowCount() ? row : -1;
}

void TfrmConfigureColourSchemeDlg::AddClass() {
    if (!discrete_ || static_cast<int>(classes_.classes.size()) >= kMaxClasses) return;
    const int current = CurrentRow();
    // The new class goes after the current row, or after the last one when no row is current. Its
    // value is its own 1-based position. Example: with three classes and no current row, row is 2,
    // and the class is inserted at index 3 with value 4, then made current.
    const int row = current >= 0 ? current : static_cast<int>(classes_.classes.size()) - 1;
    classes_.classes.insert(classes_.classes.begin() + row + 1, {double(row + 2), colour::Blue, QString()});
    FillGrid();
    Grid->setCurrentCell(row + 1, kValueColumn);
    ClearSelection();
}

// Returns false when refused (continuous mode, no row, or only one class) or when the user answers
// No. Otherwise the row is erased and the grid refilled.
bool TfrmConfigureColourSchemeDlg::DeleteClass() {
    const int row = CurrentRow();
    if (!discrete_ || row < 0 || classes_.classes.size() < 2) return false;
    if (host_.ShowMessage(MessageKind::Confirmation, "Are you sure you want to delete this class?",
                          MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    classes_.classes.erase(classes_.classes.begin() + row);
    FillGrid();
    ClearSelection();
    return true;
}

void TfrmConfigureColourSchemeDlg::SetClassColour(int row, int colour) {
    if (discrete_ && row >= 0 && row < static_cast<int>(classes_.classes.size())) classes_.classes.at(row).colour = colour;
    // Continuous rows 0, 1 and 2 map to the max, min and undefined colours. Any other row changes
    // nothing, but the grid is still refilled and the selection cleared.
    if (!discrete_) {
        if (row == 0) ramp_.maxColour = colour;
        if (row == 1) ramp_.minColour = colour;
        if (row == 2) ramp_.undefColour = colour;
    }
    FillGrid();
    ClearSelection();
}

void TfrmConfigureColourSchemeDlg::ExecuteColour() {
    const int row = CurrentRow();
    if (row < 0) return;
    // The value cell's background was painted from the stored colour, so the picker opens on the
    // current colour. On cancel, getColor returns an invalid colour and nothing changes.
    const QColor current = Grid->item(row, kValueColumn)->background().color();
    const QColor chosen = QColorDialog::getColor(current, this, QStringLiteral("Colour"));
    if (chosen.isValid()) SetClassColour(row, FromRgb(chosen.rgb()));
}

// Names are taken as typed. Values must parse with '.' as the decimal mark. In continuous mode the
// max must stay at or above the min and the min at or below the max, while the undefined value is
// unrestricted. Example: with min 0 and max 1000, typing 5 as the min is accepted, and typing 2000
// is refused.
bool TfrmConfigureColourSchemeDlg::EditCell(int row, int column, const QString& text) {
    bool accepted = true;
    if (column == kNameColumn) {
        if (discrete_ && row < static_cast<int>(classes_.classes.size())) classes_.classes.at(row).name = text;
        if (!discrete_) (row == 0 ? ramp_.maxName : row == 1 ? ramp_.minName : ramp_.undefName) = text;
    } else {
        const std::optional<double> number = ParseCellText(text, QLatin1Char('.'));
        accepted = number.has_value();
        if (accepted && discrete_ && row < static_cast<int>(classes_.classes.size()))
            classes_.classes.at(row).value = *number;
        if (accepted && !discrete_) {
            if (row == 0) accepted = *number >= ramp_.minNumber;
            if (row == 1) accepted = *number <= ramp_.maxNumber;
            if (accepted) (row == 0 ? ramp_.maxNumber : row == 1 ? ramp_.minNumber : ramp_.undefNumber) = *number;
        }
    }
    // FillGrid runs in both cases. On refusal it writes the stored value back over the typed text.
    // On success it shows the value in the grid's own format.
    FillGrid();
    if (accepted) ClearSelection();
    return accepted;
}

// A scheme that cannot be read (a section with fewer than two keys) leaves the copies as they
// were, but the name is still selected in the list. setSelected is needed because SelectedScheme
// requires the item to be selected, not just current.
void TfrmConfigureColourSchemeDlg::SelectScheme(const QString& name) {
    if (discrete_) {
        const std::optional<DiscreteScheme> scheme = ReadDiscreteScheme(settings_, name);
        if (scheme) classes_ = *scheme;
    } else {
        const std::optional<ContinuousScheme> scheme = ReadContinuousScheme(settings_, name);
        if (scheme) ramp_ = *scheme;
    }
    FillGrid();
    const QList<QListWidgetItem*> found = SchemeList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        SchemeList->setCurrentItem(found.first());
        found.first()->setSelected(true);
    }
    DefaultBox->setChecked(DefaultScheme(settings_, Mode()) == name);
}

bool TfrmConfigureColourSchemeDlg::AcceptName(const QString& name) {
    // An empty name is refused with no message. A name that SchemeNameProblem rejects shows the
    // reason. An existing name, compared case-insensitively, is accepted only if the user agrees
    // to overwrite it.
    if (name.isEmpty()) return false;
    if (const QString problem = SchemeNameProblem(name); !problem.isEmpty()) {
        host_.ShowMessage(MessageKind::Error, problem.toStdString());
        return false;
    }
    if (!SchemeNames(settings_, Mode()).contains(name, Qt::CaseInsensitive)) return true;
    const std::string question =
        "The \"" + name.toStdString() + "\" colour scheme already exists.  Do you wish to overwrite it?";
    return host_.ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void TfrmConfigureColourSchemeDlg::SaveSchemeAs(const QString& name) {
    if (discrete_)
        WriteDiscreteScheme(settings_, name, classes_);
    else
        WriteContinuousScheme(settings_, name, ramp_);
    FillSchemeList();
    SelectScheme(name);
}

void TfrmConfigureColourSchemeDlg::ExecuteSaveAs() {
    QString initial = QStringLiteral("Untitled");
    // Asks again with the last text typed until a name is accepted. A cancelled prompt, returned
    // as nullopt, ends with nothing saved.
    for (;;) {
        const std::optional<std::string> name =
            host_.AskText(SchemeKindName(Mode()).toStdString(), "Name", initial.toStdString());
        if (!name) return;
        initial = QString::fromStdString(*name);
        if (AcceptName(initial)) break;
    }
    SaveSchemeAs(initial);
}

void TfrmConfigureColourSchemeDlg::DeleteSelectedScheme() {
    const QString name = SelectedScheme();
    if (name.isEmpty()) return;
    const std::string question = "Are you sure you want to delete the " + name.toStdString() + " " +
                                 SchemeKindName(Mode()).toStdString() + "?";
    if (host_.ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) != MessageAnswer::Yes) return;
    // Only the stored scheme and its list entry go. The grid copies stay as they are.
    DeleteScheme(settings_, Mode(), name);
    FillSchemeList();
    ClearSelection();
}

// With no selected scheme, the click is undone. A click on a checked box writes the same name
// again and leaves it checked, so the box can set a default but cannot clear one.
void TfrmConfigureColourSchemeDlg::ToggleDefault() {
    const QString name = SelectedScheme();
    if (name.isEmpty()) {
        DefaultBox->setChecked(false);
        return;
    }
    SetDefaultScheme(settings_, Mode(), name);
    DefaultBox->setChecked(true);
}

bool TfrmConfigureColourSchemeDlg::eventFilter(QObject* watched, QEvent* event) {
    // A right click on a cell chooses its colour.
    if (watched == Grid->viewport() && event->type() == QEvent::ContextMenu) {
        const QModelIndex cell = Grid->indexAt(static_cast<QContextMenuEvent*>(event)->pos());
        if (cell.isValid()) {
            Grid->setCurrentCell(cell.row(), cell.column());
            ExecuteColour();
        }
        // The event is consumed even off a cell, so no context menu opens.
        return true;
    }
    // Keys reach the grid itself only while no cell is being edited.
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            AddClass();
            return true;
        }
        if (key == Qt::Key_Delete) {
            // DeleteClass asks for confirmation first. The key is consumed even when nothing is
            // deleted.
            DeleteClass();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace dorirav
