/*
 * Shows every data link of the project in a table backed by TLinksTableModel. A Refresh notice
 * rebuilds the table, and data link notices add, remove or repaint single rows. Editing, by
 * double-click, Enter or the context menu, opens the links dialog through EditLinks for the link's
 * two objects. The Edit action is enabled only while a row is current.
 */
#include "ui/system/links_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "model/items.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/system/links_table_model.h"

namespace dorirav {

namespace {

// Columns size themselves from this many rows, so that a long list opens
// at once.
constexpr int kRowsMeasured = 500;

}  // namespace

TfrmLinksView::TfrmLinksView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::Links, QStringLiteral("&Links")),
      frame_(frame),
      model_(new TLinksTableModel(this)),
      table_(new QTableView),
      popup_(new QMenu(this)) {
    setWindowTitle(QStringLiteral("Links"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    // Nothing is sorted until a header is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    table_->verticalHeader()->setVisible(false);
    // Rows keep a fixed height of the font height plus 6, for example 19 pixels for a 13-pixel
    // font.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The viewport receives context menu events and the table receives key presses; both go to
    // eventFilter.
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    setWidget(table_);

    ActnEditLink = new QAction(QStringLiteral("&Edit link..."), this);
    ActnEditLink->setStatusTip(QStringLiteral("Edit the selected link"));
    connect(ActnEditLink, &QAction::triggered, this, &TfrmLinksView::EditCurrentLink);
    popup_->addAction(ActnEditLink);
    MergePopupMenu(popup_);
    connect(table_, &QTableView::doubleClicked, this, &TfrmLinksView::EditCurrentLink);
    // Keeps the Edit action in step with the current row.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmLinksView::UpdateCommands);
    UpdateCommands();
}

TOMEDataLink* TfrmLinksView::CurrentLink() const {
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? model_->LinkAt(current.row()) : nullptr;
}

void TfrmLinksView::UpdateCommands() { ActnEditLink->setEnabled(CurrentLink() != nullptr); }

void TfrmLinksView::EditCurrentLink() {
    const TOMEDataLink* link = CurrentLink();
    if (link == nullptr) return;
    // Passes only the link's two objects, with no data or link to preselect.
    EditLinks(frame_, link->SourceObject(), link->DestinationObject(), nullptr, nullptr, nullptr);
}

void TfrmLinksView::Rebuild() {
    // Columns are sized from at most kRowsMeasured rows.
    model_->Rebuild(frame_.Manager().GetFileAccess());
    table_->resizeColumnsToContents();
    UpdateCommands();
}

void TfrmLinksView::ProjectChanged(int kind, const ChangeNotice* note) {
    // Notices are ignored until Ready is set.
    if (!Ready) return;
    switch (kind) {
    case kind::Refresh: Rebuild(); return;
    case kind::DataLink: {
        // A data link notice is taken to carry a link in item; a missing note or item changes
        // nothing.
        auto* link = static_cast<TOMEDataLink*>(note != nullptr ? note->item : nullptr);
        if (link == nullptr) return;
        if (note->operation == change::Added) model_->Append(link);
        if (note->operation == change::Removed) model_->Remove(link);
        if (note->operation == change::Changed) model_->Refresh(link);
        break;
    }
    // Object and template names show in the rows.
    case kind::DObject:
    case kind::DataTemp:
        if (note != nullptr && note->operation == change::Changed) model_->RefreshAll();
        break;
    // Other kinds return without updating the commands.
    default: return;
    }
    UpdateCommands();
}

bool TfrmLinksView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A right-click over a row makes it current first, so Edit acts on that row. A click on
        // empty space keeps the current row.
        if (const QModelIndex row = table_->indexAt(menuEvent->pos()); row.isValid()) table_->setCurrentIndex(row);
        UpdateCommands();
        popup_->popup(menuEvent->globalPos());
        return true;
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter edit the current link and are consumed. Every other key goes to the
        // base class.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditCurrentLink();
            return true;
        }
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

}  // namespace dorirav
