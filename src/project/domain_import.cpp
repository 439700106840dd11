// Reading domain and class files into the project.
#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "model/value.h"
#include "project/domain_file.h"
#include "project/domain_records.h"
#include "project/ini_file.h"
#include "project/long_value.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/value_text.h"

namespace dorirav {
namespace {

// The import stopped; the person has been told why.
struct ImportStopped {};

// True only when every character of the key is read as an int: "12" and "-3" pass, while "", "12a"
// and a number too large for int (which from_chars reports as out of range) fail. Keys that fail
// are never treated as records.
bool IsWholeNumber(std::string_view key) {
    int ignored = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), ignored);
    return !key.empty() && error == std::errc() && end == key.data() + key.size();
}

// What a class of the file became in the project.
struct ImportedClass {
    // The class name as written in the file. Section names for the class's templates, models and
    // objects are built from it, so it can differ from the target's name when the target is a
    // predefined class.
    std::string name;  // as the file names it
    std::int32_t fileID = 0;
    // The project class the file's records go to: a new class, or an existing predefined one found
    // by id.
    TOMEClass* target = nullptr;
    // Index i holds the template that the file's position i became, either newly made or a
    // predefined class's existing one. Data, symbol and save-value records look templates up by
    // these positions.
    std::vector<TOMEDataTemp*> templates;  // by the file's positions
    // An object record's model number is an index into this list, in the order the model records
    // were read.
    std::vector<TOMEModel*> models;
};

// A new template's default value kind and size, held back until the
// objects of its class exist: their data comes from the file, and a default
// read from the file (a huge matrix, a temporal value spanning every date
// in the project) is not to be allocated for each object first.
struct DeferredDefaults {
    TOMEDataTemp* dataTemp;
    std::int32_t valueType;
    std::int32_t width;
    std::int32_t height;

    // Only runs after the objects were read (see DomainReader::Read), so the size taken from the
    // file first applies when every object's data has already been set.
    void Apply() const {
        dataTemp->SetDefaultValueType(valueType);
        dataTemp->SetDefaultWidth(width);
        dataTemp->SetDefaultHeight(height);
    }
};

// Holds everything a single import pass knows about the file's ids and positions, mapping them to
// the project items they became. It is used once per import.
class DomainReader {
public:
    // The IniFile is held by reference and must outlive the reader.
    DomainReader(TOMEManager& manager, int mode, const IniFile& ini)
        : manager_(manager), host_(manager.Host()), mode_(mode), ini_(ini) {}

    // Throws ImportStopped after reporting a malformed record. The templates
    // made so far get their defaults either way.
    void Read() {
        // The deferred defaults are applied on both paths, so templates made before a stop still
        // get the kind and size the file gave them.
        try {
            ReadSections();
        } catch (const ImportStopped&) {
            ApplyDeferredDefaults();
            throw;
        }
        ApplyDeferredDefaults();
    }

private:
    // The order matters. Objects have to exist before components, links and save values can find
    // them by file id. The parse results gathered while reading objects have to exist before the
    // run records claim them.
    void ReadSections() {
        const IniFile::Section classes = ini_.FindSection(domainsection::Classes);
        const std::vector<std::string> classKeys = RecordKeys(classes);
        // The progress bar counts class records only; the later sections add no steps to it.
        host_.BeginProgress("Importing...", static_cast<int>(classKeys.size()));
        host_.ShowStatus("Importing...");
        int position = 0;
        for (const std::string& key : classKeys) {
            host_.SetProgress(++position);
            // A failing class stops the whole import. ImportStopped passes out of this loop to
            // Read.
            Guarded(domainsection::Classes, classes, key, [&](RecordParser& record) { ReadClass(record); });
        }
        // Class mode ends here, so a class file brings no objects, links or runs even if it holds
        // those sections.
        if (mode_ != domainmode::Domain) return;
        ReadObjects();
        ForEachRecord(domainsection::ComponentObjects, [&](RecordParser& record) { ReadComponent(record); });
        ForEachRecord(domainsection::DataLinks, [&](RecordParser& record) { ReadLink(record); });
        ForEachRecord(domainsection::SaveValues, [&](RecordParser& record) { ReadSaveValue(record); });
        ForEachRecord(domainsection::RunLibraries, [&](RecordParser& record) { ReadRun(record); });
        Guarded(domainsection::RunCode, ini_.FindSection(domainsection::RunCode), std::string(domainsection::LastRunCodeKey),
                [&](RecordParser& record) {
            // A missing value writes -1.
            manager_.WriteSettingInteger("Run", "LastID", record.OptionalInteger().value_or(-1));
        });
    }

