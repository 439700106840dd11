/*
 * Builds the chart's rows from the project's temporal definitions, lays them out, and paints the
 * whole chart into an offscreen image. The canvas widget only draws that image and passes
 * tooltips, double clicks and context menus back to the view. Temporal and refresh notices rebuild
 * the rows at once; size changes of temporal values are queued into one deferred rebuild. Viewport
 * resizes redraw only when the width the chart needs has changed. Hit testing reads layout_, so
 * every change to rows_ must be followed by Draw to keep the two in step.
 */
#include "ui/values/temporal_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"

namespace dorirav {

namespace {

const QString kDataName = QStringLiteral("Data Name");
const QString kStartTime = QStringLiteral("Start Time");
const QString kStopTime = QStringLiteral("Stop Time");

QString DateText(double stepLength, double date) { return QString::fromStdString(FormatStepDate(stepLength, date)); }

}  // namespace

// --- Canvas ----------------------------------------------------------------------------

TTemporalCanvas::TTemporalCanvas(TfrmTemporalDataView& view) : view_(view) { setMouseTracking(true); }

bool TTemporalCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = view_.HintAt(help->pos());
        if (hint.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), hint, this);
        // Returning true consumes the event, so QWidget's own tooltip handling does not run as
        // well.
        return true;
    }
    return QWidget::event(event);
}

void TTemporalCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Draw gives the canvas the picture's fixed size, so the image covers the whole widget.
    painter.drawImage(0, 0, view_.Picture());
}

void TTemporalCanvas::mouseDoubleClickEvent(QMouseEvent* event) { view_.EditRow(view_.RowAtPoint(event->pos())); }

void TTemporalCanvas::contextMenuEvent(QContextMenuEvent* event) {
    // The row is recorded before the menu opens so the actions act on it. A -1 from outside the
    // rows makes PopupRow return null, and the action lambdas then do nothing.
    view_.SetPopupRow(view_.RowAtPoint(event->pos()));
    if (view_.mdiArea() != nullptr) view_.mdiArea()->setActiveSubWindow(&view_);
    view_.popup_->popup(event->globalPos());
}

// --- View ---------------------------------------------------------------------------------

TfrmTemporalDataView::TfrmTemporalDataView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::TemporalData, QStringLiteral("&Temporal")),
      frame_(frame),
      scroll_(new QScrollArea()),
      canvas_(new TTemporalCanvas(*this)),
      popup_(new QMenu(this)) {
    setWindowTitle(QStringLiteral("Temporal Data"));
    setWindowIcon(CommandIcon(Command::ViewTemporalData));
    scroll_->setWidget(canvas_);
    // The canvas keeps the fixed size that Draw sets, so scroll bars appear when the picture is
    // larger than the viewport.
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Base);
    setWidget(scroll_);
    // Viewport resizes reach eventFilter below, which redraws the picture for the new width.
    scroll_->viewport()->installEventFilter(this);

    ActnEditTemporal = popup_->addAction(QStringLiteral("&Edit temporal information..."), this,
                                         [this] { EditRow(popupRow_); });
    popup_->setDefaultAction(ActnEditTemporal);
    ActnViewGraph = popup_->addAction(QStringLiteral("View value in a &graph"), this, [this] {
        if (const TemporalRow* row = PopupRow()) OpenGraphView(frame_, *row->value, row->label);
    });
    ActnViewNumeric = popup_->addAction(QStringLiteral("View value in a &numeric view"), this, [this] {
        if (const TemporalRow* row = PopupRow()) OpenNumericView(frame_, *row->value, row->label);
    });
    MergePopupMenu(popup_);
    // rows_ is still empty here, so all three actions start disabled.
    PreparePopup();
}

const TemporalRow* TfrmTemporalDataView::PopupRow() const {
    // Any index outside rows_, including the -1 for no row, gives null.
    if (popupRow_ < 0 || popupRow_ >= static_cast<int>(rows_.size())) return nullptr;
    const TemporalRow& row = rows_[static_cast<std::size_t>(popupRow_)];
    return row.value != nullptr ? &row : nullptr;
}

void TfrmTemporalDataView::PreparePopup() {
    const bool onRow = PopupRow() != nullptr;
    ActnEditTemporal->setEnabled(onRow);
    ActnViewGraph->setEnabled(onRow && CanOpenGraphView(frame_));
    ActnViewNumeric->setEnabled(onRow && CanOpenNumericView(frame_));
}

void TfrmTemporalDataView::EditRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const TemporalRow& target = rows_[static_cast<std::size_t>(row)];
    if (target.value != nullptr) EditTemporalInformation(frame_, *target.value, target.label);
}

void TfrmTemporalDataView::ProjectChanged(int kind, const ChangeNotice* note) {
    // A definition is announced as removed while the list still holds it.
    const bool removed = note != nullptr && note->operation == change::Removed;
    if (kind == kind::Temporal || kind == kind::Refresh) {
        // The removed definition is passed along so Rebuild skips it even though it is still in
        // the project's list.
        Rebuild(removed ? note->item : nullptr);
        return;
    }
    // A temporal value that changed size ends elsewhere. Such changes come
    // in bursts (a run grows its saved series step by step), so they are
    // gathered into one rebuild once the program is idle again.
    const auto* value = note != nullptr && kind == kind::Value ? dynamic_cast<const TOMEValue*>(note->item) : nullptr;
    // rebuildPending_ lets only the first notice of a burst queue a rebuild. A zero-delay single
    // shot fires once control returns to the event loop.
    if (value != nullptr && value->IsTemporal() && note->operation == change::Changed && note->column == 0 &&
        !rebuildPending_) {
        rebuildPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before rebuilding, so a notice that arrives later can queue a
            // new rebuild.
            rebuildPending_ = false;
            Rebuild();
        });
    }
}

