// Writing domain and class files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "model/value.h"
#include "project/domain_file.h"
#include "project/domain_records.h"
#include "project/ini_file.h"
#include "project/long_value.h"
#include "project/manager.h"
#include "project/value_text.h"

namespace dorirav {
namespace {

// The format description records at the head of every file; class files
// carry the first four.
constexpr std::pair<std::string_view, std::string_view> kInformation[] = {
    {"Classes", "ClassID \"Name\" \"Description\" \"IconInformation\""},
    {"Models in Class (ClassID)", "ModelID ClassID \"Name\" \"Description\" \"Formula\""},
    {"Symbols in Class (ClassID) - Model (ModelID)", "SymbolID ModelID ClassID \"Name\" Status DataLinkNum"},
    {"Data Templates in Class (ClassID)",
     "DataNum ClassID \"Name\" DataType Units DefaultWidth DefaultHeight DefaultValueType \"Description\""},
    {"Objects in Class (ClassID)", "ObjectID ClassID \"Name\" \"Description\" ModelNum ParentID LastRunID"},
    {"Data Instances in Class (ClassID) - Object (ObjectID)",
     "SrcObjectID SrcDataNum LastRunStep \"Value\" \"Description\""},
    {"Parse Results in Class (ClassID) - Object (ObjectID)", "RunCode RunStep DataNum ObjectID \"Value\""},
    {"Component Objects", "ObjectID ContainsID"},
    {"Data Links", "SrcObjectID SrcDataNum DestObjectID DestDataNum LastRunStep Percentage \"Comment\""},
    {"Save Values", "SaveValueID ClassID DataNum ObjectID SaveWhen Type(Datainst or Datatemp)"},
    {"Run Libraries", "RunCode \"Name\" \"Date\" \"Time\" \"Comment\""},
    {"RunCode", "Last run code"},
};
// Class-only exports write just the first four information records (classes, models, symbols and
// templates); domain exports write all of them.
constexpr std::size_t kClassInformationCount = 4;

// The 0-based position of a template in its class, -1 for none.
int TemplatePosition(const TOMEDataTemp* dataTemp) {
    // A template with no class has no position, like a null one.
    if (dataTemp == nullptr || dataTemp->Class == nullptr) return -1;
    return dataTemp->Class->DataTemplates.IndexOf(dataTemp);
}

// An instance's position is that of its template within the template's class.
int DataPosition(const TOMEDataInst* instance) {
    return instance == nullptr ? -1 : TemplatePosition(instance->DataTemplate);
}

// Used for parent fields, so a top-level object writes -1.
std::int32_t ObjectIDOf(const TOMEDObject* object) { return object == nullptr ? -1 : object->ObjectID; }

// Collects every record of one export in ini_ and hands back the whole text from Write; written_
// is filled while classes are written and governs which cross-class records follow.
class DomainWriter {
public:
    // A null classes list means every class is exported.
    DomainWriter(TOMEManager& manager, int mode, const std::vector<TOMEClass*>* classes)
        : manager_(manager), data_(manager.GetFileAccess()), mode_(mode), chosen_(classes) {}

    std::string Write() {
        const std::size_t informationCount =
            mode_ == domainmode::Domain ? std::size(kInformation) : kClassInformationCount;
        for (std::size_t i = 0; i < informationCount; ++i)
            WriteLongValue(ini_, domainsection::Information, kInformation[i].first, kInformation[i].second);

        HostServices& host = manager_.Host();
        host.BeginProgress("Exporting...", data_.Classes.Count());
        host.ShowStatus("Exporting...");
        int position = 0;
        for (TOMEClass* someClass : data_.Classes) {
            // Progress advances for skipped classes too, so it reaches the class count. The same
            // position is the class record's key, so keys can have gaps: a chosen class third in
            // the project gets key 3.
            host.SetProgress(++position);
            if (chosen_ != nullptr && std::find(chosen_->begin(), chosen_->end(), someClass) == chosen_->end())
                continue;
            // Recorded before the class is written; Written() and the save-value check rely on
            // this set.
            written_.insert(someClass);
            WriteClass(position, *someClass);
        }
        if (mode_ == domainmode::Domain) {
            WriteComponents();
            WriteLinks();
            WriteSaveValues();
            WriteRuns();
            WriteLongValue(ini_, domainsection::RunCode, domainsection::LastRunCodeKey,
                           std::to_string(manager_.ReadSettingInteger("Run", "LastID", 0)));
        }
        return ini_.Save();
    }

private:
    // Keys are written as decimal strings within the section.
    void Record(std::string_view section, int key, const RecordBuilder& record) {
        WriteLongValue(ini_, section, std::to_string(key), record.Value());
    }