    // Clearing the list keeps a second call from applying the same defaults again.
    void ApplyDeferredDefaults() {
        for (const DeferredDefaults& defaults : deferred_) defaults.Apply();
        deferred_.clear();
    }

    // Non-numeric keys of a section are skipped rather than treated as errors.
    static std::vector<std::string> RecordKeys(const IniFile::Section& section) {
        std::vector<std::string> keys;
        for (std::string& key : section.Keys())
            if (IsWholeNumber(key)) keys.push_back(std::move(key));
        return keys;
    }

    // Runs `read` on one record of `found`, the section named `section`; an
    // error names the section and the line, and stops the import.
    template <class Read>
    void Guarded(std::string_view section, const IniFile::Section& found, const std::string& key, Read&& read) {
        // Kept in members so that warnings raised inside the record, such as in ReadLink and
        // ReadSaveValue, can name the section and line.
        section_ = section;
        key_ = key;
        try {
            // Both the reading and the parsing are inside the try, so a record that is too long or
            // malformed is reported like any other error.
            const std::string value = ReadLongValue(found, key);
            RecordParser record(value);
            read(record);
        } catch (const ImportStopped&) {
            // Passed through unchanged, so a nested guard's error, such as a template record read
            // inside ReadClass, is reported only once, by the innermost guard.
            throw;
        } catch (const std::exception& error) {
            host_.ShowMessage(MessageKind::Error, "Error in \"" + std::string(section) + "\" at line " + key + ":\n" +
                                                      error.what());
            // The message has been shown; callers only need to unwind.
            throw ImportStopped();
        }
    }

    // Runs Guarded on each numeric key of the named section. A missing section yields no keys and
    // reads nothing.
    template <class Read>
    void ForEachRecord(std::string_view section, Read&& read) {
        // The section name outlives the guarded calls that keep a view of it.
        const std::string name(section);
        const IniFile::Section found = ini_.FindSection(name);
        for (const std::string& key : RecordKeys(found)) Guarded(name, found, key, read);
    }

    // --- Classes ---------------------------------------------------------------

    void ReadClass(RecordParser& record) {
        // Every field is read before the checks below, so a malformed duplicate still stops the
        // import instead of only raising a warning.
        const std::int32_t fileID = record.Integer();
        const std::string name = record.Name();
        const std::string description = record.MultiLine();
        const std::string icon = record.Text();
        ImportedClass imported;
        // A class read twice would bring its objects twice.
        if (classes_.contains(fileID)) {
            host_.ShowMessage(MessageKind::Warning, "Cannot import duplicate class - " + name);
            return;
        }
        // Ids above 9999 are taken as predefined classes. In class mode they are skipped, along
        // with their templates and models, and ones the project lacks are skipped too.
        if (fileID > 9999) {
            // The predefined classes are the project's own; a domain file
            // adds to them what the project lacks.
            if (mode_ != domainmode::Domain) return;
            imported.target = manager_.GetClassByID(fileID);
            if (imported.target == nullptr) return;
        } else {
            // A user class whose name the project already uses is skipped with a warning. Its
            // templates, models and objects are then never read.
            if (!manager_.IsClassNameUnique(name, nullptr)) {
                host_.ShowMessage(MessageKind::Warning, "Cannot import duplicate class - " + name);
                return;
            }
            imported.target = NewClass(name, description, icon);
        }
        // std::map does not move its elements on insertion, so the pointer stored in classOrder_
        // below stays valid as more classes are added.
        ImportedClass& current = classes_[fileID] = std::move(imported);
        current.name = name;
        current.fileID = fileID;
        // Templates are read before models, so the model symbols can resolve template positions
        // for this class.
        ReadTemplates(name, fileID, current);
        ReadModels(name, fileID, current);
        classOrder_.push_back(&current);
    }

