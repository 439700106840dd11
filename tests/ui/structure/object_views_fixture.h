#pragma once
// A main window with an open project in a folder of its own, the object
// views registered, and helpers that build small projects and read trees.

#include <QTreeWidget>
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

// One line per node in depth-first order: indentation by depth, the text and
// the text colour.
inline QStringList TreeLines(QTreeWidget& tree) {
    QStringList lines;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0) + QStringLiteral("  [") +
                     (*it)->foreground(0).color().name() + QLatin1Char(']');
    }
    return lines;
}

// The first node whose text starts with `text`, below `under` when given.
inline QTreeWidgetItem* NodeStartingWith(QTreeWidget& tree, const QString& text, QTreeWidgetItem* under = nullptr) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        bool inside = under == nullptr;
        for (const QTreeWidgetItem* up = (*it)->parent(); !inside && up != nullptr; up = up->parent())
            inside = up == under;
        if (inside && (*it)->text(0).startsWith(text)) return *it;
    }
    return nullptr;
}

}  // namespace dorirav::testing
