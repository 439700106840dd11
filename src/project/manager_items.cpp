// The project manager's item operations: adding and deleting with their
// cascades, look-ups and name checks.
#include <algorithm>

#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav {
// --- Adding -------------------------------------------------------------------

void TOMEManager::AddClass(TOMEClass* item) { fileAccess_.Classes.Add(item); }
void TOMEManager::AddDataInst(TOMEDataInst* item) { fileAccess_.DataInsts.Add(item); }
void TOMEManager::AddDObject(TOMEDObject* item) { fileAccess_.DObjects.Add(item); }
void TOMEManager::AddModel(TOMEModel* item) { fileAccess_.Models.Add(item); }
void TOMEManager::AddParseLib(TOMEParseLib* item) { fileAccess_.ParseLibs.Add(item); }
void TOMEManager::AddParseRes(TOMEParseRes* item) { fileAccess_.ParseResults.Add(item); }
void TOMEManager::AddSymbol(TOMESymbol* item) { fileAccess_.Symbols.Add(item); }
void TOMEManager::AddTemporal(TOMETemporal* item) { fileAccess_.Temporals.Add(item); }
void TOMEManager::AddValue(TOMEValue* item) { fileAccess_.Values.Add(item); }

// The template joins the list first, then each object whose class is the template's gets an
// instance through AddDataInstanceFor. For example, a class with three objects yields three new
// instances. A template with no class gets none.
void TOMEManager::AddDataTemp(TOMEDataTemp* item) {
    fileAccess_.DataTemps.Add(item);
    if (item->Class == nullptr) return;
    for (TOMEDObject* object : GetDObjectsOfClass(item->Class))
        AddDataInstanceFor(fileAccess_, *object, *item);
}

// CheckLink runs before anything changes. A circular or invalid result returns at once, so the
// link is not stored and stays the caller's.
int TOMEManager::AddDataLink(TOMEDataLink* item) {
    const int result = CheckLink(*item);
    if (result != linkcheck::Valid) return result;
    // A link joining the same two instances is deleted so the new one takes its place. CheckLink
    // already leaves that link out of its loop search, so the check matches this replacement.
    if (TOMEDataLink* existing = FindDataLink(item)) delete existing;
    fileAccess_.DataLinks.Add(item);
    return linkcheck::Valid;
}

// An entry counts as the same only when save type, data instance and data template all match. The
// first such entry takes the new save-when value, and the item is then left unadded.
bool TOMEManager::AddSaveValue(TOMESaveValue* item) {
    for (TOMESaveValue* entry : fileAccess_.SaveValues) {
        if (entry->SaveType == item->SaveType && entry->DataInst == item->DataInst &&
            entry->DataTemp == item->DataTemp) {
            entry->SetSaveWhen(item->SaveWhen);
            return false;
        }
    }
    fileAccess_.SaveValues.Add(item);
    return true;
}

// --- Deleting -----------------------------------------------------------------

void TOMEManager::DeleteClass(TOMEClass* item) { delete item; }
// These only delete the item. Any cascade is limited to what the item's own destructor does.
void TOMEManager::DeleteDataInst(TOMEDataInst* item) { delete item; }
void TOMEManager::DeleteDataLink(TOMEDataLink* item) { delete item; }
void TOMEManager::DeleteDObject(TOMEDObject* item) { delete item; }
void TOMEManager::DeleteParseLib(TOMEParseLib* item) { delete item; }
void TOMEManager::DeleteParseRes(TOMEParseRes* item) { delete item; }
void TOMEManager::DeleteSaveValue(TOMESaveValue* item) { delete item; }
void TOMEManager::DeleteSymbol(TOMESymbol* item) { delete item; }
void TOMEManager::DeleteValue(TOMEValue* item) { delete item; }

// Each object of the template's class loses its instance of this template before the template
// itself goes. When an object has no such instance, FindDataInst gives nullptr and deleting it
// does nothing.
void TOMEManager::DeleteDataTemp(TOMEDataTemp* item) {
    if (item->Class != nullptr)
        for (TOMEDObject* object : GetDObjectsOfClass(item->Class))
            delete FindDataInst(object, item);
    delete item;
}

// Objects still using this model are reset to no model first, so none keeps a pointer to the freed
// model.
void TOMEManager::DeleteModel(TOMEModel* item) {
    for (TOMEDObject* object : fileAccess_.DObjects)
        if (object->Model == item) object->SetModel(nullptr);
    delete item;
}

void TOMEManager::DeleteModelSymbols(TOMEModel* model) {
    // This walks from the last index down, so the lower indices still to visit stay valid if a
    // deleted symbol leaves the list.
    for (int i = model->Symbols.Count() - 1; i >= 0; --i) delete model->Symbols.ItemAt(i);
}

void TOMEManager::ClearSaveValues() {
    fileAccess_.SaveValues.FreeAll();
    // After all entries are freed, one Removed notice with no item covers the whole list instead
    // of one notice per entry.
    fileAccess_.SaveValues.NotifyList(change::Removed, nullptr);
}

// --- Look-ups -----------------------------------------------------------------