    // Builds the class and hands it to the manager. The unique_ptr frees the class if anything
    // throws before release.
    TOMEClass* NewClass(const std::string& name, const std::string& description, const std::string& icon) {
        auto someClass = std::make_unique<TOMEClass>();
        someClass->SetName(name);
        someClass->SetDescription(description);
        // An empty icon text means the class gets the default icon resource; a text that is not
        // bitmap bytes stops the import.
        if (icon.empty()) {
            someClass->SetIcon(manager_.LoadResourceBitmap("DEFAULTICON"));
        } else {
            const auto bytes = TextToBinary(icon);
            if (!bytes) throw EDomainRecordError("The class icon holds characters that are not bitmap bytes");
            someClass->SetIcon(*bytes);
        }
        manager_.AddClass(someClass.get());
        return someClass.release();
    }

    void ReadTemplates(const std::string& className, std::int32_t fileID, ImportedClass& imported) {
        ForEachRecord(domainsection::OfClass("Data Templates", className, fileID), [&](RecordParser& record) {
            record.Integer();  // the position, which the key gives too
            record.Integer();  // the class id, which the section gives
            const std::string name = record.Name();
            const std::int32_t dataType = record.Integer();
            const std::int32_t units = record.Integer();
            const std::int32_t width = record.Integer();
            const std::int32_t height = record.Integer();
            const std::int32_t valueType = record.Integer();
            const std::string displayName = record.Name();
            const std::string description = record.MultiLine();
            const std::optional<std::int32_t> precision = record.OptionalInteger();
            // The known data types form a range from datatype::Input to datatype::Local; anything
            // outside it stops the import, as does an unknown precision.
            if (dataType < datatype::Input || dataType > datatype::Local)
                throw EDomainRecordError("The data type " + std::to_string(dataType) + " is not known");
            if (precision && !IsValidPrecision(*precision))
                throw EDomainRecordError("The precision " + std::to_string(*precision) + " is not known");
            // A predefined class keeps its own template of the same name, and only that template's
            // place in the position list is recorded. A new one is made only when the class lacks
            // it.
            if (IsPredefined(imported))
                if (TOMEDataTemp* existing = FindByName(imported.target->DataTemplates, name)) {
                    imported.templates.push_back(existing);
                    return;
                }
            auto dataTemp = std::make_unique<TOMEDataTemp>();
            dataTemp->SetClass(imported.target);
            dataTemp->SetName(name);
            dataTemp->SetDisplayName(displayName);
            dataTemp->SetDataType(static_cast<std::uint8_t>(dataType));
            dataTemp->SetUnits(units);
            // The template starts as a scalar, so that data made for it while objects are read
            // does not allocate the recorded size. The recorded kind and size wait in deferred_.
            dataTemp->SetDefaultValueType(VF_SCALAR);
            dataTemp->SetDescription(description);
            if (precision) dataTemp->SetPrecision(static_cast<std::uint8_t>(*precision));
            deferred_.push_back({dataTemp.get(), valueType, width, height});
            // Added to the manager while still owned by the unique_ptr, then released only after
            // the position is recorded.
            manager_.AddDataTemp(dataTemp.get());
            imported.templates.push_back(dataTemp.release());
        });
    }

    // Written as its own loop instead of ForEachRecord because the model made inside the guard is
    // needed afterwards, to find its symbol section by the model's name and the record's key.
    void ReadModels(const std::string& className, std::int32_t fileID, ImportedClass& imported) {
        const std::string section = domainsection::OfClass("Models", className, fileID);
        const IniFile::Section found = ini_.FindSection(section);
        for (const std::string& key : RecordKeys(found)) {
            TOMEModel* model = nullptr;
            Guarded(section, found, key, [&](RecordParser& record) {
                record.Integer();
                record.Integer();
                const std::string name = record.Name();
                const std::string description = record.MultiLine();
                const std::string formula = record.MultiLine();
                // For a predefined class the model is matched by name. Otherwise, or when no model
                // of that name is found, a new one is made from the file.
                if (IsPredefined(imported)) model = FindByName(imported.target->Models, name);
                if (model == nullptr) model = NewModel(*imported.target, name, description, formula);
                imported.models.push_back(model);
            });
            // The model's name in the project is used, which equals the record's name both when a
            // model was found by it and when one was made with it.
            ReadSymbols(imported, *model, domainsection::SymbolsOf(className, fileID, model->Name, std::stoi(key)));
        }
    }

