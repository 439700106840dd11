// Records of saved run values, run library entries, save-value entries, the
// objects excluded from runs and the run messages.

#include "model/items_run.h"
#include "model/records_support.h"
#include "model/tagged_stream.h"
#include "model/value.h"

namespace dorirav {

using records::IndexIn;
using records::ItemIn;
using records::Resolve;

// --- Saved run value ------------------------------------------------------------

std::uint8_t TOMEParseRes::LoadFromStream(TTaggedReader& reader) {
    try {
        // Value, ParentData and Run stay as pending indexes until UpdatePointers runs; RunStep is
        // plain data.
        pendingValue_ = reader.ReadInteger();
        pendingParentData_ = reader.ReadInteger();
        pendingRun_ = reader.ReadInteger();
        RunStep = reader.ReadInteger();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEParseRes::SaveToStream(TTaggedWriter& writer) const {
    // A missing value, data instance or run is written as -1.
    writer.WriteInteger(IndexIn(&TOMEProjectData::Values, Value));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataInsts, ParentData));
    writer.WriteInteger(IndexIn(&TOMEProjectData::ParseLibs, Run));
    writer.WriteInteger(RunStep);
    return 0;
}

void TOMEParseRes::UpdatePointers() {
    // Each pending index is consumed, so a repeated call keeps the resolved pointers.
    Resolve(ParentData, pendingParentData_, &TOMEProjectData::DataInsts);
    Resolve(Run, pendingRun_, &TOMEProjectData::ParseLibs);
    Resolve(Value, pendingValue_, &TOMEProjectData::Values);
}

// --- Run library entry ------------------------------------------------------------

std::uint8_t TOMEParseLib::LoadFromStream(TTaggedReader& reader) {
    try {
        // The fixed order is run code, description, date, name, time, then the results. Date and
        // Time are stored as strings.
        RunCode = reader.ReadInteger();
        Description = reader.ReadString();
        Date = reader.ReadString();
        Name = reader.ReadString();
        Time = reader.ReadString();
        // The run's results are read with full set to false; a failure there fails the whole
        // entry.
        if (ParseResults.LoadFromStream(reader, false) != 0) return LoadErrorCode;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEParseLib::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteInteger(RunCode);
    writer.WriteString(Description);
    writer.WriteString(Date);
    writer.WriteString(Name);
    writer.WriteString(Time);
    // A failing results list is reported as LoadErrorCode, and success as 0.
    return ParseResults.SaveToStream(writer, false) == 0 ? 0 : LoadErrorCode;
}

void TOMEParseLib::UpdatePointers() { ParseResults.UpdatePointers(); }

// --- Save-value entry -------------------------------------------------------------

std::uint8_t TOMESaveValue::LoadFromStream(TTaggedReader& reader) {
    try {
        // The data instance and data template stay as pending indexes for UpdatePointers.
        pendingDataInst_ = reader.ReadInteger();
        pendingDataTemp_ = reader.ReadInteger();
        // The stored integer is narrowed to its low byte before the enum cast: 257 becomes 1.
        SaveType = static_cast<TSaveValueType>(static_cast<std::uint8_t>(reader.ReadInteger()));
        SaveWhen = reader.ReadInteger();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMESaveValue::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataInsts, DataInst));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataTemps, DataTemp));
    writer.WriteInteger(SaveType);
    writer.WriteInteger(SaveWhen);
    return 0;
}

void TOMESaveValue::UpdatePointers() {
    Resolve(DataInst, pendingDataInst_, &TOMEProjectData::DataInsts);
    Resolve(DataTemp, pendingDataTemp_, &TOMEProjectData::DataTemps);
}

// --- Objects excluded from runs -------------------------------------------------------

std::uint8_t TObjectsNotToRunClass::LoadFromStream(TTaggedReader& reader, bool) {
    // Clearing first makes a reload replace the previous set, and leaves the set empty if the list
    // tag is missing.
    Clear();
    try {
        reader.ReadListBegin();
        const std::int32_t count = reader.ReadCount();
        for (std::int32_t i = 0; i < count; ++i) {
            // Each index is resolved immediately rather than kept as pending, so DObjects must
            // already be loaded in the current project data. An out-of-range index yields nullptr
            // and is skipped, and a repeated object is kept once, so the loaded set can be shorter
            // than the stored count.
            TOMEDObject* object = ItemIn(&TOMEProjectData::DObjects, reader.ReadInteger());
            if (object != nullptr && !Holds(*object)) AppendLoaded(object);
        }
        reader.ReadListEnd();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TObjectsNotToRunClass::SaveToStream(TTaggedWriter& writer, bool) const {
    writer.WriteListBegin();
    // The count is followed by one DObjects index per object; an object not found in DObjects is
    // written as -1.
    writer.WriteInteger(Count());
    for (const TOMEDObject* object : *this) writer.WriteInteger(IndexIn(&TOMEProjectData::DObjects, object));
    writer.WriteListEnd();
    return 0;
}

// --- Run messages ------------------------------------------------------------------

// Run message lists first appeared in files of this version.
constexpr int kRunMessagesVersion = 3;

std::uint8_t TModelRunMessagesList::LoadFromStream(TTaggedReader& reader) {
    // Clearing comes before the version check, so files older than version 3 load as an empty list
    // and return 0 without reading anything.
    entries_.clear();
    if (reader.FileVersion() < kRunMessagesVersion) return 0;
    try {
        reader.ReadListBegin();
        const std::int32_t count = reader.ReadCount();
        for (std::int32_t i = 0; i < count; ++i) {
            Entry entry;
            entry.Text = reader.ReadString();
            // Each entry is a string followed by an integer, read in the same order SaveToStream
            // writes them.
            entry.Number = reader.ReadInteger();
            entries_.push_back(std::move(entry));
        }
        reader.ReadListEnd();
    } catch (const ETaggedStreamError&) {
        // Stream errors here return ErrorCode, not LoadErrorCode.
        return ErrorCode;
    }
    return 0;
}

std::uint8_t TModelRunMessagesList::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteListBegin();
    // The list is always written, so files saved by this code carry it whatever version they were
    // loaded from.
    writer.WriteInteger(Count());
    for (const Entry& entry : entries_) {
        writer.WriteString(entry.Text);
        writer.WriteInteger(entry.Number);
    }
    writer.WriteListEnd();
    return 0;
}

}  // namespace dorirav
