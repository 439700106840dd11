// The graph view's commands: the toolbar and pop-up menus, configure, edit
// values, function series, printing, copying and saving the picture,
// zooming and panning, and the series list's commands.
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineSeries>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QToolBar>
#include <QValueAxis>
#include <QCategoryAxis>

#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/values/graph_dialogs.h"
#include "ui/values/graph_view.h"
#include "ui/values/picture_printing.h"

namespace dorirav {

namespace {

// Share of the plot area one pan key moves, in pixels.
constexpr int kPanPixels = 10;

// A toolbar picture of a sign drawn in the values' ink.
QIcon SignIcon(const QString& sign) {
    // Draws a bold sign centred on a transparent 32 by 32 pixmap; the chart's toolbar uses it for
    // commands that have no built-in icon.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    // Signs longer than one character need a smaller font to fit, so "3D" is drawn at 17 pixels
    // and single signs such as "+" at 28.
    font.setPixelSize(sign.size() > 1 ? 17 : 28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(icon_ink::Values);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
    return QIcon(pixmap);
}

// Builds every action of the view. When no hint is given, the tooltip falls back to the caption
// without its accelerator marks, so "&Graph Controls" shows as "Graph Controls". The status tip is
// always the hint, even when it is empty.
QAction* NewAction(QObject* owner, const QString& caption, const QString& hint, const QIcon& icon = {},
                   const QKeySequence& keys = {}) {
    auto* action = new QAction(icon, caption, owner);
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    action->setStatusTip(hint);
    // The keys are shown here and handled by the chart area, so that they
    // never clash with the main window's own keys.
    action->setShortcut(keys);
    // With Qt::WidgetShortcut, the key acts only while a widget holding the action has focus.
    // TGraphChartView::event matches these keys itself, so they do not rely on this context.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

}  // namespace

// Needs toolbar_ to exist before the call, because the end of this method fills it. CreateMenus
// relies on the actions made here, so it must run afterwards.
void TfrmGraphView::CreateActions() {
    ActnConfigureChart = NewAction(this, QStringLiteral("&Configure"), QStringLiteral("Configure Graph"),
                                   BuiltInIcon(QStringLiteral("preferences-system"), icon_ink::Values),
                                   QKeySequence(Qt::CTRL | Qt::Key_E));
    ActnEditValues = NewAction(this, QStringLiteral("Edit Values"), QStringLiteral("Edit values by dragging points"),
                               BuiltInIcon(QStringLiteral("document-edit"), icon_ink::Values));
    // Checkable, and wired through toggled below, so SetEditValues hears both clicks and any
    // programmatic setChecked.
    ActnEditValues->setCheckable(true);
    ActnAddFunctionSeries =
        NewAction(this, QStringLiteral("&Add function series"),
                  QStringLiteral("Insert a function series based on existing data"),
                  BuiltInIcon(QStringLiteral("insert-object"), icon_ink::Values));
    ActnChartPrint = NewAction(this, QStringLiteral("Print..."), QStringLiteral("Print Graph"),
                               BuiltInIcon(QStringLiteral("document-print"), icon_ink::Values));
    ActnChartCopy = NewAction(this, QStringLiteral("Copy"), QStringLiteral("Copy Graph"),
                              BuiltInIcon(QStringLiteral("edit-copy"), icon_ink::Values));
    ActnChartSave = NewAction(this, QStringLiteral("Save..."), QStringLiteral("Save graph"),
                              BuiltInIcon(QStringLiteral("document-save-as"), icon_ink::Values));
    // Wired through triggered, which passes the new check state to SetThreeD on a click. A
    // setChecked call alone does not emit triggered, so it does not switch the form.
    ActnChart3D = NewAction(this, QStringLiteral("3D"), QStringLiteral("Switch 2D/3D"), SignIcon(QStringLiteral("3D")));
    ActnChart3D->setCheckable(true);
    ActnZoomIn = NewAction(this, QStringLiteral("Zoom In"), QStringLiteral("Zoom In"), SignIcon(QStringLiteral("+")),
                           QKeySequence(Qt::CTRL | Qt::Key_I));
    ActnZoomOut = NewAction(this, QStringLiteral("Zoom Out"), QStringLiteral("Zoom Out"),
                            SignIcon(QStringLiteral("\u2212")), QKeySequence(Qt::CTRL | Qt::Key_O));
    ActnPanLeft = NewAction(this, QStringLiteral("Pan Left"), QStringLiteral("Pan Left"),
                            BuiltInIcon(QStringLiteral("go-previous"), icon_ink::Values), QKeySequence(Qt::CTRL | Qt::Key_L));
    ActnPanRight = NewAction(this, QStringLiteral("Pan Right"), QStringLiteral("Pan Right"),
                             BuiltInIcon(QStringLiteral("go-next"), icon_ink::Values), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActnResetZoom = NewAction(this, QStringLiteral("Whole Graph"), QStringLiteral("Show the whole graph"),
                              BuiltInIcon(QStringLiteral("zoom-fit-best"), icon_ink::Values));
    ActnControlsToolbar = NewAction(this, QStringLiteral("&Graph Controls"), {});
    ActnControlsToolbar->setCheckable(true);
    ActnDataSeriesList = NewAction(this, QStringLiteral("&Data series list"), {});
    ActnDataSeriesList->setCheckable(true);
    ActnDeleteSelectedDataSeries = NewAction(this, QStringLiteral("&Delete selected data series"), {},
                                             BuiltInIcon(QStringLiteral("edit-delete"), icon_ink::Values),
                                             QKeySequence(Qt::Key_Delete));
    ActnShowValueInNumericView = NewAction(this, QStringLiteral("&Show selected value in a numeric view"), {},
                                           CommandIcon(Command::ViewValueNumeric));

    connect(ActnConfigureChart, &QAction::triggered, this, &TfrmGraphView::ExecuteConfigure);
    connect(ActnEditValues, &QAction::toggled, this, &TfrmGraphView::SetEditValues);
    connect(ActnAddFunctionSeries, &QAction::triggered, this, &TfrmGraphView::ExecuteAddFunctionSeries);
    connect(ActnChartPrint, &QAction::triggered, this, &TfrmGraphView::ExecutePrintPreview);
    connect(ActnChartCopy, &QAction::triggered, this, [this] { EditCopy(false); });
    connect(ActnChartSave, &QAction::triggered, this, &TfrmGraphView::ExecuteSave);
    connect(ActnChart3D, &QAction::triggered, this, &TfrmGraphView::SetThreeD);
    // QChart::zoom enlarges the view for factors above 1 and shrinks it below 1. One Zoom In then
    // one Zoom Out gives 1.1 × 0.9 = 0.99 of the start, not the start itself; Whole Graph returns
    // to the full range.
    connect(ActnZoomIn, &QAction::triggered, this, [this] { ZoomBy(1.1); });
    connect(ActnZoomOut, &QAction::triggered, this, [this] { ZoomBy(0.9); });
    // Negative pixel counts move the visible range left and positive ones move it right,
    // kPanPixels at a time.
    connect(ActnPanLeft, &QAction::triggered, this, [this] { PanBy(-kPanPixels); });
    connect(ActnPanRight, &QAction::triggered, this, [this] { PanBy(kPanPixels); });
    connect(ActnResetZoom, &QAction::triggered, this, &TfrmGraphView::ResetZoom);
    // triggered passes the action's new check state, so one handler both shows and hides the
    // toolbar, and likewise the list below.
    connect(ActnControlsToolbar, &QAction::triggered, this, &TfrmGraphView::ShowControls);
    connect(ActnDataSeriesList, &QAction::triggered, this, &TfrmGraphView::ShowSeriesList);
    connect(ActnDeleteSelectedDataSeries, &QAction::triggered, this, [this] { DeleteSelectedSeries(); });
    connect(ActnShowValueInNumericView, &QAction::triggered, this, &TfrmGraphView::ShowSelectedValueInNumericView);

    // The toolbar holds three groups: editing commands, picture commands, then zoom and pan.
    toolbar_->setIconSize(QSize(20, 20));
    toolbar_->addActions({ActnConfigureChart, ActnEditValues, ActnAddFunctionSeries});
    toolbar_->addSeparator();
    toolbar_->addActions({ActnChartPrint, ActnChartCopy, ActnChartSave, ActnChart3D});
    toolbar_->addSeparator();
    toolbar_->addActions({ActnZoomIn, ActnZoomOut, ActnPanLeft, ActnPanRight, ActnResetZoom});
}

// Needs chartView_, seriesList_ and the actions from CreateActions to exist first. The chart
// pop-up gathers the editing commands and the two show/hide toggles, while the list pop-up holds
// the per-series commands.
void TfrmGraphView::CreateMenus() {
    chartPopup_ = new QMenu(this);
    chartPopup_->addActions({ActnConfigureChart, ActnEditValues, ActnAddFunctionSeries});
    QMenu* toolbars = chartPopup_->addMenu(QStringLiteral("&Toolbars"));
    toolbars->addActions({ActnControlsToolbar, ActnDataSeriesList});
    listPopup_ = new QMenu(this);
    listPopup_->addActions({ActnDeleteSelectedDataSeries, ActnShowValueInNumericView});
    MergePopupMenu(chartPopup_);

    // Under this policy the chart view emits customContextMenuRequested with a widget-local
    // position, instead of handling a context menu event itself.
    chartView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Opening either pop-up menu brings the view to the front.
    connect(chartView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (mdiArea() != nullptr) mdiArea()->setActiveSubWindow(this);
        chartPopup_->popup(chartView_->mapToGlobal(at));
    });
    connect(seriesList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (mdiArea() != nullptr) mdiArea()->setActiveSubWindow(this);
        // The list commands depend on the current row, so their enabled states are refreshed just
        // before the menu appears.
        UpdateActions();
        // For an item view the position arrives in viewport coordinates, hence the mapping through
        // viewport().
        listPopup_->popup(seriesList_->viewport()->mapToGlobal(at));
    });
}

// Delete needs only a current row. Showing in a numeric view also needs that row to be a series
// backed by a value, and the frame to allow numeric views. Adding a function series needs at least
// one series to compute from.
void TfrmGraphView::UpdateActions() {
    const int current = seriesList_->currentRow();
    ActnDeleteSelectedDataSeries->setEnabled(current >= 0);
    ActnShowValueInNumericView->setEnabled(current >= 0 && current < SeriesCount() &&
                                           series_[static_cast<std::size_t>(current)].value != nullptr &&
                                           CanOpenNumericView(frame_));
    ActnAddFunctionSeries->setEnabled(!series_.empty());
}

void TfrmGraphView::ShowControls(bool shown) {
    toolbar_->setVisible(shown);
    ActnControlsToolbar->setChecked(shown);
    ActnControlsToolbar->setToolTip(shown ? QStringLiteral("Hide the Graph Controls Toolbar")
                                          : QStringLiteral("Show the Graph Controls Toolbar"));
}

void TfrmGraphView::ShowSeriesList(bool shown) {
    seriesList_->setVisible(shown);
    ActnDataSeriesList->setChecked(shown);
    ActnDataSeriesList->setToolTip(shown ? QStringLiteral("Hide the data series list")
                                         : QStringLiteral("Show the data series list"));
}

// --- Keys --------------------------------------------------------------------------

bool TGraphChartView::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver the key to this widget as a KeyPress, rather
    // than to a matching shortcut elsewhere. The action fires only on the KeyPress, so one stroke
    // triggers it once. A disabled action still takes its key, so the key goes no further.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction* action : {view_.ActnConfigureChart, view_.ActnZoomIn, view_.ActnZoomOut, view_.ActnPanLeft,
                                view_.ActnPanRight}) {
            if (action->shortcut() != pressed) continue;
            event->accept();
            if (event->type() == QEvent::KeyPress && action->isEnabled()) action->trigger();
            return true;
        }
    }
    return QChartView::event(event);
}