    TOMEModel* NewModel(TOMEClass& someClass, const std::string& name, const std::string& description,
                        const std::string& formula) {
        auto model = std::make_unique<TOMEModel>();
        model->SetClass(&someClass);
        model->SetName(name);
        model->SetDescription(description);
        model->SetFormula(formula);
        manager_.AddModel(model.get());
        TOMEModel& added = *model.release();
        // Compiled right away, so the symbols its formula names exist before ReadSymbols binds
        // them.
        CompileModel(manager_, added, kCompileBatch);
        return &added;
    }

    // A symbol record binds the compiled model's symbol of its name; one the
    // compile did not make (the formula has errors) is made as recorded.
    void ReadSymbols(const ImportedClass& imported, TOMEModel& model, const std::string& section) {
        ForEachRecord(section, [&](RecordParser& record) {
            record.Integer();
            record.Integer();
            const std::int32_t classID = record.Integer();
            const std::string name = record.Name();
            const std::int32_t status = record.Integer();
            const std::int32_t position = record.Integer();
            // The owner is resolved in this order: a class read from this file, with its template
            // at the recorded position; then a predefined class the file did not list, with no
            // template; otherwise the model's own class.
            TOMEClass* owner = imported.target;
            TOMEDataTemp* dataTemp = nullptr;
            if (const auto found = classes_.find(classID); found != classes_.end()) {
                owner = found->second.target;
                dataTemp = TemplateAt(found->second, position);
            } else if (TOMEClass* predefined = classID > 9999 ? manager_.GetClassByID(classID) : nullptr) {
                owner = predefined;
            }
            TOMESymbol* symbol = FindByName(model.Symbols, name);
            // A symbol the compile did not make is created as recorded. An existing one keeps its
            // identity and takes the file's class, status and template.
            if (symbol == nullptr) {
                auto made = std::make_unique<TOMESymbol>();
                made->SetModel(&model);
                made->SetName(name);
                made->SetClass(owner);
                made->SetStatus(status);
                made->SetDataTemplate(dataTemp);
                manager_.AddSymbol(made.get());
                made.release();
                return;
            }
            symbol->SetClass(owner);
            symbol->SetStatus(status);
            symbol->SetDataTemplate(dataTemp);
        });
    }

    // --- Objects and their data ------------------------------------------------

    // The objects of every class, in the order of their keys: the export
    // numbers them by their places in the project, where the classes are
    // mixed, so that objects made in that order get their ids back.
    void ReadObjects() {
        // One object record: its key as a number (the export's place), the class it belongs to,
        // and an index into `sections`.
        struct ObjectRecord {
            std::int32_t place;
            const ImportedClass* owner;
            // An index rather than a pointer, because `sections` grows while records are still
            // being collected.
            std::size_t section;
            std::string key;
        };
        std::vector<std::pair<std::string, IniFile::Section>> sections;
        std::vector<ObjectRecord> records;
        for (const ImportedClass* owner : classOrder_) {
            std::string name = domainsection::OfClass("Objects", owner->name, owner->fileID);
            IniFile::Section found = ini_.FindSection(name);
            for (std::string& key : RecordKeys(found))
                records.push_back({std::stoi(key), owner, sections.size(), std::move(key)});
            sections.emplace_back(std::move(name), found);
        }
        // Records are sorted by place across all classes. For example, class A's keys 0 and 2 and
        // class B's key 1 are read as 0 (A), 1 (B), 2 (A). The stable sort keeps file order for
        // equal places.
        std::stable_sort(records.begin(), records.end(),
                         [](const ObjectRecord& a, const ObjectRecord& b) { return a.place < b.place; });
        // Ids 0 up to the number of object records go in the dense array. The global object is
        // mapped before any record, so records naming it as a parent resolve.
        objects_.SpanIDsUpTo(records.size());
        objects_.At(kGlobalObjectID).object = manager_.GetGlobalObject();
        for (const ObjectRecord& record : records)
            ReadObject(*record.owner, sections[record.section].first, sections[record.section].second, record.key);
    }

