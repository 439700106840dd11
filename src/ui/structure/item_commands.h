#pragma once
// The add, edit, delete and clone commands on project items. Every view that
// offers them calls these functions, so the refusals of predefined items,
// the confirmations and the dialogs are the same everywhere. Each command
// changes nothing until the person confirms, and every add, edit, clone and
// delete is refused while a run is in progress; refusals and questions go
// through the frame's host services, dialogs are parented to the frame.

#include <functional>
#include <optional>
#include <string>

namespace dorirav {

class TfrmKARUMDIParent;
class TOMEClass;
class TOMEModel;
class TOMEDataTemp;
class TOMEDObject;
class TOMEDataLink;
class TOMEParseRes;
class TOMEParseLib;

// --- Classes --------------------------------------------------------------------
// A new class through the class dialog; null when cancelled.
TOMEClass* AddClass(TfrmKARUMDIParent& frame);
void EditClass(TfrmKARUMDIParent& frame, TOMEClass& item);
void DeleteClass(TfrmKARUMDIParent& frame, TOMEClass& item);

// --- Models ---------------------------------------------------------------------
// A new model of `owner` through the model dialog, its formula then opened;
// null when refused or cancelled.
TOMEModel* AddModel(TfrmKARUMDIParent& frame, TOMEClass& owner);
// "Copy of " + name in the same class, its formula then opened; null when
// refused.
TOMEModel* CloneModel(TfrmKARUMDIParent& frame, TOMEModel& model);
void EditModel(TfrmKARUMDIParent& frame, TOMEModel& model);
void DeleteModel(TfrmKARUMDIParent& frame, TOMEModel& model);

// --- Data templates -------------------------------------------------------------
// A new template of `owner`; null when refused or cancelled.
TOMEDataTemp* AddDataTemplate(TfrmKARUMDIParent& frame, TOMEClass& owner);
void EditDataTemplate(TfrmKARUMDIParent& frame, TOMEDataTemp& dataTemplate);
void DeleteDataTemplate(TfrmKARUMDIParent& frame, TOMEDataTemp& dataTemplate);

// --- Objects --------------------------------------------------------------------
// A new object, the dialog preset with `objectClass` (may be null) and
// `parent`; null when cancelled.
TOMEDObject* AddObject(TfrmKARUMDIParent& frame, TOMEClass* objectClass, TOMEDObject* parent);
void EditObject(TfrmKARUMDIParent& frame, TOMEDObject& object);
void DeleteObject(TfrmKARUMDIParent& frame, TOMEDObject& object);
// Copies `object` with its children, values and the links inside the copied
// branch into `newParent`, under a name not yet used there. Returns the copy.
TOMEDObject* CloneObject(TfrmKARUMDIParent& frame, TOMEDObject& object, TOMEDObject& newParent);

// --- Links, saved values and runs -----------------------------------------------
void DeleteDataLink(TfrmKARUMDIParent& frame, TOMEDataLink& link);
void DeleteSavedData(TfrmKARUMDIParent& frame, TOMEParseRes& savedValue);
void DeleteRun(TfrmKARUMDIParent& frame, TOMEParseLib& run);

// What the run properties dialog is shown with and gives back.
struct RunProperties {
    std::string name;
    std::string time;         // "Time: " + the run's time
    std::string date;         // "Date: " + the run's date
    std::string description;
};
// Shows the run properties dialog preset with the fields; the edited fields
// on OK, no value on Cancel.
using RunPropertiesEditor = std::function<std::optional<RunProperties>(const RunProperties&)>;
// Edits the run's name and description through `editor`.
void EditRunProperties(TfrmKARUMDIParent& frame, TOMEParseLib& run, const RunPropertiesEditor& editor);

// --- Project --------------------------------------------------------------------
// The read-only summary of the open project's item counts.
void ShowProjectProperties(TfrmKARUMDIParent& frame);

}  // namespace dorirav