    // An object counts as exported when its class was; null never does.
    bool Written(const TOMEDObject* object) const {
        return object != nullptr && written_.count(object->Class) != 0;
    }

    void WriteClass(int position, const TOMEClass& someClass) {
        Record(domainsection::Classes, position,
               RecordBuilder()
                   .Integer(someClass.ClassID)
                   .Name(someClass.Name)
                   .MultiLine(someClass.Description)
                   .Text(BinaryToText(someClass.Icon)));
        const std::string templates = domainsection::OfClass("Data Templates", someClass.Name, someClass.ClassID);
        // Template keys and the DataNum field are 1-based positions in the class, while references
        // elsewhere use TemplatePosition, which is 0-based.
        int key = 0;
        for (const TOMEDataTemp* dataTemp : someClass.DataTemplates) {
            ++key;
            // The precision follows the specified fields: readers that do not
            // know it stop before it.
            Record(templates, key,
                   RecordBuilder()
                       .Integer(key)
                       .Integer(someClass.ClassID)
                       .Name(dataTemp->Name)
                       .Integer(dataTemp->DataType)
                       .Integer(dataTemp->Units)
                       .Integer(dataTemp->DefaultWidth)
                       .Integer(dataTemp->DefaultHeight)
                       .Integer(dataTemp->DefaultValueType)
                       .Name(dataTemp->DisplayName)
                       .MultiLine(dataTemp->Description)
                       .Integer(dataTemp->Precision));
        }
        const std::string models = domainsection::OfClass("Models", someClass.Name, someClass.ClassID);
        int modelPosition = 0;
        for (const TOMEModel* model : someClass.Models) {
            ++modelPosition;
            Record(models, modelPosition,
                   RecordBuilder()
                       .Integer(modelPosition)
                       .Integer(someClass.ClassID)
                       .Name(model->Name)
                       .MultiLine(model->Description)
                       .MultiLine(model->Formula));
            WriteSymbols(someClass, *model, modelPosition);
        }
        // Objects are found by scanning the whole project object list and are written only in
        // domain mode.
        if (mode_ == domainmode::Domain)
            for (const TOMEDObject* object : data_.DObjects)
                if (object->Class == &someClass) WriteObject(someClass, *object);
    }

    void WriteSymbols(const TOMEClass& someClass, const TOMEModel& model, int modelPosition) {
        const std::string section =
            domainsection::SymbolsOf(someClass.Name, someClass.ClassID, model.Name, modelPosition);
        int key = 0;
        for (const TOMESymbol* symbol : model.Symbols) {
            ++key;
            // A symbol bound to a global template names the global class, so
            // that the position is read among that class's templates.
            const TOMEClass* owner = symbol->Class != nullptr ? symbol->Class : &someClass;
            Record(section, key,
                   RecordBuilder()
                       .Integer(key)
                       .Integer(modelPosition)
                       .Integer(owner->ClassID)
                       .Name(symbol->Name)
                       .Integer(symbol->Status)
                       .Integer(TemplatePosition(symbol->DataTemplate)));
        }
    }

    void WriteObject(const TOMEClass& someClass, const TOMEDObject& object) {
        // The key is the object's 1-based position among all project objects, so keys are unique
        // across classes but have gaps within one class. The model is written as its 0-based index
        // in the class.
        Record(domainsection::OfClass("Objects", someClass.Name, someClass.ClassID), data_.DObjects.IndexOf(&object) + 1,
               RecordBuilder()
                   .Integer(object.ObjectID)
                   .Integer(someClass.ClassID)
                   .Name(object.Name)
                   .MultiLine(object.Description)
                   .Integer(someClass.Models.IndexOf(object.Model))
                   .Integer(ObjectIDOf(object.Parent))
                   .Integer(object.LastRunID));
        const std::string instances =
            domainsection::OfObject("Data Instances", someClass.Name, someClass.ClassID, object.Name, object.ObjectID);
        int key = 0;
        for (const TOMEDataInst* instance : object.DataInstances)
            Record(instances, ++key,
                   RecordBuilder()
                       .Integer(object.ObjectID)
                       .Integer(DataPosition(instance))
                       .Integer(instance->LastRunStep)
                       .Text(ValueToText(instance->Value))
                       .MultiLine(instance->Description));
        // Parse results write -1 as the run code when a result has no run.
        const std::string results =
            domainsection::OfObject("Parse Results", someClass.Name, someClass.ClassID, object.Name, object.ObjectID);
        key = 0;
        for (const TOMEParseRes* result : object.RunValues)
            Record(results, ++key,
                   RecordBuilder()
                       .Integer(result->Run != nullptr ? result->Run->RunCode : -1)
                       .Integer(result->RunStep)
                       .Integer(DataPosition(result->ParentData))
                       .Integer(object.ObjectID)
                       .Text(ValueToText(result->Value)));
    }