bool TfrmGraphView::eventFilter(QObject* watched, QEvent* event) {
    // Handles only a bare Delete on the series list, using the same accept-then-trigger pattern as
    // the chart area. Shift+Delete and other combinations pass on to the base filter.
    if (watched == seriesList_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress && ActnDeleteSelectedDataSeries->isEnabled())
                ActnDeleteSelectedDataSeries->trigger();
            return true;
        }
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

// --- Zoom and pan ---------------------------------------------------------------------

void TfrmGraphView::ZoomBy(double factor) { chart_->zoom(factor); }

// Scrolls along x only. For example, PanBy(-10) shifts the visible range left by ten pixels' worth
// of plot.
void TfrmGraphView::PanBy(int pixels) { chart_->scroll(pixels, 0); }

// Rather than undoing zoom steps, the axes are rescaled from the data, which brings back the whole
// graph.
void TfrmGraphView::ResetZoom() { RescaleAxes(); }

// --- Series list commands ------------------------------------------------------------

bool TfrmGraphView::DeleteSelectedSeries() {
    // Gathers the selected rows; when nothing is selected, the current row alone is used.
    std::vector<int> rows;
    for (const QModelIndex& index : seriesList_->selectionModel()->selectedRows()) rows.push_back(index.row());
    if (rows.empty() && seriesList_->currentRow() >= 0) rows.push_back(seriesList_->currentRow());
    // Descending order keeps the remaining indices valid. With rows {1, 3}, series 3 goes first;
    // removing 1 first would leave index 3 pointing at the former series 4.
    std::sort(rows.rbegin(), rows.rend());
    bool removed = false;
    for (int row : rows) {
        // Skips any row past the end of series_, so a list row with no matching series removes
        // nothing.
        if (row >= SeriesCount()) continue;
        const QString title = series_[static_cast<std::size_t>(row)].line->name();
        const std::string question =
            "Are you sure you want to remove the \"" + title.toStdString() + "\" data series?";
        // Answering No keeps that series, and the remaining selected ones are still asked about.
        if (frame_.Host().ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            continue;
        RemoveSeries(row);
        removed = true;
    }
    // The follow-up runs once, after all removals. Function series are recomputed because their
    // sources may have gone, and the time axis, scale and list are rebuilt to match.
    if (removed) {
        CheckTimeAxis();
        RecalculateFunctions();
        RescaleAxes();
        UpdateSeriesList();
    }
    return removed;
}

void TfrmGraphView::ShowSelectedValueInNumericView() {
    const int current = seriesList_->currentRow();
    // Acts only on a current row that holds a series backed by a value; function series and series
    // without a value do nothing.
    if (current < 0 || current >= SeriesCount()) return;
    const GraphSeries& series = series_[static_cast<std::size_t>(current)];
    if (series.value != nullptr) OpenNumericView(frame_, *series.value, series.line->name());
}

// Ignores the selection and appends the data instance parent of every value-backed series. A
// parent shared by two values is appended twice. The result is true whenever `instances` is
// non-empty afterwards, which includes entries it already held.
bool TfrmGraphView::GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances) {
    for (const GraphSeries& series : series_)
        if (series.value != nullptr)
            if (TOMEDataInst* instance = series.value->DataInstParent()) instances.push_back(instance);
    return !instances.empty();
}