    void ReadObject(const ImportedClass& imported, const std::string& section, const IniFile::Section& found,
                    const std::string& key) {
        // These values are set inside the guard and used after it, to name the object's data and
        // parse-result sections.
        TOMEDObject* object = nullptr;
        std::int32_t objectID = -1;
        std::string name;
        Guarded(section, found, key, [&](RecordParser& record) {
            objectID = record.Integer();
            // The class id, which the section already gives.
            record.Integer();
            name = record.Name();
            const std::string description = record.MultiLine();
            const std::int32_t modelPosition = record.Integer();
            const std::int32_t parentID = record.Integer();
            const std::int32_t lastRunID = record.Integer();
            // Only the global class's record with the global object id reuses the project's global
            // object. Any other record makes a new object.
            const bool global = IsGlobalClass(imported.target) && objectID == kGlobalObjectID;
            object = global ? manager_.GetGlobalObject() : new TOMEDObject();
            object->SetClass(imported.target);
            object->SetName(name);
            object->SetDescription(description);
            // A model number outside the class's model list leaves the object with no model.
            object->SetModel(ItemAt(imported.models, modelPosition));
            object->SetLastRunID(lastRunID);
            if (!global) {
                manager_.AddDObject(object);
                // A parent is only found if it was read earlier in the sorted order. Parents read
                // later are linked by the component records.
                if (TOMEDObject* parent = ObjectByFileID(parentID)) object->SetParent(parent);
            }
            // Reserves one slot per template of the class for the data that ReadInstances fills
            // in.
            FileObjectAt(objectID, imported.templates.size()).object = object;
        });
        ReadInstances(imported, *object, objectID,
                      domainsection::OfObject("Data Instances", imported.name, imported.fileID, name, objectID));
        ReadRunValues(domainsection::OfObject("Parse Results", imported.name, imported.fileID, name, objectID));
    }

    // A data record replaces the value and the description of the object's
    // data at its position.
    void ReadInstances(const ImportedClass& imported, TOMEDObject& object, std::int32_t objectID,
                       const std::string& section) {
        ForEachRecord(section, [&](RecordParser& record) {
            record.Integer();
            const std::int32_t position = record.Integer();
            const std::int32_t lastRunStep = record.Integer();
            const std::string text = record.Text();
            const std::string description = record.MultiLine();
            // The data is found by the object and the template at the recorded position; a
            // position the class has no data for stops the import.
            TOMEDataInst* instance = manager_.FindDataInst(&object, TemplateAt(imported, position));
            if (instance == nullptr)
                throw EDomainRecordError("The object has no data at position " + std::to_string(position));
            // Decoded before any value is created, so a bad text leaves the instance untouched.
            const std::unique_ptr<TOMEValue> value = DecodeValue(text);
            // If the instance has no value yet, one is created with the instance as its parent
            // before the assignment.
            if (instance->Value == nullptr) {
                auto added = std::make_unique<TOMEValue>();
                added->SetParent(instance);
                manager_.AddValue(added.get());
                added.release();
            }
            // The value id is copied separately after a successful assignment.
            if (!instance->Value->Assign(*value)) throw EDomainRecordError("The value is too large");
            instance->Value->SetValueId(value->ValueId());
            instance->SetDescription(description);
            instance->SetLastRunStep(lastRunStep);
            // Records the instance at the object's slot for this position, where links, save
            // values and parse results look it up by file ids.
            instances_[objects_.At(objectID).firstInstance + static_cast<std::size_t>(position)] = instance;
        });
    }