void TfrmTemporalDataView::Rebuild(const TOMEAbstractObject* leaving) {
    rows_.clear();
    for (const TOMETemporal* temporal : frame_.Manager().GetFileAccess().Temporals) {
        if (temporal == leaving) continue;
        TemporalRow row = RowOf(*temporal);
        // A definition that belongs neither to an object's data nor to a run gets an empty label
        // and is left out of the chart.
        if (!row.label.isEmpty()) rows_.push_back(std::move(row));
    }
    axis_ = AxisOf(rows_);
    // Forced because the rows changed even when the width they need did not.
    Draw(true);
}

bool TfrmTemporalDataView::eventFilter(QObject* watched, QEvent* event) {
    // The picture is as wide as the area that shows it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) Draw(false);
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

void TfrmTemporalDataView::Draw(bool force) {
    const QFontMetrics metrics(font());
    const int h = metrics.height();
    int w = metrics.horizontalAdvance(kDataName);
    for (const TemporalRow& row : rows_) w = std::max(w, metrics.horizontalAdvance(row.label));
    // Dates are shown only for a nonzero span; with no rows, start and end are both 0.
    const bool dated = axis_.end != axis_.start;
    const QString startText = dated ? DateText(axis_.smallestStep, axis_.start) : QString();
    const QString endText = dated ? DateText(axis_.smallestStep, axis_.end) : QString();
    // The header must hold both titles, or both dates, side by side with 16 pixels to spare.
    const int headerTexts = std::max(metrics.horizontalAdvance(kStartTime) + metrics.horizontalAdvance(kStopTime),
                                     metrics.horizontalAdvance(startText) + metrics.horizontalAdvance(endText)) + 16;
    // The picture is never narrower than the viewport. Long labels or dates make it wider and
    // bring up the horizontal scroll bar.
    const int width = std::max(scroll_->viewport()->width(), w + 4 + headerTexts);
    // A resize that leaves the needed width unchanged keeps the current picture.
    if (!force && width == layout_.width) return;
    layout_ = LayOutGantt(rows_, axis_, h, w, width);

    // The height is kept at least 1 pixel so the image is never empty.
    picture_ = QImage(width, std::max(layout_.height, 1), QImage::Format_RGB888);
    picture_.fill(Qt::white);
    QPainter painter(&picture_);
    painter.setFont(font());
    const QColor silver(192, 192, 192);
    painter.fillRect(0, 0, width, layout_.headerHeight, silver);
    // The label column is filled down the full height of the picture, not just the header.
    painter.fillRect(0, 0, w + 4, layout_.height, silver);
    painter.setPen(Qt::black);
    painter.drawLine(0, layout_.headerHeight, width, layout_.headerHeight);
    // The divider sits in the 4-pixel gap between the label column (w wide) and the bars, which
    // start at w + 4.
    painter.drawLine(w + 2, 0, w + 2, layout_.height);
    const int ascent = metrics.ascent();
    painter.drawText((w + 4 - metrics.horizontalAdvance(kDataName)) / 2, 5 + ascent, kDataName);
    painter.drawText(w + 8, 5 + ascent, kStartTime);
    painter.drawText(width - 4 - metrics.horizontalAdvance(kStopTime), 5 + ascent, kStopTime);
    if (dated) {
        painter.drawText(w + 8, h + 5 + ascent, startText);
        painter.drawText(width - 4 - metrics.horizontalAdvance(endText), h + 5 + ascent, endText);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TemporalRow& row = rows_[i];
        const QRect& bar = layout_.bars[i];
        painter.setPen(row.colour);
        // Labels are right-aligned at w, with their text top level with their bar's top.
        painter.drawText(w - metrics.horizontalAdvance(row.label), bar.top() + ascent, row.label);
        painter.fillRect(bar, row.colour);
    }
    painter.end();
    canvas_->setFixedSize(picture_.size());
    canvas_->update();
}

int TfrmTemporalDataView::RowAtPoint(QPoint point) const {
    // This uses the text height from the last Draw, so hits match the picture currently shown.
    return RowAt(point.y(), layout_.h, static_cast<int>(rows_.size()));
}

QString TfrmTemporalDataView::HintAt(QPoint point) const {
    const int index = RowAtPoint(point);
    // Points in the header or below the last row get the general hint.
    if (index < 0) return QStringLiteral("Double click to edit the temporal data");
    const TemporalRow& row = rows_[static_cast<std::size_t>(index)];
    // Each row's dates are formatted with its own step length, not the axis's smallest step.
    return row.label + QStringLiteral("\nStart - ") + DateText(row.stepLength, row.start) + QStringLiteral("; End - ") +
           DateText(row.stepLength, row.end) + QStringLiteral("; Increment - ") +
           QString::fromStdString(StepUnitName(row.stepLength, true)).toUpper();
}

void RegisterTemporalDataView(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::TemporalData,
                       [](TfrmKARUMDIParent& owner) { return new TfrmTemporalDataView(owner); });
}

}  // namespace dorirav