// --- Configure -------------------------------------------------------------------------

void TfrmGraphView::ExecuteConfigure() {
    // The dialog starts from the current settings, and only an accepted dialog changes the chart.
    TGraphConfigureDlg dialog(Settings(), this);
    if (dialog.exec() == QDialog::Accepted) ApplySettings(dialog.Settings());
}

void TfrmGraphView::ExecuteAddFunctionSeries() {
    QStringList titles;
    // Titles are listed in series order, so the index the dialog returns as Source is a series
    // index; -1 means every series.
    for (const GraphSeries& series : series_) titles << series.line->name();
    TfrmAddFunctionSeriesDlg dialog(titles, this);
    if (dialog.exec() != QDialog::Accepted) return;
    AddFunctionSeries(dialog.Function(), dialog.Period(), dialog.Source());
}

// --- Pictures ---------------------------------------------------------------------------

void TfrmGraphView::Render(QPainter& painter, const QRectF& target) {
    // Renders the visible viewport, scaled into `target`, so saved and printed pictures match what
    // is on screen.
    chartView_->render(&painter, target, chartView_->viewport()->rect());
}

bool TfrmGraphView::EditCopy(bool queryOnly) {
    // Copying is always offered; the clipboard receives a pixmap grabbed from the chart view.
    if (queryOnly) return true;
    QApplication::clipboard()->setPixmap(chartView_->grab());
    return true;
}

