#pragma once
// The items of runs: saved run values and the run library entries that hold
// them, the data-to-save configuration, the set of objects excluded from
// runs and the user messages of models.

#include <cstdint>
#include <string>
#include <vector>

#include "model/abstract_object.h"
#include "model/item_list.h"

namespace dorirav {

// The value of one data instance at one step of one saved run.
class TOMEParseRes final : public TOMEAbstractObject {
public:
    TOMEParseRes();
    // Leaves its object's RunValues and its run, and destroys its value.
    ~TOMEParseRes() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    // Sends no notice. A listed saved value moves to the RunValues of the
    // new data's object.
    void SetParentData(TOMEDataInst* value);
    void SetRun(TOMEParseLib* value);
    void SetRunStep(std::int32_t value);

    // "<template display name> - Run <run name> - Step <step>"
    std::string MakeParseResName() const;

    TOMEDataInst* ParentData = nullptr;
    TOMEParseLib* Run = nullptr;
    std::int32_t RunStep = 0;
    // Owned. Set by the main value list when the value is added; a value
    // being destroyed sets it back to none.
    TOMEValue* Value = nullptr;

private:
    int pendingValue_ = kNoPendingIndex;
    int pendingParentData_ = kNoPendingIndex;
    int pendingRun_ = kNoPendingIndex;
};

// A run library entry: one saved run.
class TOMEParseLib final : public TOMEAbstractObject {
public:
    TOMEParseLib();
    // Destroys its saved run values.
    ~TOMEParseLib() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDate(const std::string& value);
    void SetDescription(const std::string& value);
    void SetName(const std::string& value);
    void SetTime(const std::string& value);

    // Name [+ " [" + RunCode + "]"] + " (" + Time + ", " + Date + ")"
    std::string MakeParseLibName() const;

    std::string Date;
    std::string Description;
    std::string Name;
    std::int32_t RunCode = -1;
    std::string Time;
    TOMEParseResList ParseResults;
};

enum TSaveValueType : std::uint8_t {
    SVT_DATATEMP = 0,
    SVT_DATAINST = 1,
};

// When a save-value entry saves (SaveWhen).
namespace savewhen {
inline constexpr std::int32_t BeforeStart = 0;
inline constexpr std::int32_t AfterFinish = 1;
inline constexpr std::int32_t EachTimeStep = 2;
inline constexpr std::int32_t MakeTemporal = 3;
}  // namespace savewhen

// An entry of the data-to-save configuration: a data template (in every
// object of its class) or one data instance.
class TOMESaveValue final : public TOMEAbstractObject {
public:
    TOMESaveValue();
    ~TOMESaveValue() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    // A different instance also makes the entry SVT_DATAINST.
    void SetDataInst(TOMEDataInst* value);
    // A different template also makes the entry SVT_DATATEMP.
    void SetDataTemp(TOMEDataTemp* value);
    void SetSaveType(TSaveValueType value);
    void SetSaveWhen(std::int32_t value);

    // "\"Rainfall\", Class \"Catchment\" - Each time step" and the like.
    std::string MakeSaveValueName() const;

    TOMEDataInst* DataInst = nullptr;
    TOMEDataTemp* DataTemp = nullptr;
    TSaveValueType SaveType = SVT_DATATEMP;
    std::int32_t SaveWhen = savewhen::BeforeStart;

private:
    int pendingDataInst_ = kNoPendingIndex;
    int pendingDataTemp_ = kNoPendingIndex;
};

// The objects excluded from runs. Refers to objects (a destroyed object
// drops out).
class TObjectsNotToRunClass final : public TOMEDObjectList {
public:
    static constexpr std::uint8_t ErrorCode = 14;

    TObjectsNotToRunClass();

    // Both announce (0 or 1, 17, 0, 0, object) and mark the project
    // modified; Exclude needs a project manager.
    void Exclude(TOMEDObject* object);
    void Include(TOMEDObject* object);
    void ClearAll();
    bool IsExcluded(const TOMEDObject* object) const;
    // Adds every member to `list` (duplicates refused as by Add).
    void AddAllTo(TOMEDObjectList& list) const;
    // Becomes the members of `list`.
    void AssignFrom(const TOMEDObjectList& list);

    // Members as indexes into the main object list, resolved at once when
    // loading (the objects are loaded first). `full` is ignored.
    std::uint8_t LoadFromStream(TTaggedReader& reader, bool full = true) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer, bool full = true) const override;
};

// The user messages of the models: texts with a number each.
class TModelRunMessagesList {
public:
    static constexpr std::uint8_t ErrorCode = 14;

    struct Entry {
        std::string Text;
        std::int32_t Number = 0;
    };

    void Add(const std::string& text, std::int32_t number) { entries_.push_back({text, number}); }
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The text of the first entry with this number; empty when none.
    std::string MessageText(std::int32_t number) const;

    // Files before version 3 have no such list: loading reads nothing.
    std::uint8_t LoadFromStream(TTaggedReader& reader);
    std::uint8_t SaveToStream(TTaggedWriter& writer) const;

private:
    std::vector<Entry> entries_;
};

}  // namespace dorirav
