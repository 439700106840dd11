/*
 * Implements the project item commands that the views share. Most commands first ask
 * RefusedDuringRun and return at once when refused. Changes to predefined classes, and to the
 * models and templates of those classes, are refused with an error message, as are edits and
 * deletes of the global object. Items made through a dialog are built in a unique_ptr and handed
 * to the manager only after the dialog is accepted, so a cancel leaves nothing behind.
 * BranchCloner copies an object branch in two passes: first a snapshot of the objects and their
 * incoming links, then a recursive copy of the objects, values and links.
 */
#include "ui/structure/item_commands.h"

#include <memory>
#include <vector>

#include "model/items.h"
#include "model/value.h"
#include "ui/frame/main_window.h"
#include "ui/frame/run_guard.h"
#include "ui/structure/class_properties_dialog.h"
#include "ui/structure/data_template_properties_dialog.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/make_identifier.h"
#include "ui/structure/model_properties_dialog.h"
#include "ui/structure/object_properties_dialog.h"
#include "ui/structure/object_views.h"
#include "ui/structure/project_properties.h"

namespace dorirav {

namespace {

// Every refusal is shown as an error message and changes nothing.
void Refuse(TfrmKARUMDIParent& frame, const std::string& text) {
    frame.Host().ShowMessage(MessageKind::Error, text);
}

// "Are you sure you want to delete the "<what>" <noun>?" + `tail`, Yes/No.
bool ConfirmDelete(TfrmKARUMDIParent& frame, const std::string& what, const std::string& noun,
                   const std::string& tail = {}) {
    // With what "Pump", noun "object" and the child-objects tail, this reads: Are you sure you
    // want to delete the "Pump" object?  All child objects will be deleted too. Only a Yes answer
    // returns true.
    const std::string question =
        "Are you sure you want to delete the \"" + what + "\" " + noun + "?" + tail;
    return frame.Host().ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

// Null-safe form for items whose Class may be missing; an item without a class counts as not
// predefined.
bool IsPredefined(const TOMEClass* someClass) { return someClass != nullptr && someClass->IsPredefined(); }

// Copies an object with its branch: values, children, and the links whose
// both ends lie inside the branch.
class BranchCloner {
public:
    explicit BranchCloner(TOMEManager& manager) : manager_(manager) {}

    TOMEDObject* Clone(TOMEDObject& source, TOMEDObject& parent, const std::string& name) {
        // The branch is read in full before anything is copied: a copy placed
        // inside its own source branch must not be copied again.
        return Copy(Snapshot(source), parent, name);
    }

private:
    // Pointers to one object, its incoming links and its children, captured before any copy
    // exists.
    struct BranchNode {
        TOMEDObject* object;
        std::vector<TOMEDataLink*> incoming;
        std::vector<BranchNode> children;
    };

    // Recurses depth first. The link and child lists are copied into vectors, so objects and links
    // added while copying are never visited.
    static BranchNode Snapshot(TOMEDObject& object) {
        BranchNode node{&object, {object.IncomingLinks.begin(), object.IncomingLinks.end()}, {}};
        for (TOMEDObject* child : object.Children) node.children.push_back(Snapshot(*child));
        return node;
    }

    // Only the top copy gets the new name; each child is copied under its own name. The copy is
    // added to the manager before it is parented and given values.
    TOMEDObject* Copy(const BranchNode& node, TOMEDObject& parent, const std::string& name) {
        const TOMEDObject& source = *node.object;
        auto* copy = new TOMEDObject;
        copy->SetDiagramLayout(source.DiagramLayout);
        copy->SetDescription(source.Description);
        copy->SetModel(source.Model);
        copy->SetName(name);
        copy->SetClass(source.Class);
        manager_.AddDObject(copy);
        copy->SetParent(&parent);
        CopyValues(source, *copy);

        // childCopies[i] is the copy of node.children[i], and copyOf relies on that index match to
        // map a source object to its copy.
        std::vector<TOMEDObject*> childCopies;
        for (const BranchNode& child : node.children)
            childCopies.push_back(Copy(child, *copy, child.object->Name));
        // Maps only this node and its direct children. Any other object, whether deeper in the
        // branch or outside it, gives null, and its link is skipped here.
        const auto copyOf = [&](const TOMEDObject* object) -> TOMEDObject* {
            if (object == &source) return copy;
            for (std::size_t i = 0; i < node.children.size(); ++i)
                if (node.children[i].object == object) return childCopies[i];
            return nullptr;
        };
        // Links into the children, from the source or from another child.
        for (std::size_t i = 0; i < node.children.size(); ++i)
            for (const TOMEDataLink* link : node.children[i].incoming)
                if (TOMEDObject* from = copyOf(link->SourceObject())) CopyLink(*link, *from, *childCopies[i]);
        // Links into the source from one of its children.
        for (const TOMEDataLink* link : node.incoming) {
            // A link from the source to itself is left out here: for a nested node, the parent's
            // loop over its children's incoming links has already copied it.
            TOMEDObject* from = copyOf(link->SourceObject());
            if (from != nullptr && from != copy) CopyLink(*link, *from, *copy);
        }
        return copy;
    }

    // Values are matched by data template. Each instance of the source assigns its value to the
    // copy's instance of the same template. It is skipped when the copy has no such instance or
    // either value is null.
    void CopyValues(const TOMEDObject& source, TOMEDObject& copy) {
        for (TOMEDataInst* instance : source.DataInstances) {
            TOMEDataInst* target = manager_.FindDataInst(&copy, instance->DataTemplate);
            if (target != nullptr && target->Value != nullptr && instance->Value != nullptr)
                target->Value->Assign(*instance->Value);
        }
    }

    // The same link between the instances of the same templates of `from`
    // and `to`; skipped when either instance is missing.
    void CopyLink(const TOMEDataLink& link, TOMEDObject& from, TOMEDObject& to) {
        if (link.Source == nullptr || link.Destination == nullptr) return;
        TOMEDataInst* source = manager_.FindDataInst(&from, link.Source->DataTemplate);
        TOMEDataInst* destination = manager_.FindDataInst(&to, link.Destination->DataTemplate);
        if (source == nullptr || destination == nullptr) return;
        // The new link stays owned by the unique_ptr until AddDataLink returns Valid; for any
        // other result it is deleted on return.
        auto copy = std::make_unique<TOMEDataLink>();
        copy->SetSource(source);
        copy->SetDestination(destination);
        copy->SetComment(link.Comment);
        copy->SetPercentage(link.Percentage);
        if (manager_.AddDataLink(copy.get()) == linkcheck::Valid) copy.release();
    }

    TOMEManager& manager_;
};

}  // namespace

// --- Classes --------------------------------------------------------------------

TOMEClass* AddClass(TfrmKARUMDIParent& frame) {
    if (RefusedDuringRun(frame)) return nullptr;
    TOMEManager& manager = frame.Manager();
    TfrmClassPropertiesDlg dialog(manager, &frame);
    // Preset with a default name, an empty description, the default icon resource and no existing
    // class.
    dialog.Preset("New class", std::string(), manager.LoadResourceBitmap("DEFAULTICON"), nullptr);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    auto created = std::make_unique<TOMEClass>();
    created->SetName(dialog.Name());
    created->SetDescription(dialog.Description());
    created->SetIcon(dialog.Icon());
    // Ownership passes to the manager only here; a cancelled dialog lets the unique_ptr delete the
    // class, which was never added.
    manager.AddClass(created.get());
    return created.release();
}

void EditClass(TfrmKARUMDIParent& frame, TOMEClass& item) {
    if (RefusedDuringRun(frame)) return;
    // Refused before the dialog is shown, so a predefined class is never opened for editing.
    if (item.IsPredefined()) return Refuse(frame, "This class is managed by VOZE - you cannot edit it!");
    TfrmClassPropertiesDlg dialog(frame.Manager(), &frame);
    dialog.Preset(item.Name, item.Description, item.Icon, &item);
    if (dialog.exec() != QDialog::Accepted) return;
    item.SetName(dialog.Name());
    item.SetDescription(dialog.Description());
    // An empty icon from the dialog keeps the class's current icon.
    if (!dialog.Icon().empty()) item.SetIcon(dialog.Icon());
}

void DeleteClass(TfrmKARUMDIParent& frame, TOMEClass& item) {
    if (RefusedDuringRun(frame)) return;
    if (item.IsPredefined()) return Refuse(frame, "This class is required by VOZE - you cannot delete it!");
    if (ConfirmDelete(frame, item.ClassName(), "class")) frame.Manager().DeleteClass(&item);
}

// --- Models ---------------------------------------------------------------------

TOMEModel* AddModel(TfrmKARUMDIParent& frame, TOMEClass& owner) {
    if (RefusedDuringRun(frame)) return nullptr;
    if (owner.IsPredefined()) {
        Refuse(frame, "This class is managed by VOZE - you cannot add a model to it!");
        return nullptr;
    }
    // The model is built and given its class before the dialog, because the dialog is preset with
    // it. On cancel it is deleted and never reaches the manager.
    auto model = std::make_unique<TOMEModel>();
    model->SetName("New model");
    model->SetClass(&owner);
    TfrmModelPropertiesDlg dialog(frame.Manager(), &frame);
    dialog.Preset(model->Name, std::string(), *model);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    model->SetName(dialog.Name());
    model->SetDescription(dialog.Description());
    frame.Manager().AddModel(model.get());
    TOMEModel* added = model.release();
    // Opened only after AddModel, so the formula view is given a model the manager already holds.
    OpenModelFormula(frame, *added);
    return added;
}

TOMEModel* CloneModel(TfrmKARUMDIParent& frame, TOMEModel& model) {
    if (RefusedDuringRun(frame)) return nullptr;
    // The refusal depends on the model's class; a model without a class is never refused.
    if (IsPredefined(model.Class)) {
        Refuse(frame, "This model is managed by VOZE - you cannot clone it!");
        return nullptr;
    }
    // There is no dialog or confirmation. The copy takes the description, formula, optimisation
    // and class, and its name becomes "Copy of " plus the source name, e.g. "Copy of Growth".
    auto copy = std::make_unique<TOMEModel>();
    copy->SetName("Copy of " + model.Name);
    copy->SetDescription(model.Description);
    copy->SetFormula(model.Formula);
    copy->SetOptimisation(model.Optimisation);
    copy->SetClass(model.Class);
    frame.Manager().AddModel(copy.get());
    TOMEModel* added = copy.release();
    OpenModelFormula(frame, *added);
    return added;
}

void EditModel(TfrmKARUMDIParent& frame, TOMEModel& model) {
    if (RefusedDuringRun(frame)) return;
    if (IsPredefined(model.Class)) return Refuse(frame, "This model is managed by VOZE - you cannot edit it!");
    TfrmModelPropertiesDlg dialog(frame.Manager(), &frame);
    dialog.Preset(model.Name, model.Description, model);
    if (dialog.exec() != QDialog::Accepted) return;
    model.SetName(dialog.Name());
    model.SetDescription(dialog.Description());
}

void DeleteModel(TfrmKARUMDIParent& frame, TOMEModel& model) {
    if (RefusedDuringRun(frame)) return;
    if (IsPredefined(model.Class)) return Refuse(frame, "This model is required by VOZE - you cannot delete it!");
    if (ConfirmDelete(frame, model.Name, "model")) frame.Manager().DeleteModel(&model);
}

// --- Data templates -------------------------------------------------------------

TOMEDataTemp* AddDataTemplate(TfrmKARUMDIParent& frame, TOMEClass& owner) {
    if (RefusedDuringRun(frame)) return nullptr;
    if (owner.IsPredefined()) {
        Refuse(frame, "This class is managed by VOZE - you cannot add data templates!");
        return nullptr;
    }
    // Placeholder values for the dialog to show: a scalar local template with default width and
    // height of 1.
    auto dataTemplate = std::make_unique<TOMEDataTemp>();
    dataTemplate->SetClass(&owner);
    dataTemplate->SetName("Newdatatemplate");
    dataTemplate->SetDisplayName("Newdatatemplate");
    dataTemplate->SetDataType(datatype::Local);
    dataTemplate->SetUnits(0);
    dataTemplate->SetDefaultWidth(1);
    dataTemplate->SetDefaultHeight(1);
    dataTemplate->SetDefaultValueType(VF_SCALAR);
    dataTemplate->SetDescription("A new data template.  Please replace with a more detailed description.");
    TfrmDataTemplatePropertiesDlg dialog(frame.Manager(), &frame);
    dialog.Preset(*dataTemplate);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    dialog.WriteTo(*dataTemplate);
    // Set after WriteTo, so it overrides whatever name the dialog wrote; a symbol "flow rate"
    // becomes "flow_rate".
    dataTemplate->SetName(MakeIdentifier(dialog.Symbol()));
    frame.Manager().AddDataTemp(dataTemplate.get());
    // The default view is set only after the template has been added to the manager.
    frame.Manager().SetDefaultView(*dataTemplate, dialog.DefaultView());
    return dataTemplate.release();
}

void EditDataTemplate(TfrmKARUMDIParent& frame, TOMEDataTemp& dataTemplate) {
    if (RefusedDuringRun(frame)) return;
    if (IsPredefined(dataTemplate.Class))
        return Refuse(frame, "This data template is managed by VOZE - you cannot edit it!");
    TfrmDataTemplatePropertiesDlg dialog(frame.Manager(), &frame);
    dialog.Preset(dataTemplate);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.WriteTo(dataTemplate);
    dataTemplate.SetName(dialog.Symbol());
    frame.Manager().SetDefaultView(dataTemplate, dialog.DefaultView());
}

void DeleteDataTemplate(TfrmKARUMDIParent& frame, TOMEDataTemp& dataTemplate) {
    if (RefusedDuringRun(frame)) return;
    if (IsPredefined(dataTemplate.Class))
        return Refuse(frame, "This data template is managed by VOZE - you cannot delete it!");
    if (ConfirmDelete(frame, dataTemplate.TemplateText(), "data template"))
        frame.Manager().DeleteDataTemp(&dataTemplate);
}

// --- Objects --------------------------------------------------------------------

namespace {

// Lets the object dialog create a class through AddClass, with its run refusal, and open an
// object's data view. Both capture the frame by reference, and the frame outlives the modal
// dialog.
TfrmObjectPropertiesDlg::Actions ObjectDialogActions(TfrmKARUMDIParent& frame) {
    return {[&frame] { return AddClass(frame); },
            [&frame](TOMEDObject& object) { OpenObjectDataView(frame, object); }};
}

}  // namespace

TOMEDObject* AddObject(TfrmKARUMDIParent& frame, TOMEClass* objectClass, TOMEDObject* parent) {
    if (RefusedDuringRun(frame)) return nullptr;
    TOMEManager& manager = frame.Manager();
    TfrmObjectPropertiesDlg dialog(manager, ObjectDialogActions(frame), &frame);
    dialog.PresetNew("New Object", objectClass, parent);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    auto object = std::make_unique<TOMEDObject>();
    object->SetName(dialog.Name());
    object->SetClass(dialog.ChosenClass());
    object->SetDescription(dialog.Description());
    object->SetModel(dialog.ChosenModel());
    manager.AddDObject(object.get());
    TOMEDObject* added = object.release();
    // The parent comes from the dialog, not from the parent argument, and is set only after the
    // object has been added to the manager and released.
    added->SetParent(dialog.ChosenParent());
    return added;
}

void EditObject(TfrmKARUMDIParent& frame, TOMEDObject& object) {
    if (RefusedDuringRun(frame)) return;
    // The global object is recognised by its class; other objects of predefined classes are not
    // refused here.
    if (IsGlobalClass(object.Class))
        return Refuse(frame, "The global object is managed by VOZE - you cannot edit it!");
    TfrmObjectPropertiesDlg dialog(frame.Manager(), ObjectDialogActions(frame), &frame);
    dialog.PresetEdit(object);
    if (dialog.exec() != QDialog::Accepted) return;
    object.SetName(dialog.Name());
    object.SetClass(dialog.ChosenClass());
    object.SetModel(dialog.ChosenModel());
    // SetParent is called only when the chosen parent differs from the current one.
    if (object.Parent != dialog.ChosenParent()) object.SetParent(dialog.ChosenParent());
    object.SetDescription(dialog.Description());
}

void DeleteObject(TfrmKARUMDIParent& frame, TOMEDObject& object) {
    if (RefusedDuringRun(frame)) return;
    if (IsGlobalClass(object.Class))
        return Refuse(frame, "The global object is required by VOZE - you cannot delete it!");
    if (ConfirmDelete(frame, object.ObjectName(), "object", "  All child objects will be deleted too."))
        frame.Manager().DeleteDObject(&object);
}

TOMEDObject* CloneObject(TfrmKARUMDIParent& frame, TOMEDObject& object, TOMEDObject& newParent) {
    if (RefusedDuringRun(frame)) return nullptr;
    TOMEManager& manager = frame.Manager();
    std::string name = object.Name;
    // Appends the count plus one, then checks again, until the count for the current name is zero.
    // For example, "Pump" with a count of 2 becomes "Pump3", which is then counted in turn.
    for (int count = manager.CountNamesWithPrefix(name, nullptr, &newParent); count > 0;
         count = manager.CountNamesWithPrefix(name, nullptr, &newParent))
        name += std::to_string(count + 1);
    // newParent may lie inside the cloned branch; the snapshot taken by Clone keeps the new copy
    // out of the walk.
    return BranchCloner(manager).Clone(object, newParent, name);
}

// --- Links, saved values and runs -----------------------------------------------

void DeleteDataLink(TfrmKARUMDIParent& frame, TOMEDataLink& link) {
    if (RefusedDuringRun(frame)) return;
    // Describes one end as "<instance text> of <object name>". A null instance gives an empty
    // text, and a null object gives an empty name.
    const auto end = [](const TOMEDataInst* instance) {
        if (instance == nullptr) return std::string();
        const std::string owner = instance->Object != nullptr ? instance->Object->ObjectName() : std::string();
        return instance->DataInstText() + " of " + owner;
    };
    const std::string question =
        "Are you sure you want to delete the link between " + end(link.Source) + " and " + end(link.Destination);
    if (frame.Host().ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) == MessageAnswer::Yes)
        frame.Manager().DeleteDataLink(&link);
}

void DeleteSavedData(TfrmKARUMDIParent& frame, TOMEParseRes& savedValue) {
    if (RefusedDuringRun(frame)) return;
    if (ConfirmDelete(frame, savedValue.MakeParseResName(), "run result"))
        frame.Manager().DeleteParseRes(&savedValue);
}

void DeleteRun(TfrmKARUMDIParent& frame, TOMEParseLib& run) {
    if (RefusedDuringRun(frame)) return;
    if (ConfirmDelete(frame, run.MakeParseLibName(), "run")) frame.Manager().DeleteParseLib(&run);
}

void EditRunProperties(TfrmKARUMDIParent&, TOMEParseLib& run, const RunPropertiesEditor& editor) {
    // Without an editor, nothing is shown or changed.
    if (!editor) return;
    const std::optional<RunProperties> edited =
        editor(RunProperties{run.Name, "Time: " + run.Time, "Date: " + run.Date, run.Description});
    if (!edited) return;
    run.SetName(edited->name);
    run.SetDescription(edited->description);
}

// --- Project --------------------------------------------------------------------

void ShowProjectProperties(TfrmKARUMDIParent& frame) {
    // Modal; the dialog's result is ignored and no run check is made.
    TfrmProjectProperties dialog(frame.Manager(), &frame);
    dialog.exec();
}

}  // namespace dorirav