bool TfrmGraphView::SaveImage(const QString& fileName) {
    // The format follows the lower-cased suffix, so "Plot.SVG" is written as SVG. The picture
    // takes the viewport's current size.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QSize size = chartView_->viewport()->size();
    bool written = false;
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setFileName(fileName);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(chart_->title().isEmpty() ? windowTitle() : chart_->title());
        QPainter painter;
        if (painter.begin(&generator)) {
            Render(painter, QRectF(QPointF(0, 0), size));
            // Counted as written only when the painter finishes and the file is then found on
            // disk.
            written = painter.end() && QFileInfo::exists(fileName);
        }
    } else if (suffix == QLatin1String("png")) {
        written = chartView_->grab().save(fileName, "PNG");
    }
    if (!written) {
        // The message tells apart a failed write and an unsupported suffix: "plot.jpg" gets "only
        // .png and .svg pictures can be saved".
        const std::string reason = suffix == QLatin1String("png") || suffix == QLatin1String("svg")
                                       ? "it could not be written"
                                       : "only .png and .svg pictures can be saved";
        frame_.Host().ShowMessage(MessageKind::Error,
                                  "The graph was not saved to " + fileName.toStdString() + ": " + reason + ".");
    }
    return written;
}

// A cancelled dialog returns an empty name and nothing happens. The chosen filter supplies a
// suffix only when the name has none: "plot" with the SVG filter becomes "plot.svg". A name such
// as "plot.jpg" is kept as typed, and SaveImage then refuses it.
void TfrmGraphView::ExecuteSave() {
    QString filter;
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Graph as"), {},
        QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"), &filter);
    if (fileName.isEmpty()) return;
    const bool hasSuffix = !QFileInfo(fileName).suffix().isEmpty();
    const QString suffix = filter.contains(QLatin1String("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    SaveImage(hasSuffix ? fileName : fileName + suffix);
}

// Hands the printing helper the on-screen size and a callback that draws the chart through Render
// into whatever target it picks.
bool TfrmGraphView::PrintChart(QPrinter& printer) {
    return PrintPicture(printer, chartView_->viewport()->size(),
                        [this](QPainter& painter, const QRectF& target) { Render(painter, target); });
}

bool TfrmGraphView::PrintToPdf(const QString& fileName) {
    const bool printed =
        PrintPictureToPdf(fileName, QStringLiteral("VOZE Graph"), chartView_->viewport()->size(),
                          [this](QPainter& painter, const QRectF& target) { Render(painter, target); });
    if (!printed)
        frame_.Host().ShowMessage(MessageKind::Error,
                                  "The graph was not printed to " + fileName.toStdString() + ": it could not be written.");
    return printed;
}

bool TfrmGraphView::FilePrint(bool queryOnly) {
    // Printing is always offered, and the result is always true. Cancelling the print dialog
    // prints nothing, and only a failed print brings up a message.
    if (queryOnly) return true;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("VOZE Graph"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted && !PrintChart(printer))
        frame_.Host().ShowMessage(MessageKind::Error, "The graph could not be printed.");
    return true;
}

bool TfrmGraphView::FilePrintPreview(bool queryOnly) {
    if (!queryOnly) ExecutePrintPreview();
    return true;
}

// Each time the preview needs its pages, paintRequested redraws the chart through PrintChart.
// Printing from the preview takes the same path, and its result is not reported here.
void TfrmGraphView::ExecutePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("VOZE Graph"));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("VOZE Graph"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintChart(*target); });
    preview.exec();
}

}  // namespace dorirav
