#pragma once
// A main window over a new project with the object and system views
// registered, and a class "Cell" with an input "In" and an output "Out" to
// build small systems from.

#include <QGraphicsItem>

#include "item_commands_fixture.h"
#include "object_views_fixture.h"
#include "ui/system/system_diagram.h"
#include "ui/system/system_view.h"
#include "ui/system/system_views.h"

namespace dorirav::testing {

struct SystemProject : ObjectViewsProject {
    SystemProject() {
        RegisterSystemViews(window);
        cell = AddClass("Cell");
        AddTemplate(cell, "In", datatype::Input);
        AddTemplate(cell, "Out", datatype::Output);
    }

    TOMEDObject* Cell(const std::string& name, TOMEDObject* parent = nullptr) { return AddObject(cell, name, parent); }

    // Links `from`'s output to `to`'s input; null when refused.
    TOMEDataLink* Connect(TOMEDObject* from, TOMEDObject* to, int percentage = 100) {
        auto link = std::make_unique<TOMEDataLink>();
        link->SetSource(DataOf(from, "Out"));
        link->SetDestination(DataOf(to, "In"));
        link->SetPercentage(percentage);
        if (Manager().AddDataLink(link.get()) != linkcheck::Valid) return nullptr;
        return link.release();
    }

    TfrmSystemView* OpenSystem(TOMEDObject* parent = nullptr) {
        return qobject_cast<TfrmSystemView*>(
            window.OpenView(view_kind::System, parent != nullptr ? parent : Manager().GetGlobalObject()));
    }

    TOMEClass* cell;
};

inline TObjectBox* BoxOf(TfrmSystemView& view, const TOMEDObject* object) {
    return view.Diagram().BoxOf(object->ObjectID);
}

}  // namespace dorirav::testing
