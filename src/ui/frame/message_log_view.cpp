/*
 * Shows the run log as a flat four-column list of type, time, text and location, one row per
 * message, with a coloured dot for its category. The constructor builds the list and a pop-up
 * menu, merges that menu into the view's main-menu entry and fills the list from the run state's
 * messages. Append then adds one row for each later message. Clear all empties both the list and
 * the run state's log, so the two stay in step.
 */
#include "ui/frame/message_log_view.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <array>

namespace dorirav {

namespace {

// One colour per message category: matrix, numeric, linking and other
// errors, system information, user messages.
QIcon CategoryIcon(int category) {
    // A new icon is painted on each call. The index wraps modulo the array size, so a category
    // equal to Count gets the first colour instead of reading past the end.
    static const std::array<QColor, message_category::Count> colours{
        QColor(200, 40, 40), QColor(220, 120, 0), QColor(150, 60, 170),
        QColor(120, 120, 120), QColor(40, 110, 200), QColor(30, 150, 70)};
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colours[static_cast<std::size_t>(category) % colours.size()]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(picture);
}

}  // namespace

// The caption &Messages names the menu the view contributes while the log is active.
TfrmMessageLogView::TfrmMessageLogView()
    : TfrmKARUMDIChild(view_kind::MessageLog, QStringLiteral("&Messages")), lbMessages(new QTreeWidget(this)),
      popupMenu_(new QMenu(this)) {
    setWindowTitle(QStringLiteral("Message Log"));
    lbMessages->setObjectName(QStringLiteral("lbMessages"));
    lbMessages->setRootIsDecorated(false);
    lbMessages->setUniformRowHeights(true);
    lbMessages->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Information"),
                                 QStringLiteral("Location")});
    lbMessages->header()->setStretchLastSection(true);
    lbMessages->setColumnWidth(0, 110);
    lbMessages->setColumnWidth(1, 60);
    lbMessages->setColumnWidth(2, 320);
    setWidget(lbMessages);
    resize(640, 260);

    QAction* clearAll = popupMenu_->addAction(QStringLiteral("&Clear all"));
    clearAll->setObjectName(QStringLiteral("ActnClearAll"));
    clearAll->setStatusTip(QStringLiteral("Clear all the messages"));
    connect(clearAll, &QAction::triggered, this, &TfrmMessageLogView::ClearAll);
    lbMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbMessages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu_->popup(lbMessages->viewport()->mapToGlobal(at)); });
    // This is merged after the Clear all action exists, so the view's main menu carries that same
    // action.
    MergePopupMenu(popupMenu_);
    Fill();
}

void TfrmMessageLogView::Fill() {
    lbMessages->clear();
    for (const RunMessage& message : TheRunState().Messages()) Append(message);
}

void TfrmMessageLogView::Append(const RunMessage& message) {
    auto* row = new QTreeWidgetItem(lbMessages, {QString::fromStdString(message.type),
                                                 QString::fromStdString(message.time),
                                                 QString::fromStdString(message.text),
                                                 QString::fromStdString(message.location)});
    row->setIcon(0, CategoryIcon(message.category));
    // The information column can be cut off by its width, so the full text is also given as a
    // tooltip.
    row->setToolTip(2, row->text(2));
    lbMessages->scrollToItem(row);
}

void TfrmMessageLogView::ClearAll() {
    lbMessages->clear();
    TheRunState().ClearMessages();
}

int TfrmMessageLogView::RowCount() const { return lbMessages->topLevelItemCount(); }

}  // namespace dorirav
