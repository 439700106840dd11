#pragma once
// A main window with an open project in a folder of its own, the object
// views registered, and helpers that build small projects and read trees.

#include <QTreeView>
#include <QtTest>

#include "model/value.h"
#include "project_window.h"
#include "ui/frame/program_registry.h"
#include "ui/structure/object_views.h"

namespace dorirav::testing {

struct ObjectViewsProject : ProjectWindow {
    ObjectViewsProject() {
        OpenProgramKey()->clear();
        RegisterObjectViews(window);
        OpenNewProject();
    }
    TOMEDataTemp* AddTemplate(TOMEClass* owner, const std::string& name, std::uint8_t dataType,
                              ValuePrecType precision = VP_DOUBLE) {
        auto* item = new TOMEDataTemp();
        item->SetClass(owner);
        item->SetName(name);
        item->SetDataType(dataType);
        item->SetPrecision(precision);
        Manager().AddDataTemp(item);
        return item;
    }
    TOMEDObject* AddObject(TOMEClass* owner, const std::string& name, TOMEDObject* parent = nullptr) {
        auto* item = new TOMEDObject();
        item->SetClass(owner);
        item->SetName(name);
        Manager().AddDObject(item);
        item->SetParent(parent != nullptr ? parent : Manager().GetGlobalObject());
        return item;
    }
    static TOMEDataInst* DataOf(const TOMEDObject* object, const std::string& name) {
        for (TOMEDataInst* instance : object->DataInstances)
            if (instance->DataTemplate->Name == name) return instance;
        return nullptr;
    }
    // Links the two instances at 100%; the manager's check result.
    int Link(TOMEDataInst* source, TOMEDataInst* destination) {
        auto* link = new TOMEDataLink();
        link->SetSource(source);
        link->SetDestination(destination);
        link->SetPercentage(100);
        const int result = Manager().AddDataLink(link);
        if (result != 0) delete link;
        return result;
    }
};

// Every node of the tree's model in depth-first order, parents first.
inline QModelIndexList TreeNodes(const QTreeView& tree, const QModelIndex& parent = {}) {
    QModelIndexList nodes;
    const QAbstractItemModel& model = *tree.model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        nodes << node << TreeNodes(tree, node);
    }
    return nodes;
}

inline QString TextOf(const QModelIndex& node) { return node.data().toString(); }
inline QModelIndex ChildOf(const QModelIndex& node, int row) { return node.model()->index(row, 0, node); }

// One line per node in depth-first order: indentation by depth, the text and
// the text colour.
inline QStringList TreeLines(const QTreeView& tree) {
    QStringList lines;
    for (const QModelIndex& node : TreeNodes(tree)) {
        int depth = 0;
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + TextOf(node) + QStringLiteral("  [") +
                     node.data(Qt::ForegroundRole).value<QBrush>().color().name() + QLatin1Char(']');
    }
    return lines;
}

// The first node whose text starts with `text`, below `under` when given;
// invalid when there is none.
inline QModelIndex NodeStartingWith(const QTreeView& tree, const QString& text, const QModelIndex& under = {}) {
    for (const QModelIndex& node : TreeNodes(tree, under))
        if (TextOf(node).startsWith(text)) return node;
    return {};
}

}  // namespace dorirav::testing
