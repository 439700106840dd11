/*
 * Implements the class-side project items (classes, models, data templates and symbols) and the
 * helpers that build their display text. Each destructor first undoes the references that other
 * items in the current project data hold to it, and then calls LeaveMainList. A class deletes its
 * domain objects, models and templates and clears the class of its symbols. A model detaches from
 * its class and leaves its objects without a model. A template clears the symbols, instances and
 * save entries that point at it. When no project data is current, this cross-list cleanup is
 * skipped, and IndexOf gives -1.
 */
#include "model/items_class.h"

#include <algorithm>
#include <atomic>

#include "model/items_object.h"
#include "model/items_run.h"
#include "model/project_data.h"

namespace dorirav {

namespace {

// True only when a context exists and it reports ShowIDs; with no context, names are shown without
// their ids.
bool ShowCodes() {
    ProjectContext* context = CurrentContext();
    return context != nullptr && context->ShowIDs();
}

// Destroys the items of a sub-list, last first.
template <class List>
void DestroyAll(List& list) {
    // Takes items from the end until Last gives null, extracting each one before deleting it so
    // the list never holds a pointer to a destroyed item.
    while (auto* item = list.Last()) {
        list.Extract(item);
        delete item;
    }
}

}  // namespace

// --- Class ------------------------------------------------------------------

TOMEClass::TOMEClass() {
    // Each kind has its own load error code: class 1, template 2, model 3, symbol 4.
    LoadErrorCode = 1;
    KindCode = kind::Class;
}

TOMEClass::~TOMEClass() {
    if (TOMEProjectData* data = CurrentProjectData()) {
        // Deleting one object can take its children with it, so the index is
        // pulled back to the end of the list after every step.
        TOMEMainDObjectList& objects = data->DObjects;
        // Example: with 5 objects, i starts at 4; if deleting object 4 also removes two of its
        // children so Count becomes 2, the next i is min(3, 1) = 1, which stays in range.
        for (int i = objects.Count() - 1; i >= 0; i = std::min(i - 1, objects.Count() - 1)) {
            TOMEDObject* object = objects.ItemAt(i);
            if (object->Class != this) continue;
            // With a context, the object is deleted through the context's DeleteObject; without
            // one, plain delete is used.
            if (ProjectContext* context = CurrentContext())
                context->DeleteObject(object);
            else
                delete object;
        }
    }
    Icon.clear();
    DestroyAll(Models);
    DestroyAll(DataTemplates);
    if (TOMEProjectData* data = CurrentProjectData()) {
        // Symbols outlive their class; only their Class pointer is cleared, assigned directly
        // rather than through SetClass.
        for (TOMESymbol* symbol : data->Symbols)
            if (symbol->Class == this) symbol->Class = nullptr;
    }
    LeaveMainList();
}

int TOMEClass::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    // The position in the project's class list, or -1 when no project data is current.
    return data == nullptr ? -1 : data->Classes.PositionOf(this);
}

void TOMEClass::SetDescription(const std::string& value) { SetField(Description, value); }
void TOMEClass::SetIcon(const std::string& bitmapFile) { SetField(Icon, bitmapFile); }
void TOMEClass::SetName(const std::string& value) { SetField(Name, value); }

std::string TOMEClass::ClassName() const {
    // Example: Name "Tank" and ClassID 12 give "Tank (12)" when codes are shown, and "Tank"
    // otherwise.
    return ShowCodes() ? Name + " (" + std::to_string(ClassID) + ")" : Name;
}

// --- Parse symbols ------------------------------------------------------------

