#include "ui/frame/view_utilities.h"

#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "model/value.h"

namespace dorirav {

namespace {

int LevelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) ++level;
    return level;
}

// Visits every item depth-first, parents before children.
void ForEachItem(QTreeWidget& tree, const std::function<void(QTreeWidgetItem&)>& visit) {
    std::function<void(QTreeWidgetItem&)> walk = [&](QTreeWidgetItem& item) {
        visit(item);
        for (int index = 0; index < item.childCount(); ++index) walk(*item.child(index));
    };
    for (int index = 0; index < tree.topLevelItemCount(); ++index) walk(*tree.topLevelItem(index));
}

void ExpandAncestors(QTreeWidgetItem& item) {
    for (QTreeWidgetItem* parent = item.parent(); parent != nullptr; parent = parent->parent())
        parent->setExpanded(true);
}

void CollapseWithDescendants(QTreeWidgetItem& item) {
    item.setExpanded(false);
    for (int index = 0; index < item.childCount(); ++index) CollapseWithDescendants(*item.child(index));
}

// Changes the tree without redrawing in between and keeps the first visible
// row where it was.
void ChangeKeepingTop(QTreeWidget& tree, const std::function<void()>& change) {
    QTreeWidgetItem* top = tree.itemAt(0, 0);
    tree.setUpdatesEnabled(false);
    change();
    if (top != nullptr) tree.scrollToItem(top, QAbstractItemView::PositionAtTop);
    tree.setUpdatesEnabled(true);
}

}  // namespace

std::optional<QSize> ConstrainedToolbarSize(QSize size, int dockKind) {
    if (dockKind != dock_kind::Side && dockKind != dock_kind::TopBottom) return std::nullopt;
    int length = std::max(size.width(), size.height());
    int thickness = std::min(size.width(), size.height());
    if (thickness < 28) {
        thickness = 27;
    } else if (dockKind == dock_kind::Side) {
        thickness = 57;
        length = 377;
    } else {
        thickness = 40;
        length = 537;
    }
    return dockKind == dock_kind::Side ? QSize(thickness, length) : QSize(length, thickness);
}

void ConstrainDockedToolbar(QWidget& toolbar, int dockKind) {
    if (const std::optional<QSize> size = ConstrainedToolbarSize(toolbar.size(), dockKind))
        toolbar.setFixedSize(*size);
}

std::intptr_t TreeItemData(const QTreeWidgetItem& item) {
    return static_cast<std::intptr_t>(item.data(0, Qt::UserRole).toLongLong());
}

QTreeWidgetItem* FindTreeNode(QTreeWidget& tree, const QString& text, bool makeVisible, QTreeWidgetItem* after) {
    QTreeWidgetItemIterator items(&tree);
    if (after != nullptr) {
        while (*items != nullptr && *items != after) ++items;
        if (*items != nullptr) ++items;
    }
    for (; *items != nullptr; ++items) {
        QTreeWidgetItem* item = *items;
        if (!item->text(0).contains(text, Qt::CaseInsensitive)) continue;
        if (makeVisible) {
            ExpandAncestors(*item);
            tree.scrollToItem(item);
        }
        return item;
    }
    return nullptr;
}

void ExpandTreeLevel(QTreeWidget& tree, int level, std::intptr_t parentData) {
    ChangeKeepingTop(tree, [&] {
        ForEachItem(tree, [&](QTreeWidgetItem& item) {
            if (LevelOf(&item) != level) return;
            if (parentData != 0 && (item.parent() == nullptr || TreeItemData(*item.parent()) != parentData)) return;
            ExpandAncestors(item);
        });
    });
}

void CollapseTreeLevel(QTreeWidget& tree, int level, std::intptr_t data) {
    ChangeKeepingTop(tree, [&] {
        ForEachItem(tree, [&](QTreeWidgetItem& item) {
            if (!item.isExpanded() || LevelOf(&item) < level) return;
            if (data != 0 && TreeItemData(item) != data) return;
            CollapseWithDescendants(item);
        });
    });
}

void ShowValueStatistics(const TOMEValue* value, QLabel& panel) {
    if (value == nullptr) {
        panel.clear();
        return;
    }
    const ValueStats stats = value->MinMaxMean();
    const ValuePrecType precision = value->Precision();
    panel.setText(QStringLiteral("Min: %1, Max: %2, Avg: %3")
                      .arg(QString::fromStdString(FormatElement(precision, stats.min)),
                           QString::fromStdString(FormatElement(precision, stats.max)),
                           QString::fromStdString(FormatElement(precision, stats.mean))));
}

}  // namespace dorirav