TOMEClass* TOMEManager::GetClassByID(std::int32_t id) const {
    // This is a linear scan that returns the first class with the ID, or nullptr. The predefined
    // delay and global classes are found this way through their fixed IDs.
    for (TOMEClass* item : fileAccess_.Classes)
        if (item->ClassID == id) return item;
    return nullptr;
}

TOMEDObject* TOMEManager::GetDObjectByID(std::int32_t id) const {
    return fileAccess_.DObjects.FindByID(id);
}

TOMEParseLib* TOMEManager::GetParseLibByRunCode(std::int32_t code) const {
    for (TOMEParseLib* item : fileAccess_.ParseLibs)
        if (item->RunCode == code) return item;
    return nullptr;
}

TOMEDataInst* TOMEManager::FindDataInst(const TOMEDObject* object, const TOMEDataTemp* dataTemp) const {
    if (object == nullptr) return nullptr;
    // Only the object's own instance list is searched, and a null object gives nullptr.
    for (TOMEDataInst* instance : object->DataInstances)
        if (instance->DataTemplate == dataTemp) return instance;
    return nullptr;
}

TOMEDataLink* TOMEManager::FindDataLink(const TOMEDataLink* link) const {
    return fileAccess_.DataLinks.FindSameEnds(*link);
}

std::vector<TOMEDObject*> TOMEManager::GetDObjectsOfClass(const TOMEClass* someClass) const {
    std::vector<TOMEDObject*> objects;
    for (TOMEDObject* object : fileAccess_.DObjects)
        if (object->Class == someClass) objects.push_back(object);
    return objects;
}

std::vector<TOMEDataLink*> TOMEManager::GetLinksBetween(const TOMEDObject* source,
                                                         const TOMEDObject* destination) const {
    std::vector<TOMEDataLink*> links;
    if (source == nullptr) return links;
    // Only the source's outgoing links are scanned. Links without a destination instance are
    // skipped, and each match keeps list order.
    for (TOMEDataLink* link : source->OutgoingLinks)
        if (link->Destination != nullptr && link->Destination->Object == destination) links.push_back(link);
    return links;
}

std::vector<TOMEClass*> TOMEManager::ClassChoices(bool skipGlobal) const {
    std::vector<TOMEClass*> classes;
    for (TOMEClass* item : fileAccess_.Classes)
        if (!(skipGlobal && IsGlobalClass(item))) classes.push_back(item);
    return classes;
}

std::vector<TOMEDObject*> TOMEManager::ObjectChoices(bool includeDelay) const {
    std::vector<TOMEDObject*> objects;
    for (TOMEDObject* item : fileAccess_.DObjects)
        if (includeDelay || !IsDelayObject(item)) objects.push_back(item);
    return objects;
}

// --- Name checks --------------------------------------------------------------

bool TOMEManager::IsClassNameUnique(const std::string& name, const TOMEClass* except) const {
    return std::none_of(fileAccess_.Classes.begin(), fileAccess_.Classes.end(),
                        [&](const TOMEClass* item) { return item != except && item->Name == name; });
}

bool TOMEManager::IsDataTempNameUnique(const std::string& name, const std::string& displayName,
                                       const TOMEClass* someClass, const TOMEDataTemp* except) const {
    if (someClass == nullptr) return true;
    return std::none_of(someClass->DataTemplates.begin(), someClass->DataTemplates.end(),
                        [&](const TOMEDataTemp* item) {
                            // A template clashes when either its name or its display name matches.
                            // Only templates of the same class are compared, and a null class
                            // always counts as unique.
                            return item != except && (item->Name == name || item->DisplayName == displayName);
                        });
}

bool TOMEManager::IsModelNameUnique(const std::string& name, const TOMEModel* model) const {
    // Model names are compared only within the model's own class. A null model or a model with no
    // class counts as unique.
    if (model == nullptr || model->Class == nullptr) return true;
    return std::none_of(model->Class->Models.begin(), model->Class->Models.end(),
                        [&](const TOMEModel* item) { return item != model && item->Name == name; });
}

bool TOMEManager::IsObjectNameUnique(const std::string& name, const TOMEDObject* except,
                                     const TOMEDObject* parent) const {
    return std::none_of(fileAccess_.DObjects.begin(), fileAccess_.DObjects.end(), [&](const TOMEDObject* item) {
        // Names need only differ among objects with the same parent, so two objects with different
        // parents may share a name.
        return item != except && item->Parent == parent && item->Name == name;
    });
}

int TOMEManager::CountNamesWithPrefix(const std::string& prefix, const TOMEDObject* except,
                                      const TOMEDObject* parent) const {
    return static_cast<int>(
        std::count_if(fileAccess_.DObjects.begin(), fileAccess_.DObjects.end(), [&](const TOMEDObject* item) {
            // This counts siblings whose names start with the prefix. For example, with prefix
            // "Tank" and siblings "Tank", "Tank2" and "Pump", the result is 2. A name shorter than
            // the prefix never matches, and an empty prefix counts every sibling.
            return item != except && item->Parent == parent && item->Name.compare(0, prefix.size(), prefix) == 0;
        }));
}

}  // namespace dorirav