TOMEParseSymbol* TOMEParseSymbolList::ItemAt(int index) const {
    // Out-of-range indexes give null rather than failing: with Count 3, ItemAt(3) and ItemAt(-1)
    // both return nullptr. The list keeps ownership of the entry.
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

void TModelCompileState::Clear() {
    ErrorLines.clear();
    ErrorColumns.clear();
    ErrorTexts.clear();
}

// --- Model ------------------------------------------------------------------

const char* const DefaultModelFormula =
    "function Initialisation()\r\n{\r\n  // put your initialising routines here\r\n\r\n  return 0;\r\n}\r\n\r\n"
    "function Main()\r\n{\r\n  // put your main program here\r\n\r\n  return 0;\r\n}\r\n\r\n"
    "function Finalisation()\r\n{\r\n  // put your finalising routines here\r\n\r\n  return 0;\r\n}";

// A new model has the default three-function formula and no compiled code, yet it still takes a
// fresh revision so that no two models share one.
TOMEModel::TOMEModel() : Formula(DefaultModelFormula) {
    LoadErrorCode = 3;
    KindCode = kind::Model;
    NewCompiledRevision();
}

void TOMEModel::NewCompiledRevision() {
    // One counter for all models: a model made where a deleted one lay never
    // takes up the deleted one's revision.
    static std::atomic<std::uint64_t> lastRevision{0};
    // fetch_add returns the old value, so +1 makes the first revision 1 and never hands out 0, the
    // field's initial value. Example: counter at 7 gives revision 8 and leaves the counter at 8.
    // Relaxed ordering is enough because only uniqueness matters.
    compiledRevision_ = lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

TOMEModel::~TOMEModel() {
    CompileState.Clear();
    // Detaches from the owning class's model list before the symbols and the objects' links are
    // dropped.
    if (Class != nullptr) Class->Models.Extract(this);
    DestroyAll(Symbols);
    ParseSymbols.Clear();
    if (TOMEProjectData* data = CurrentProjectData()) {
        // Objects that run this model are kept but left without one; this goes through SetModel so
        // it passes through SetField.
        for (TOMEDObject* object : data->DObjects)
            if (object->Model == this) object->SetModel(nullptr);
    }
    LeaveMainList();
}

int TOMEModel::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->Models.PositionOf(this);
}

// Setting the compiled form gives it a new revision even when it stays the
// same: the compiler also rebuilds the slot list the code goes with.
void TOMEModel::SetCompiledCode(const std::string& value) {
    NewCompiledRevision();
    SetField(CompiledCode, value);
}
void TOMEModel::SetDescription(const std::string& value) { SetField(Description, value); }
// The three entry points count as part of the compiled form, so each entry setter bumps the
// revision just as SetCompiledCode does.
void TOMEModel::SetFinalisationEntry(std::int32_t value) {
    NewCompiledRevision();
    SetField(FinalisationEntry, value);
}
void TOMEModel::SetInitialisationEntry(std::int32_t value) {
    NewCompiledRevision();
    SetField(InitialisationEntry, value);
}
void TOMEModel::SetMainEntry(std::int32_t value) {
    NewCompiledRevision();
    SetField(MainEntry, value);
}
void TOMEModel::SetName(const std::string& value) { SetField(Name, value); }
void TOMEModel::SetOptimisation(bool value) { SetField(Optimisation, value); }
void TOMEModel::SetClass(TOMEClass* value) { SetField(Class, value); }

void TOMEModel::SetFormula(const std::string& value) {
    // An equal formula returns early, with no new revision, no change notice and the compiled code
    // kept.
    if (Formula == value) return;
    Formula = value;
    // Old compiled code no longer matches the formula, so IsCompiled turns false until the next
    // compile.
    CompiledCode.clear();
    NewCompiledRevision();
    NotifyChange(change::Changed);
}

// --- Data template --------------------------------------------------------------

std::string DataTypeName(int dataType) {
    switch (dataType) {
        case datatype::Input: return "Input";
        case datatype::Output: return "Output";
        case datatype::InputOutput: return "Input/Output";
        case datatype::Local: return "Local";
        default: return {};
    }
}

std::string UnitText(int units) {
    static const char* const kUnits[] = {"Undefined", "mm", "m",  "km", "mg", "g",
                                         "kg",        "tons", "mL", "L",  "kL", "ML"};
    // Bounds check on the table: units 11 gives "ML", while 12 or -1 give an empty string.
    if (units < 0 || units >= static_cast<int>(std::size(kUnits))) return {};
    return kUnits[units];
}

TOMEDataTemp::TOMEDataTemp() {
    LoadErrorCode = 2;
    KindCode = kind::DataTemp;
}

TOMEDataTemp::~TOMEDataTemp() {
    if (TOMEProjectData* data = CurrentProjectData()) {
        for (TOMESymbol* symbol : data->Symbols)
            if (symbol->DataTemplate == this) symbol->SetDataTemplate(nullptr);
        // The manager deletes the instances of a template before the
        // template; any left behind must not keep a dangling reference.
        for (TOMEDataInst* instance : data->DataInsts)
            if (instance->DataTemplate == this) instance->DataTemplate = nullptr;
        // An entry that saves this template saves nothing any more.
        TOMEMainSaveValueList& entries = data->SaveValues;
        // Walks from the end so that deleting an entry, which may shrink the list, leaves the
        // indexes still to visit unchanged.
        for (int i = entries.Count() - 1; i >= 0; --i) {
            TOMESaveValue* entry = entries.ItemAt(i);
            if (entry->DataTemp != this) continue;
            // An entry of type SVT_DATATEMP is deleted outright. Entries of other types survive
            // with only their template pointer cleared.
            if (entry->SaveType == SVT_DATATEMP)
                delete entry;
            else
                entry->DataTemp = nullptr;
        }
    }
    // Detaches from the owning class's template list last, after all project-wide references are
    // gone.
    if (Class != nullptr) Class->DataTemplates.Extract(this);
    LeaveMainList();
}

int TOMEDataTemp::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->DataTemps.PositionOf(this);
}

