/*
 * Shows one TOMEValue as an editable grid inside an MDI child with an embedded QMainWindow, a
 * toolbar, a status line of statistics and a context menu that share the same actions. Each
 * command runs through RunCommand, which commits any open cell edit and calls a handler. The
 * handler edits the value through the numeric editing functions and ends in Rebuild, which reads
 * the grid again and refreshes caption, statistics and action states. Project notices arrive in
 * ProjectChanged: one changed element updates one cell, other changes rebuild, and removal closes
 * the view. Desktop records restore the title prefix, the value by list index and the toolbar, and
 * Ready holds notices back until that is done.
 */
#include "ui/values/numeric_view.h"

#include <QActionGroup>
#include <array>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QWindowStateChangeEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QAbstractButton>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

#include "model/items.h"
#include "project/manager.h"
#include "project/value_text.h"
#include "ui/frame/file_dialogs.h"
#include "ui/frame/main_window.h"
#include "ui/frame/run_guard.h"
#include "ui/frame/view_entry_points.h"
#include "ui/frame/view_utilities.h"
#include "ui/structure/object_views_values.h"
#include "ui/values/numeric_editing.h"
#include "ui/values/numeric_table_model.h"
#include "ui/values/value_views.h"

namespace dorirav {

namespace {

// Row height in pixels; FitWindowToRows sizes the window in these units.
constexpr int kDefaultRowHeight = 21;
constexpr int kDefaultColumnWidth = 64;
// At most this many rows decide the window's height when a value is shown.
constexpr int kRowsShownAtOpen = 10;

QChar DecimalSeparator() { return QLocale().decimalPoint().at(0); }

// The widest number of a precision, as the fit width measures it.
QString WidestNumber(ValuePrecType precision) {
    switch (precision) {
    case VP_BYTE: return QStringLiteral("255");
    case VP_INTEGER: return QStringLiteral("-32768");
    case VP_SINGLE: return QStringLiteral("-3.4000000E+38");
    case VP_DOUBLE: break;
    }
    return QStringLiteral("-1.70000000000000E+308");
}

// A stored area that is not left, right or bottom, including 0, restores the toolbar at the top.
Qt::ToolBarArea AreaOf(std::int32_t stored) {
    switch (stored) {
    case Qt::LeftToolBarArea: case Qt::RightToolBarArea: case Qt::BottomToolBarArea: return Qt::ToolBarArea(stored);
    default: return Qt::TopToolBarArea;
    }
}

}  // namespace

// The model, the delegate and the popup menu have this view as parent. The table, the toolbar and
// the status label pass to body_ through setCentralWidget, addToolBar and the status bar, and
// body_ passes to this window through setWidget.
TfrmNumericView::TfrmNumericView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::Numeric, QStringLiteral("&Numeric")),
      frame_(frame),
      body_(new QMainWindow),
      table_(new QTableView),
      model_(new TNumericTableModel(this)),
      delegate_(new TNumericCellDelegate(this)),
      toolbar_(new QToolBar(QStringLiteral("NumericToolbar"))),
      status_(new QLabel),
      popup_(new QMenu(this)) {
    setWindowTitle(QStringLiteral("Numeric view"));
    // Without Qt::Widget the inner QMainWindow would be a separate top-level window rather than
    // the child's contents.
    body_->setWindowFlags(Qt::Widget);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    table_->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The viewport and the table are filtered so that eventFilter can open the context menu from
    // either.
    table_->viewport()->installEventFilter(this);
    table_->horizontalHeader()->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    body_->setCentralWidget(table_);
    toolbar_->setObjectName(QStringLiteral("NumericToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    body_->addToolBar(Qt::TopToolBarArea, toolbar_);
    body_->statusBar()->addWidget(status_, 1);
    setWidget(body_);
    connect(delegate_, &TNumericCellDelegate::EnterPressed, this, &TfrmNumericView::AdvanceAfterEnter);
    connect(delegate_, &TNumericCellDelegate::ScalarTextChanged, this, [this](QWidget* editor, const QString& text) {
        // Only a scalar's editor reports text, but the view may have switched to a matrix since
        // then.
        if (!showsScalar_) return;
        FitScalarColumn(text);
        // The editor is resized because the column has grown under it.
        editor->resize(table_->columnWidth(0), editor->height());
    });
    connect(table_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { ToggleColumnWidth(column); });
    connect(table_, &QTableView::clicked, this, [this] { UpdateCommands(); });
    // The corner cell sets the width of every column instead of selecting all.
    if (auto* corner = table_->findChild<QAbstractButton*>()) {
        // The corner button's select-all connection is dropped before the width toggle is
        // connected.
        corner->disconnect();
        connect(corner, &QAbstractButton::clicked, this, [this] { ToggleColumnWidth(-1); });
    }
    CreateCommands();
    MergePopupMenu(popup_);
    // At this point value_ is null, so every value command starts disabled.
    UpdateCommands();
}

// Each command goes through RunCommand, so an open edit is stored before the handler runs and the
// actions are refreshed after it. An empty hint falls back to the caption for the tooltip.
QAction* TfrmNumericView::NewAction(const QString& caption, const QString& hint,
                                    void (TfrmNumericView::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    connect(action, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    return action;
}

void TfrmNumericView::CreateCommands() {
    ActnInsertRow = NewAction(QStringLiteral("Insert a &row"), QStringLiteral("Insert a row in the matrix"),
                              &TfrmNumericView::InsertRowAtCurrent);
    ActnInsertColumn = NewAction(QStringLiteral("Insert a &column"), QStringLiteral("Insert a column in the matrix"),
                                 &TfrmNumericView::InsertColumnAtCurrent);
    ActnDeleteRow = NewAction(QStringLiteral("&Delete this row"), QStringLiteral("Delete the selected row"),
                              &TfrmNumericView::DeleteCurrentRow);
    ActnDeleteColumn = NewAction(QStringLiteral("Delete &this column"), QStringLiteral("Delete the selected column"),
                                 &TfrmNumericView::DeleteCurrentColumn);
    ActnTranspose = NewAction(QStringLiteral("Transpose matrix"), QString(), &TfrmNumericView::Transpose);
    ActnTranspose->setIconText(QStringLiteral("Transpose"));
    ActnScalar = NewAction(QStringLiteral("Scalar"), QStringLiteral("Make this value a scalar"),
                           &TfrmNumericView::MakeScalar);
    ActnMatrix = NewAction(QStringLiteral("Matrix"), QStringLiteral("Make this value a matrix"),
                           &TfrmNumericView::MakeMatrix);
    ActnScalar->setCheckable(true);
    ActnMatrix->setCheckable(true);
    // The group is exclusive, so Scalar and Matrix uncheck each other.
    auto* sizeGroup = new QActionGroup(this);
    sizeGroup->addAction(ActnScalar);
    sizeGroup->addAction(ActnMatrix);

    precisionGroup_ = new QActionGroup(this);
    // Precision actions carry an argument, so they get their own lambda instead of a member
    // pointer.
    const auto precisionAction = [this](const QString& caption, const QString& hint, ValuePrecType precision) {
        auto* action = new QAction(caption, this);
        action->setStatusTip(hint);
        action->setToolTip(hint);
        action->setCheckable(true);
        precisionGroup_->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, precision] { RunCommand([this, precision] { ChangePrecision(precision); }); });
        return action;
    };
    ActnByte = precisionAction(QStringLiteral("Byte"), QStringLiteral("Set the precision to byte (0 .. 255)"), VP_BYTE);
    ActnInteger = precisionAction(QStringLiteral("Integer"),
                                  QStringLiteral("Set the precision to integer (-32767 .. 32767)"), VP_INTEGER);
    ActnSingle = precisionAction(QStringLiteral("Single"),
                                 QStringLiteral("Set the precision to single (1.5 x 10^-45 .. 3.4 x 10^38)"), VP_SINGLE);
    ActnDouble = precisionAction(QStringLiteral("Double"),
                                 QStringLiteral("Set the precision to double (5.0 x 10^-324 .. 1.7 x 10^308)"),
                                 VP_DOUBLE);
    ActnResize = NewAction(QStringLiteral("Resize"), QStringLiteral("Resize the matrix"),
                           &TfrmNumericView::ExecuteResize);
    ActnImport = NewAction(QStringLiteral("&Import..."), QStringLiteral("Import the matrix from a file"),
                           &TfrmNumericView::ExecuteImport);
    ActnImportWizard = NewAction(QStringLiteral("I&mport wizard..."),
                                 QStringLiteral("Import data from a CSV, tab or space delimited file"),
                                 &TfrmNumericView::ExecuteImportWizard);
    ActnExport = NewAction(QStringLiteral("&Export..."), QStringLiteral("Export the data to a file"),
                           &TfrmNumericView::ExecuteExport);
    ActnTemporal = NewAction(QStringLiteral("&Temporal information..."),
                             QStringLiteral("Modify the temporal information"), &TfrmNumericView::ExecuteTemporal);
    ActnTemporal->setIconText(QStringLiteral("Temporal"));
    ActnToolbar = NewAction(QStringLiteral("Hide toolbar"), QStringLiteral("Toggle the toolbar"),
                            &TfrmNumericView::ToggleToolbar);
    ActnSwitchToRaster = NewAction(QStringLiteral("&Switch to raster view"),
                                   QStringLiteral("Convert this view into a raster view for the same value"),
                                   &TfrmNumericView::SwitchToRaster);

    popup_->addAction(ActnInsertRow);
    popup_->addAction(ActnInsertColumn);
    popup_->addAction(ActnDeleteRow);
    popup_->addAction(ActnDeleteColumn);
    popup_->addAction(ActnTranspose);
    QMenu* size = popup_->addMenu(QStringLiteral("Size"));
    size->addAction(ActnScalar);
    size->addAction(ActnMatrix);
    QMenu* precision = popup_->addMenu(QStringLiteral("Precision"));
    for (QAction* action : {ActnByte, ActnInteger, ActnSingle, ActnDouble}) precision->addAction(action);
    for (QAction* action : {ActnResize, ActnImport, ActnImportWizard, ActnExport, ActnTemporal, ActnToolbar,
                            ActnSwitchToRaster})
        popup_->addAction(action);

    for (QAction* action : {ActnScalar, ActnMatrix, ActnResize, ActnTemporal, ActnTranspose}) toolbar_->addAction(action);
    toolbar_->addSeparator();
    for (QAction* action : {ActnByte, ActnSingle, ActnInteger, ActnDouble}) toolbar_->addAction(action);
}

TOMEAbstractObject* TfrmNumericView::Subject() const { return value_; }

// The dynamic_cast gives null for a subject that is not a value, and the view then shows nothing.
void TfrmNumericView::SetSubject(TOMEAbstractObject* subject) { SetValue(dynamic_cast<TOMEValue*>(subject)); }

void TfrmNumericView::SetValue(TOMEValue* value) {
    // Setting the same value again does nothing, so the window's height is not reset.
    if (value == value_) return;
    value_ = value;
    model_->SetValue(value);
    // showsScalar_ and the headers are not updated here; Rebuild does that.
    if (value != nullptr) FitWindowToRows();
}

void TfrmNumericView::FitWindowToRows() {
    // Example: a 25-row matrix gives 2*21 + 10*21 = 252 pixels; a scalar gives 0.
    const int rows = value_->IsScalar() ? 0 : 2 * kDefaultRowHeight + std::min(value_->Height(), kRowsShownAtOpen) *
                                                                         kDefaultRowHeight;
    const int bars = (toolbar_->isVisible() ? toolbar_->sizeHint().height() : 0) +
                     body_->statusBar()->sizeHint().height();
    // The frame height is the window's height less its contents; the max with 0 below keeps it
    // from going negative.
    const int frameHeight = height() - (widget() != nullptr ? widget()->height() : 0);
    // The window never shrinks below its minimum size hint.
    resize(width(), std::max(rows + bars + std::max(frameHeight, 0), minimumSizeHint().height()));
}

void TfrmNumericView::Rebuild() {
    const TSettings& settings = frame_.Manager().GetSettings();
    // Settings are read on every rebuild, so a change takes effect at the next one.
    autoAdvance_ = settings.Read(setting::AutoAdvance) == 1;
    advanceRight_ = settings.Read(setting::AdvanceDir) == 1;
    UpdateCaption();
    if (value_ == nullptr) {
        model_->SetValue(nullptr);
        return;
    }
    BusyScope busy(frame_.Host());
    // showsScalar_ caches the kind the grid was built for; UpdateCommands and ProjectChanged
    // compare against it.
    showsScalar_ = value_->IsScalar();
    model_->Reload();
    // A scalar shows one cell without headers.
    table_->horizontalHeader()->setVisible(!showsScalar_);
    table_->verticalHeader()->setVisible(!showsScalar_);
    if (showsScalar_) FitScalarColumn(model_->data(model_->index(0, 0), Qt::DisplayRole).toString());
    UpdateStatistics();
    UpdateCommands();
    table_->viewport()->update();
}

void TfrmNumericView::FitScalarColumn(const QString& text) {
    // Example: text 100 pixels wide gives 112; short text keeps the default 64.
    table_->setColumnWidth(0, std::max(kDefaultColumnWidth, table_->fontMetrics().horizontalAdvance(text) + 12));
}

void TfrmNumericView::UpdateCaption() {
    QString caption = titlePrefix_.isEmpty() ? QString() : titlePrefix_ + QLatin1Char(' ');
    if (value_ != nullptr) {
        caption += QString::fromStdString(value_->DescribeShort());
        // "Saved Data - " is put in front of the prefix when the value has no data instance
        // parent.
        if (value_->DataInstParent() == nullptr) caption.prepend(QStringLiteral("Saved Data - "));
    }
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Numeric view") : caption);
}

void TfrmNumericView::UpdateStatistics() { ShowValueStatistics(value_, *status_); }

QString TfrmNumericView::StatusText() const { return status_->text(); }

// Row and column commands need a matrix, and deleting needs more than one row or column. Temporal
// editing needs a one-row matrix, and the import wizard needs a data instance parent.
void TfrmNumericView::UpdateCommands() {
    const bool matrix = value_ != nullptr && !showsScalar_;
    ActnInsertRow->setEnabled(matrix);
    ActnInsertColumn->setEnabled(matrix);
    ActnDeleteRow->setEnabled(matrix && value_->Height() > 1);
    ActnDeleteColumn->setEnabled(matrix && value_->Width() > 1);
    ActnTranspose->setEnabled(matrix && !value_->IsTemporal());
    ActnScalar->setChecked(showsScalar_);
    ActnMatrix->setChecked(!showsScalar_);
    ActnResize->setEnabled(matrix);
    ActnTemporal->setEnabled(matrix && value_->Height() == 1);
    ActnImportWizard->setEnabled(value_ != nullptr && value_->DataInstParent() != nullptr);
    ActnSwitchToRaster->setEnabled(matrix && CanOpenRasterView(frame_));
    ActnToolbar->setText(toolbar_->isHidden() ? QStringLiteral("Show toolbar") : QStringLiteral("Hide toolbar"));
    if (value_ != nullptr) {
        const std::array<QAction*, 4> byPrecision{ActnByte, ActnInteger, ActnSingle, ActnDouble};
        // The array is indexed by the precision's value, so its order Byte, Integer, Single,
        // Double must follow the enum's.
        byPrecision.at(value_->Precision())->setChecked(true);
    }
}

template <class Command>
void TfrmNumericView::RunCommand(Command command) {
    // An open editor's text is stored first, so the command works on the latest number.
    CommitEdits();
    if (value_ != nullptr) command();
    // value_ is checked again after the command, since a command that leaves no value should not
    // touch actions or focus.
    if (value_ != nullptr) {
        UpdateCommands();
        table_->setFocus();
    }
}

int TfrmNumericView::CurrentColumn() const {
    const QModelIndex current = table_->currentIndex();
    // With no current cell, commands act on the first row or column.
    return current.isValid() ? current.column() + 1 : 1;
}

int TfrmNumericView::CurrentRow() const {
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TfrmNumericView::InsertRowAtCurrent() {
    // Rebuild runs even when the edit is refused, which refreshes the grid and the actions either
    // way.
    if (value_ != nullptr && !showsScalar_) InsertRow(*value_, CurrentRow());
    Rebuild();
}

void TfrmNumericView::InsertColumnAtCurrent() {
    if (value_ != nullptr && !showsScalar_) InsertColumn(*value_, CurrentColumn());
    Rebuild();
}

void TfrmNumericView::DeleteCurrentRow() {
    if (value_ != nullptr && !showsScalar_) DeleteRow(*value_, CurrentRow());
    Rebuild();
}

void TfrmNumericView::DeleteCurrentColumn() {
    if (value_ != nullptr && !showsScalar_) DeleteColumn(*value_, CurrentColumn());
    Rebuild();
}

void TfrmNumericView::Transpose() {
    if (value_ != nullptr) TransposeValue(*value_);
    Rebuild();
}

void TfrmNumericView::MakeScalar() {
    if (value_ == nullptr) return;
    value_->MakeScalar();
    Rebuild();
}

void TfrmNumericView::MakeMatrix() {
    if (value_ == nullptr) return;
    value_->MakeMatrix();
    Rebuild();
}

void TfrmNumericView::ChangePrecision(ValuePrecType precision) {
    if (value_ == nullptr || value_->Precision() == precision) return;
    // The conversion happens only when every element lies in the new range, and the precision is
    // read back to confirm it. Example: a value holding 300 asked to become byte fails ElementsFit
    // and shows "... beyond the range of Byte".
    const bool converted = ElementsFit(*value_, precision) && value_->SetPrecision(precision, false) &&
                           value_->Precision() == precision;
    Rebuild();
    // Double never reports a failure.
    if (converted || precision == VP_DOUBLE) return;
    frame_.Host().ShowMessage(MessageKind::Error, value_->LocationText() +
                                                      " contains values that are beyond the range of " +
                                                      PrecisionCaption(precision).toStdString());
}

bool TfrmNumericView::ImportFrom(const QString& fileName) {
    if (value_ == nullptr) return false;
    // The id is put back after the import, so the value keeps the id it had.
    const std::int32_t id = value_->ValueId();
    const bool imported = ImportValueFile(*value_, fileName.toStdString(), frame_.Host());
    value_->SetValueId(id);
    Rebuild();
    return imported;
}

bool TfrmNumericView::ExportTo(const QString& fileName) {
    return value_ != nullptr && ExportValueFile(*value_, fileName.toStdString(), frame_.Host());
}

bool TfrmNumericView::PasteText(const QString& text) {
    if (value_ == nullptr) return false;
    const std::string whole = text.trimmed().toStdString();
    // Text the value-text reader takes as a whole is pasted as a value; anything else is read as a
    // tab-separated block.
    if (TextToValue(whole) != nullptr) {
        const std::int32_t id = value_->ValueId();
        const bool pasted = PasteValueText(*value_, whole, frame_.Host());
        value_->SetValueId(id);
        Rebuild();
        return pasted;
    }
    // The block is read with the locale's decimal separator, and a point is accepted too.
    const PastedBlock block = ReadTabText(text, value_->Precision(), DecimalSeparator());
    if (!block.problem.isEmpty()) {
        frame_.Host().ShowMessage(MessageKind::Error, "Nothing was pasted: " + block.problem.toStdString() + ".");
        return false;
    }
    // The block's top left lands on the current cell, or on (1,1) when there is none.
    PasteBlock(*value_, CurrentColumn(), CurrentRow(), block);
    Rebuild();
    return true;
}

void TfrmNumericView::SwitchToRaster() {
    if (value_ == nullptr || showsScalar_) return;
    // Example: a width of 30 gives 5 steps; widths above 150 give 0.
    const int zoomSteps = 150 / std::max(1, value_->Width());
    // The place is taken before the raster view opens, so the new view can take this view's
    // position.
    const ViewPlace place = PlaceOf(*this);
    if (TfrmKARUMDIChild* raster = OpenRasterCopy(frame_, *this, *value_, titlePrefix_, zoomSteps))
        ReplaceView(*this, place, *raster);
}

int TfrmNumericView::FitColumnWidth() const {
    const ValuePrecType precision = value_ != nullptr ? value_->Precision() : VP_DOUBLE;
    // The widest number of the precision, plus the 4 pixels FittedCellText keeps free, plus 8
    // more.
    return table_->fontMetrics().horizontalAdvance(WidestNumber(precision)) + 4 + 8;
}

void TfrmNumericView::ToggleColumnWidth(int column) {
    if (value_ == nullptr || showsScalar_) return;
    const int fit = FitColumnWidth();
    QHeaderView* header = table_->horizontalHeader();
    const int decidingColumn = column < 0 ? 0 : column;
    // A column at the default width goes to the fit width, and any other width goes back to the
    // default; for all columns, column 0 decides.
    const int width = header->sectionSize(decidingColumn) == kDefaultColumnWidth ? fit : kDefaultColumnWidth;
    if (column >= 0) {
        header->resizeSection(column, width);
        return;
    }
    // The default section size changes too, so columns added later follow the new width.
    header->setDefaultSectionSize(width);
    for (int index = 0; index < model_->columnCount(); ++index) header->resizeSection(index, width);
}

void TfrmNumericView::AdvanceAfterEnter() {
    if (!autoAdvance_) return;
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return;
    // Past the last row or column the sibling is invalid, and the current cell stays where it is.
    const QModelIndex next = advanceRight_ ? current.siblingAtColumn(current.column() + 1)
                                           : current.siblingAtRow(current.row() + 1);
    if (next.isValid()) table_->setCurrentIndex(next);
}

void TfrmNumericView::ExecuteResize() {
    if (value_ != nullptr) ResizeMatrix(frame_, *value_);
    Rebuild();
}

void TfrmNumericView::ExecuteImport() {
    if (const std::optional<QString> fileName = AskImportValueFile(this)) ImportFrom(*fileName);
}

void TfrmNumericView::ExecuteImportWizard() {
    if (value_ != nullptr && value_->DataInstParent() != nullptr) OpenImportWizard(frame_, value_->DataInstParent());
}

void TfrmNumericView::ExecuteExport() {
    if (const std::optional<QString> fileName = AskExportValueFile(this)) ExportTo(*fileName);
}

void TfrmNumericView::ExecuteTemporal() {
    if (value_ != nullptr) EditTemporalInformation(frame_, *value_, titlePrefix_);
    Rebuild();
}

void TfrmNumericView::ToggleToolbar() {
    toolbar_->setVisible(toolbar_->isHidden());
    UpdateCommands();
}

bool TfrmNumericView::EditCopy(bool queryOnly) {
    // Copy is always offered.
    if (queryOnly) return true;
    CommitEdits();
    // A scalar copies as one field.
    if (value_ != nullptr) QGuiApplication::clipboard()->setText(ElementsAsTabText(*value_));
    return true;
}

bool TfrmNumericView::EditPaste(bool queryOnly) {
    if (queryOnly) return true;
    CommitEdits();
    PasteText(QGuiApplication::clipboard()->text());
    return true;
}

bool TfrmNumericView::ViewAsRaster(bool queryOnly) {
    const bool available = value_ != nullptr && !showsScalar_ && CanOpenRasterView(frame_);
    if (!queryOnly && available) SwitchToRaster();
    return available;
}

void TfrmNumericView::CommitEdits() {
    // The cell editor is the line edit the delegate made on the viewport.
    if (auto* editor = table_->viewport()->findChild<QLineEdit*>(); editor != nullptr && editor->isVisible()) {
        emit delegate_->commitData(editor);
        // The editor is closed after the store, so its text is not stored a second time when it
        // goes away.
        emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TfrmNumericView::changeEvent(QEvent* event) {
    TfrmKARUMDIChild::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // A view that stops being active stores its open edit.
    if ((change->oldState() & Qt::WindowActive) && !(windowState() & Qt::WindowActive)) CommitEdits();
}

bool TfrmNumericView::LoadFromDesktop(DesktopReader& reader) {
    TfrmKARUMDIChild::LoadFromDesktop(reader);
    // Fields are read in the order SaveToDesktop writes them: the base record, the prefix, the
    // value index, then the toolbar.
    titlePrefix_ = QString::fromStdString(reader.ReadString());
    const std::int32_t index = reader.ReadInt32();
    const DesktopToolbarState state = reader.ReadToolbarState();
    body_->addToolBar(AreaOf(state.area), toolbar_);
    toolbar_->setVisible(state.visible);
    const TOMEMainValueList& values = frame_.Manager().GetFileAccess().Values;
    // An index outside the value list gives no value, and Initialise then closes the view.
    SetValue(index >= 0 && index < values.Count() ? values.ItemAt(index) : nullptr);
    // Ready lets project notices through from here on.
    Ready = true;
    if (!Initialise()) return false;
    return true;
}

void TfrmNumericView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    writer.WriteString(titlePrefix_.toStdString());
    // -1 marks a view with no value; loading turns it into null.
    writer.WriteInt32(value_ != nullptr ? value_->IndexOf() : -1);
    writer.WriteToolbarState(DesktopToolbarState{static_cast<std::int32_t>(body_->toolBarArea(toolbar_)), 0,
                                                 !toolbar_->isHidden()});
}

bool TfrmNumericView::Initialise() {
    if (value_ == nullptr) {
        close();
        return false;
    }
    Rebuild();
    return true;
}

void TfrmNumericView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (!Ready) return;
    switch (kind) {
    case kind::Value:
        // Notices about other items, or arriving after the value is gone, are ignored.
        if (note == nullptr || note->item != value_ || value_ == nullptr) return;
        if (note->operation == change::Removed) {
            value_ = nullptr;
            model_->SetValue(nullptr);
            close();
            return;
        }
        if (note->operation != change::Changed) return;
        // The one-cell path needs both coordinates set, a non-empty grid and an unchanged scalar
        // or matrix kind; anything else rebuilds. Statistics wait during a run, and RunEnded
        // rebuilds them.
        if (note->column != 0 && note->row != 0 && model_->rowCount() > 0 && value_->IsScalar() == showsScalar_) {
            model_->ElementChanged(note->column, note->row);
            if (!RunInProgress(frame_)) UpdateStatistics();
        } else {
            Rebuild();
        }
        return;
    case kind::RunEnded: Rebuild(); return;
    case kind::Refresh:
        // Refresh notices during a run are skipped.
        if (!RunInProgress(frame_)) Rebuild();
        return;
    default: return;
    }
}

bool TfrmNumericView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == table_->viewport() || watched == table_) && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A menu from the table carries table coordinates, which are mapped to the viewport before
        // the lookup.
        if (const QModelIndex cell = table_->indexAt(table_->viewport()->mapFrom(table_, menuEvent->pos()));
            watched == table_ && cell.isValid())
            table_->setCurrentIndex(cell);
        // A menu from the viewport already carries viewport coordinates.
        if (const QModelIndex cell = table_->indexAt(menuEvent->pos()); watched == table_->viewport() && cell.isValid())
            table_->setCurrentIndex(cell);
        // The subwindow is made active, and the actions are refreshed for the cell under the
        // pointer before the menu opens.
        if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
        UpdateCommands();
        popup_->popup(menuEvent->globalPos());
        return true;
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

}  // namespace dorirav
