#pragma once
// Small helpers that views share: the sizes of docked toolbars, searching,
// expanding and collapsing trees by level, and the statistics of a value in
// a status panel.

#include <QModelIndex>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dorirav {

class TOMEValue;

// Docking bars: 1 along the left or right edge, 2 along the top or bottom.
namespace dock_kind {
inline constexpr int Side = 1;
inline constexpr int TopBottom = 2;
}  // namespace dock_kind

// The fixed size a toolbar of `size` takes on a bar of `dockKind`: a thin
// toolbar (under 28 pixels) becomes 27 thick and keeps its length; a thicker
// one takes the bar's standard size. No value for an unknown bar kind.
std::optional<QSize> ConstrainedToolbarSize(QSize size, int dockKind);
void ConstrainDockedToolbar(QWidget& toolbar, int dockKind);

// The item data that the tree helpers compare: column 0, Qt::UserRole.
std::intptr_t TreeItemData(const QTreeWidgetItem& item);
std::intptr_t TreeItemData(const QModelIndex& index);

// The first node after `after` (from the top when invalid), in depth-first
// order, whose text in column 0 contains `text` ignoring case. With
// `makeVisible` its ancestors are expanded and it is scrolled into view.
QModelIndex FindTreeIndex(QTreeView& tree, const QString& text, bool makeVisible,
                          const QModelIndex& after = {});
// The same for the items of a tree widget.
QTreeWidgetItem* FindTreeNode(QTreeWidget& tree, const QString& text, bool makeVisible,
                              QTreeWidgetItem* after = nullptr);
// Makes every node on `level` (0: top level) visible by expanding its
// ancestors; with a non-zero `parentData` only nodes whose parent carries it.
void ExpandTreeLevel(QTreeView& tree, int level, std::intptr_t parentData);
// Collapses every expanded node on `level` or deeper; with a non-zero `data`
// only the nodes that carry it.
void CollapseTreeLevel(QTreeView& tree, int level, std::intptr_t data);

// "Min: a, Max: b, Avg: c" in the value's precision; empty without a value.
void ShowValueStatistics(const TOMEValue* value, QLabel& panel);

}  // namespace dorirav