    void ReadRunValues(const std::string& section) {
        ForEachRecord(section, [&](RecordParser& record) {
            // The run code is kept with the result, so ReadRun can attach the result to its run
            // library later.
            const std::int32_t runCode = record.Integer();
            const std::int32_t runStep = record.Integer();
            const std::int32_t position = record.Integer();
            const std::int32_t objectID = record.Integer();
            std::unique_ptr<TOMEValue> value = DecodeValue(record.Text());
            // Looked up by the record's own object id, so it must name an object whose data has
            // already been read.
            TOMEDataInst* instance = InstanceAt(objectID, position);
            if (instance == nullptr)
                throw EDomainRecordError("Data " + std::to_string(position) + " of object " +
                                         std::to_string(objectID) + " does not exist");
            auto result = std::make_unique<TOMEParseRes>();
            result->SetParentData(instance);
            result->SetRunStep(runStep);
            manager_.AddParseRes(result.get());
            TOMEParseRes* added = result.release();
            // The decoded value becomes the parse result's child and is handed to the manager.
            value->SetParent(added);
            manager_.AddValue(value.release());
            runValues_.emplace_back(runCode, added);
        });
    }

    // --- Project-wide records --------------------------------------------------

    void ReadComponent(RecordParser& record) {
        TOMEDObject* parent = ObjectByFileID(record.Integer());
        TOMEDObject* child = ObjectByFileID(record.Integer());
        // Nothing happens when either object is unknown, when the child is the global object, or
        // when the parent is already set. An unknown id does not stop the import.
        if (parent != nullptr && child != nullptr && child != manager_.GetGlobalObject() && child->Parent != parent)
            child->SetParent(parent);
    }

    void ReadLink(RecordParser& record) {
        const std::int32_t sourceID = record.Integer();
        const std::int32_t sourcePosition = record.Integer();
        const std::int32_t destinationID = record.Integer();
        const std::int32_t destinationPosition = record.Integer();
        record.Integer();  // the last run step, which a new link starts afresh
        const std::int32_t percentage = record.Integer();
        const std::string comment = record.MultiLine();
        // Both ends are looked up by file object id and data position; a missing end stops the
        // import.
        TOMEDataInst* source = InstanceAt(sourceID, sourcePosition);
        TOMEDataInst* destination = InstanceAt(destinationID, destinationPosition);
        if (source == nullptr || destination == nullptr)
            throw EDomainRecordError("Object " + std::to_string(sourceID) + " or " + std::to_string(destinationID) +
                                     " does not exist - cannot create link");
        auto link = std::make_unique<TOMEDataLink>();
        link->SetSource(source);
        link->SetDestination(destination);
        link->SetPercentage(percentage);
        link->SetComment(comment);
        const int check = manager_.CheckLink(*link);
        // A circular or invalid link only raises a warning naming the record's line; the
        // unique_ptr frees the link.
        if (check != linkcheck::Valid) {
            host_.ShowMessage(MessageKind::Warning,
                              std::string(check == linkcheck::Circular ? "Circular" : "Invalid") +
                                  " link found between " + source->Object->ObjectName() + " and " +
                                  destination->Object->ObjectName() + " at line " + key_ + " - ignoring this link.");
            return;
        }
        // A link whose ends already have one is dropped without a message.
        if (manager_.FindDataLink(link.get()) != nullptr) return;
        // Checked above, with no link of the same ends to replace: what
        // AddDataLink would check and find again.
        manager_.GetFileAccess().DataLinks.Add(link.release());
    }

    void ReadSaveValue(RecordParser& record) {
        record.Integer();
        const std::int32_t classID = record.Integer();
        const std::int32_t position = record.Integer();
        const std::int32_t objectID = record.Integer();
        const std::int32_t saveWhen = record.Integer();
        auto entry = std::make_unique<TOMESaveValue>();
        // The presence of "Datainst" in the record decides whether the entry names one object's
        // data or a class's template. The class id is used only in the template case.
        if (record.Contains("Datainst")) {
            entry->SetDataInst(InstanceAt(objectID, position));
        } else {
            const auto found = classes_.find(classID);
            entry->SetDataTemp(found == classes_.end() ? nullptr : TemplateAt(found->second, position));
        }
        // An entry that resolves to neither is skipped with a warning, not an error.
        if (entry->DataInst == nullptr && entry->DataTemp == nullptr) {
            host_.ShowMessage(MessageKind::Warning, "The data to save in \"" + section_ + "\" at line " + key_ +
                                                        " does not exist - ignoring this entry.");
            return;
        }
        entry->SetSaveWhen(saveWhen);
        // If the manager refuses the entry, the unique_ptr frees it.
        if (manager_.AddSaveValue(entry.get())) entry.release();
    }