void TOMEDataTemp::SetDataType(std::uint8_t value) { SetField(DataType, value); }
void TOMEDataTemp::SetDefaultHeight(std::int32_t value) { SetField(DefaultHeight, value); }
void TOMEDataTemp::SetPrecision(std::uint8_t value) { SetField(Precision, value); }
void TOMEDataTemp::SetDefaultValueType(std::int32_t value) { SetField(DefaultValueType, value); }
void TOMEDataTemp::SetDefaultWidth(std::int32_t value) { SetField(DefaultWidth, value); }
void TOMEDataTemp::SetDescription(const std::string& value) { SetField(Description, value); }
void TOMEDataTemp::SetDisplayName(const std::string& value) { SetField(DisplayName, value); }
void TOMEDataTemp::SetClass(TOMEClass* value) { SetField(Class, value); }
void TOMEDataTemp::SetUnits(std::int32_t value) { SetField(Units, value); }

void TOMEDataTemp::SetName(const std::string& value) {
    if (Name == value) return;
    // Example: with DisplayName empty, SetName("Flow") sets both fields to "Flow"; a later
    // SetName("Rate") leaves DisplayName as "Flow".
    Name = value;
    if (DisplayName.empty()) DisplayName = value;
    NotifyChange(change::Changed);
}

bool TOMEDataTemp::AcceptsInput() const {
    // InputOutput counts as both input and output, so both predicates are true for it.
    return DataType == datatype::Input || DataType == datatype::InputOutput;
}

bool TOMEDataTemp::ProducesOutput() const {
    return DataType == datatype::Output || DataType == datatype::InputOutput;
}

TOMEDataInst* TOMEDataTemp::CreateDataInst() const {
    auto* instance = new TOMEDataInst();
    // The method is const but the instance stores a non-const pointer. The instance is added to no
    // list, so the caller owns it.
    instance->DataTemplate = const_cast<TOMEDataTemp*>(this);
    return instance;
}

TOMEDataTemp* TOMEDataTemp::CloneTemplate() const {
    // Copies the properties and the class pointer, but the clone is not added to the class's
    // DataTemplates nor to any project list.
    auto* clone = new TOMEDataTemp();
    clone->Class = Class;
    clone->Name = Name;
    clone->DisplayName = DisplayName;
    clone->DataType = DataType;
    clone->Units = Units;
    clone->DefaultWidth = DefaultWidth;
    clone->DefaultHeight = DefaultHeight;
    clone->Precision = Precision;
    clone->DefaultValueType = DefaultValueType;
    clone->Description = Description;
    return clone;
}

std::uint32_t TOMEDataTemp::TemplateColour() const {
    const char* key = nullptr;
    int fallback = 0;
    // Templates of the predefined global class use the "Global data" colour whatever their
    // DataType.
    if (Class != nullptr && Class->ClassID == GlobalClassID) {
        key = "Global data";
        fallback = 16744576;
    } else {
        switch (DataType) {
            case datatype::Input: key = "Input data"; fallback = 16711680; break;
            case datatype::Output: key = "Output data"; fallback = 255; break;
            case datatype::InputOutput: key = "Input/Output data"; fallback = 16711935; break;
            case datatype::Local: key = "Local data"; fallback = 8388736; break;
            // An unknown DataType returns 0 without reading any setting.
            default: return 0;
        }
    }
    ProjectContext* context = CurrentContext();
    // With no context the fallback is used. The setting is read as an int and reinterpreted as an
    // unsigned colour value.
    const int colour = context == nullptr ? fallback : context->ReadSettingInteger("Colours", key, fallback);
    return static_cast<std::uint32_t>(colour);
}

std::string TOMEDataTemp::DataTypeName() const { return dorirav::DataTypeName(DataType); }
std::string TOMEDataTemp::UnitText() const { return dorirav::UnitText(Units); }

std::string TOMEDataTemp::TemplateText() const {
    std::string text = DisplayName + " - " + DataTypeName();
    // Units 0 ("Undefined") adds no suffix. Example: DisplayName "Depth", Input, Units 2 gives
    // "Depth - Input (m)".
    if (Units > 0) text += " (" + UnitText() + ")";
    return text;
}

// --- Symbol -----------------------------------------------------------------

TOMESymbol::TOMESymbol() {
    LoadErrorCode = 4;
    KindCode = kind::Symbol;
}

TOMESymbol::~TOMESymbol() {
    // Detaches from its model's symbol list before leaving the main list.
    if (Model != nullptr) Model->Symbols.Extract(this);
    LeaveMainList();
}

int TOMESymbol::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->Symbols.PositionOf(this);
}

void TOMESymbol::SetDataTemplate(TOMEDataTemp* value) { SetField(DataTemplate, value); }
void TOMESymbol::SetName(const std::string& value) { SetField(Name, value); }
void TOMESymbol::SetClass(TOMEClass* value) { SetField(Class, value); }
void TOMESymbol::SetModel(TOMEModel* value) { SetField(Model, value); }
void TOMESymbol::SetStatus(std::int32_t value) { SetField(Status, value); }

}  // namespace dorirav
