/*
 * Gives docked toolbars fixed sizes, searches tree models by text, expands or collapses trees
 * level by level, and writes a value's minimum, maximum and mean to a label. The tree helpers all
 * walk the model through ForEachNode in depth-first order, parents before children. They compare
 * nodes by the integer stored under Qt::UserRole in column 0. The expand and collapse helpers wrap
 * their work in ChangeKeepingTop, so the tree is laid out once and the top visible row stays where
 * it was.
 */
#include "ui/frame/view_utilities.h"

#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "model/value.h"

namespace dorirav {

namespace {

// Visits every node depth-first, parents before children, with its level
// (0: top level).
void ForEachNode(const QAbstractItemModel& model, const std::function<void(const QModelIndex&, int)>& visit) {
    // The walk calls itself, so it is held in a std::function captured by reference; a plain
    // lambda could not name itself. rowCount is asked again on every pass of the loop.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex node = model.index(row, 0, parent);
            visit(node, level);
            walk(node, level + 1);
        }
    };
    walk(QModelIndex(), 0);
}

void ExpandAncestors(QTreeView& tree, const QModelIndex& node) {
    // Only the ancestors are expanded, not the node itself, so the node becomes visible while its
    // own children stay as they were.
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent()) tree.expand(parent);
}

void CollapseWithDescendants(QTreeView& tree, const QModelIndex& node) {
    // Collapsing only the node would leave its descendants expanded, and they would show open
    // again the next time the node is expanded.
    tree.collapse(node);
    for (int row = 0; row < tree.model()->rowCount(node); ++row)
        CollapseWithDescendants(tree, tree.model()->index(row, 0, node));
}

// Changes the tree without redrawing in between and keeps the first visible
// row where it was.
void ChangeKeepingTop(QTreeView& tree, const std::function<void()>& change) {
    // Held as a persistent index so that it still refers to the same row after the expansions have
    // moved rows around.
    const QPersistentModelIndex top = tree.indexAt(QPoint(0, 0));
    tree.setUpdatesEnabled(false);
    // Setting the same root only schedules a layout of the whole tree: the
    // expansions below are then recorded as they come and the tree is laid
    // out once, instead of once for each node.
    tree.setRootIndex(tree.rootIndex());
    change();
    if (top.isValid()) tree.scrollTo(top, QAbstractItemView::PositionAtTop);
    tree.setUpdatesEnabled(true);
}

}  // namespace

std::optional<QSize> ConstrainedToolbarSize(QSize size, int dockKind) {
    if (dockKind != dock_kind::Side && dockKind != dock_kind::TopBottom) return std::nullopt;
    // Length and thickness are taken regardless of orientation: a 30×300 toolbar has length 300
    // and thickness 30.
    int length = std::max(size.width(), size.height());
    int thickness = std::min(size.width(), size.height());
    // Example: a 20×200 toolbar on a side bar gives thickness 27 and length 200, so QSize(27,
    // 200); on a top or bottom bar it gives QSize(200, 27). A 30×200 toolbar on a side bar becomes
    // QSize(57, 377) whatever its length was.
    if (thickness < 28) {
        thickness = 27;
    } else if (dockKind == dock_kind::Side) {
        thickness = 57;
        length = 377;
    } else {
        thickness = 40;
        length = 537;
    }
    // Side bars stand vertically, so the thickness is the width there and the height on top or
    // bottom bars.
    return dockKind == dock_kind::Side ? QSize(thickness, length) : QSize(length, thickness);
}

void ConstrainDockedToolbar(QWidget& toolbar, int dockKind) {
    if (const std::optional<QSize> size = ConstrainedToolbarSize(toolbar.size(), dockKind))
        toolbar.setFixedSize(*size);
}

std::intptr_t TreeItemData(const QTreeWidgetItem& item) {
    // A node with no data stored reads as 0, the same number the level helpers treat as "no
    // filter".
    return static_cast<std::intptr_t>(item.data(0, Qt::UserRole).toLongLong());
}

std::intptr_t TreeItemData(const QModelIndex& index) {
    return static_cast<std::intptr_t>(index.data(Qt::UserRole).toLongLong());
}

QModelIndex FindTreeIndex(QTreeView& tree, const QString& text, bool makeVisible, const QModelIndex& after) {
    if (tree.model() == nullptr) return {};
    QModelIndex found;
    // With no `after`, matching starts at the first node. Otherwise matching begins only once the
    // walk has passed `after`, so `after` itself is never returned.
    bool searching = !after.isValid();
    // Stops the walk at the first match by skipping the rest.
    ForEachNode(*tree.model(), [&](const QModelIndex& node, int) {
        if (found.isValid()) return;
        if (!searching) {
            // Reaching `after` turns matching on, but `after` itself is skipped; the next node in
            // the walk is the first one tested.
            searching = node == after;
            return;
        }
        if (node.data().toString().contains(text, Qt::CaseInsensitive)) found = node;
    });
    if (found.isValid() && makeVisible) {
        ExpandAncestors(tree, found);
        tree.scrollTo(found);
    }
    return found;
}

QTreeWidgetItem* FindTreeNode(QTreeWidget& tree, const QString& text, bool makeVisible, QTreeWidgetItem* after) {
    // The item is turned into a model index so that the search is shared with FindTreeIndex;
    // itemFromIndex gives null when nothing matched.
    const QModelIndex from = after != nullptr ? tree.indexFromItem(after) : QModelIndex();
    return tree.itemFromIndex(FindTreeIndex(tree, text, makeVisible, from));
}

void ExpandTreeLevel(QTreeView& tree, int level, std::intptr_t parentData) {
    if (tree.model() == nullptr) return;
    ChangeKeepingTop(tree, [&] {
        ForEachNode(*tree.model(), [&](const QModelIndex& node, int nodeLevel) {
            if (nodeLevel != level) return;
            // With a filter, top-level nodes have no parent that could carry the value, so they
            // are skipped.
            if (parentData != 0 && (!node.parent().isValid() || TreeItemData(node.parent()) != parentData)) return;
            ExpandAncestors(tree, node);
        });
    });
}

void CollapseTreeLevel(QTreeView& tree, int level, std::intptr_t data) {
    if (tree.model() == nullptr) return;
    ChangeKeepingTop(tree, [&] {
        ForEachNode(*tree.model(), [&](const QModelIndex& node, int nodeLevel) {
            // Once a node has been collapsed along with its descendants, they read as not expanded
            // when the walk reaches them and are passed over.
            if (!tree.isExpanded(node) || nodeLevel < level) return;
            if (data != 0 && TreeItemData(node) != data) return;
            CollapseWithDescendants(tree, node);
        });
    });
}

void ShowValueStatistics(const TOMEValue* value, QLabel& panel) {
    if (value == nullptr) {
        panel.clear();
        return;
    }
    // The value's own precision is used so that all three numbers are formatted the way its
    // elements are.
    const ValueStats stats = value->MinMaxMean();
    const ValuePrecType precision = value->Precision();
    panel.setText(QStringLiteral("Min: %1, Max: %2, Avg: %3")
                      .arg(QString::fromStdString(FormatElement(precision, stats.min)),
                           QString::fromStdString(FormatElement(precision, stats.max)),
                           QString::fromStdString(FormatElement(precision, stats.mean))));
}

}  // namespace dorirav