    // Each run record adds a parse library.
    void ReadRun(RecordParser& record) {
        auto run = std::make_unique<TOMEParseLib>();
        run->RunCode = record.Integer();
        run->SetName(record.Name());
        run->SetDate(record.Name());
        run->SetTime(record.Name());
        run->SetDescription(record.MultiLine());
        // Kept apart from the added run so the loop below compares against the file's code.
        const std::int32_t fileRunCode = run->RunCode;
        manager_.AddParseLib(run.get());
        TOMEParseLib* added = run.release();
        for (const auto& [runCode, result] : runValues_) {
            // A result already claimed is skipped, so when two run records share a code, the first
            // one read takes all of its results.
            if (runCode != fileRunCode || result->Run != nullptr) continue;
            result->SetRun(added);
            added->ParseResults.Add(result);
        }
    }

    // --- Look-ups ---------------------------------------------------------------

    static bool IsPredefined(const ImportedClass& imported) { return imported.target->IsPredefined(); }

    // Returns the first item whose name matches exactly, or null.
    template <class List>
    static auto FindByName(const List& list, const std::string& name) -> decltype(*list.begin()) {
        for (auto* item : list)
            if (item->Name == name) return item;
        return nullptr;
    }

    template <class T>
    static T* ItemAt(const std::vector<T*>& items, std::int32_t position) {
        // Returns null for a position that is negative or past the end. For example, position 3 of
        // a two-item list gives null.
        return position >= 0 && static_cast<std::size_t>(position) < items.size() ? items[position] : nullptr;
    }

    static TOMEDataTemp* TemplateAt(const ImportedClass& imported, std::int32_t position) {
        return ItemAt(imported.templates, position);
    }

    // Returns null both for an id never seen and for a dense slot no record filled.
    TOMEDObject* ObjectByFileID(std::int32_t id) const {
        const FileObject* found = objects_.Find(id);
        return found == nullptr ? nullptr : found->object;
    }

    // The entry of a file id, with room for `instanceCount` data. An id met
    // again keeps the data read for it so far.
    struct FileObject;
    // If the entry already has at least instanceCount slots, nothing changes. Otherwise a larger
    // block is appended and the old slots are copied into it. For example, with instances_ of size
    // 10 and an entry at first 2 with count 3, a request for 5 grows instances_ to 15, copies
    // slots 2 to 4 into 10 to 12, and sets first to 10 and count to 5.
    FileObject& FileObjectAt(std::int32_t id, std::size_t instanceCount) {
        FileObject& entry = objects_.At(id);
        if (instanceCount > entry.instanceCount) {
            const std::size_t first = instances_.size();
            instances_.resize(first + instanceCount, nullptr);
            std::copy_n(instances_.begin() + static_cast<std::ptrdiff_t>(entry.firstInstance), entry.instanceCount,
                        instances_.begin() + static_cast<std::ptrdiff_t>(first));
            entry.firstInstance = first;
            entry.instanceCount = instanceCount;
        }
        return entry;
    }

    // Returns null for an unknown object, a position outside its slots, or a slot with no data
    // record.
    TOMEDataInst* InstanceAt(std::int32_t objectID, std::int32_t position) const {
        const FileObject* found = objects_.Find(objectID);
        if (found == nullptr || position < 0 || static_cast<std::size_t>(position) >= found->instanceCount)
            return nullptr;
        return instances_[found->firstInstance + static_cast<std::size_t>(position)];
    }

    // Turns a value text that cannot be decoded into a record error, so the guard reports its
    // line.
    static std::unique_ptr<TOMEValue> DecodeValue(std::string_view text) {
        std::unique_ptr<TOMEValue> value = TextToValue(text);
        if (!value) throw EDomainRecordError("The value text is not valid");
        return value;
    }