    void WriteComponents() {
        // The key counts every object, including skipped ones, so it matches the object's project
        // position.
        int key = 0;
        for (const TOMEDObject* object : data_.DObjects) {
            ++key;
            // The global object and objects of unexported classes give no component record.
            if (object == manager_.GetGlobalObject() || !Written(object)) continue;
            Record(domainsection::ComponentObjects, key,
                   RecordBuilder().Integer(ObjectIDOf(object->Parent)).Integer(object->ObjectID));
        }
    }

    void WriteLinks() {
        int key = 0;
        for (const TOMEDataLink* link : data_.DataLinks) {
            ++key;
            // A link is kept only when both ends exist and both objects belong to exported
            // classes.
            if (link->Source == nullptr || link->Destination == nullptr || !Written(link->SourceObject()) ||
                !Written(link->DestinationObject()))
                continue;
            Record(domainsection::DataLinks, key,
                   RecordBuilder()
                       .Integer(link->SourceObject()->ObjectID)
                       .Integer(DataPosition(link->Source))
                       .Integer(link->DestinationObject()->ObjectID)
                       .Integer(DataPosition(link->Destination))
                       .Integer(-1)
                       .Integer(link->Percentage)
                       .MultiLine(link->Comment));
        }
    }

    void WriteSaveValues() {
        int key = 0;
        for (const TOMESaveValue* entry : data_.SaveValues) {
            ++key;
            RecordBuilder record;
            // The key goes in both as the record key and as the first field; entries skipped below
            // still use up their key.
            record.Integer(key);
            if (entry->SaveType == SVT_DATAINST) {
                if (entry->DataInst == nullptr || !Written(entry->DataInst->Object)) continue;
                // Instance entries write -1 for the class and give the owning object's ID.
                record.Integer(-1).Integer(DataPosition(entry->DataInst)).Integer(entry->DataInst->Object->ObjectID);
                record.Integer(entry->SaveWhen).Word("Datainst");
            } else {
                if (entry->DataTemp == nullptr || written_.count(entry->DataTemp->Class) == 0) continue;
                // Template entries write -1 for the object and give the template's class ID.
                record.Integer(entry->DataTemp->Class->ClassID).Integer(TemplatePosition(entry->DataTemp)).Integer(-1);
                record.Integer(entry->SaveWhen).Word("Datatemp");
            }
            Record(domainsection::SaveValues, key, record);
        }
    }

    void WriteRuns() {
        int key = 0;
        for (const TOMEParseLib* run : data_.ParseLibs)
            Record(domainsection::RunLibraries, ++key,
                   RecordBuilder()
                       .Integer(run->RunCode)
                       .Name(run->Name)
                       .Name(run->Date)
                       .Name(run->Time)
                       .MultiLine(run->Description));
    }

    TOMEManager& manager_;
    const TOMEProjectData& data_;
    int mode_;
    const std::vector<TOMEClass*>* chosen_;
    std::set<const TOMEClass*> written_;
    IniFile ini_;
};

// Any old file is removed first, with errors ignored. Binary mode keeps the text's line ends as
// given. The stream is checked again after close, so a failed flush also throws.
void WriteTextFile(const std::string& fileName, const std::string& text) {
    std::error_code ignored;
    std::filesystem::remove(fileName, ignored);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create the file");
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write the file");
}

}  // namespace

// Builds the export text without touching any file.
std::string ExportDomainText(TOMEManager& manager, int mode, const std::vector<TOMEClass*>* classes) {
    return DomainWriter(manager, mode, classes).Write();
}

// Returns true only when the file was fully written. On any std::exception from building or
// writing, progress is ended, an error naming the file is shown and false is returned. On success
// the busy scope closes first, then the status, progress end and "Done." message follow.
bool ExportDomain(TOMEManager& manager, int mode, const std::vector<TOMEClass*>* classes,
                  const std::string& fileName) {
    HostServices& host = manager.Host();
    bool written = false;
    {
        BusyScope busy(host);
        try {
            WriteTextFile(fileName, ExportDomainText(manager, mode, classes));
            written = true;
        } catch (const std::exception& error) {
            host.EndProgress();
            host.ShowMessage(MessageKind::Error, "Could not export to " + fileName + ":\n" + error.what());
        }
    }
    if (!written) return false;
    host.ShowStatus("Done");
    host.EndProgress();
    host.ShowMessage(MessageKind::Information, "Done.");
    return true;
}

}  // namespace dorirav