    // The items the reader creates are handed to this manager.
    TOMEManager& manager_;
    HostServices& host_;
    int mode_;
    const IniFile& ini_;
    // The section and key of the record being read, which warnings use to name a line.
    std::string section_;
    std::string key_;
    // By the file's ids and positions.
    std::map<std::int32_t, ImportedClass> classes_;
    std::vector<const ImportedClass*> classOrder_;  // as read
    // Templates whose recorded kind and size wait until the objects' data is read.
    std::vector<DeferredDefaults> deferred_;
    // What an object id of the file became, and where the data read for it
    // lies in `instances_`, by the data's position.
    struct FileObject {
        TOMEDObject* object = nullptr;
        std::size_t firstInstance = 0;
        std::size_t instanceCount = 0;
    };
    // The entries by file id. An export numbers objects from 0 up, so ids up
    // to the number of object records lie in an array, where the passes over
    // components and links find them side by side; any other id is hashed.
    // An entry never made reads as empty, as an absent one.
    class FileObjects {
    public:
        // The dense array gets highest + 1 entries, ids 0 to highest.
        void SpanIDsUpTo(std::size_t highest) { dense_.resize(highest + 1); }

        // An id outside the dense array creates its entry in the hash map on first use.
        FileObject& At(std::int32_t id) { return InDense(id) ? dense_[static_cast<std::size_t>(id)] : others_[id]; }

        // Unlike At, this never creates an entry. A dense slot is always returned, even if no
        // record filled it.
        const FileObject* Find(std::int32_t id) const {
            if (InDense(id)) return &dense_[static_cast<std::size_t>(id)];
            const auto found = others_.find(id);
            return found == others_.end() ? nullptr : &found->second;
        }

    private:
        bool InDense(std::int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < dense_.size(); }

        std::vector<FileObject> dense_;
        std::unordered_map<std::int32_t, FileObject> others_;
    };
    FileObjects objects_;
    // Null where no data record was read.
    std::vector<TOMEDataInst*> instances_;
    // Each parse result with its file run code, in reading order, until ReadRun claims it.
    std::vector<std::pair<std::int32_t, TOMEParseRes*>> runValues_;
};

}  // namespace

// A domain-mode import clears the project before reading, so a stop leaves only what was imported
// so far. Class mode keeps the project.
bool ImportDomainText(TOMEManager& manager, int mode, std::string_view text) {
    HostServices& host = manager.Host();
    // Declared before `ini`, so the decoded text it may hold lives at least as long as the ini
    // loaded from it.
    std::string converted;
    IniFile ini;
    ini.LoadView(DecodeDomainText(text, converted));
    if (mode == domainmode::Domain) manager.ClearProject();
    bool complete = true;
    {
        // The busy scope ends before the final status and the end of progress.
        BusyScope busy(host);
        try {
            DomainReader(manager, mode, ini).Read();
        } catch (const ImportStopped&) {
            // ImportStopped is the only exception handled here; the person has already seen the
            // reason.
            complete = false;
        }
    }
    // Shown and followed by a view refresh whether or not the import completed.
    host.ShowStatus("Done");
    host.EndProgress();
    manager.NotifyViews(change::Clock, kind::Refresh, 0, 0, nullptr);
    return complete;
}

// True only when the answer is Yes.
bool ConfirmDomainImport(TOMEManager& manager) {
    return manager.Host().ShowMessage(MessageKind::Confirmation,
                                      "This will overwrite all exising data.  Are you sure you want to continue?",
                                      MessageButtons::YesNo) == MessageAnswer::Yes;
}

// The question comes before the file is read, so declining reads nothing, and class mode is never
// asked. An unreadable file shows an error and leaves the project untouched.
bool ImportDomain(TOMEManager& manager, int mode, const std::string& fileName, bool confirm) {
    HostServices& host = manager.Host();
    if (mode == domainmode::Domain && confirm && !ConfirmDomainImport(manager)) return false;
    const std::optional<std::string> bytes = ReadDomainFile(fileName);
    if (!bytes) {
        host.ShowMessage(MessageKind::Error, "Could not open " + fileName);
        return false;
    }
    return ImportDomainText(manager, mode, *bytes);
}

}  // namespace dorirav
