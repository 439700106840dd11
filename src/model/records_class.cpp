// Records of classes, models with their symbol tables, data templates and
// symbols.

#include <memory>

#include "model/items_class.h"
#include "model/records_support.h"
#include "model/tagged_stream.h"
#include "model/value.h"

namespace dorirav {

using records::IndexIn;
using records::Resolve;

// --- Class ------------------------------------------------------------------

std::uint8_t TOMEClass::LoadFromStream(TTaggedReader& reader) {
    // Fields are read in exactly the order SaveToStream writes them. A stream error or a failing
    // sub-list returns LoadErrorCode, and fields assigned before the failure keep their new
    // values.
    try {
        Name = reader.ReadString();
        Description = reader.ReadString();
        // The icon is a boolean flag followed, only when the flag is true, by a binary string; a
        // false flag gives an empty icon without consuming more data.
        Icon = reader.ReadBoolean() ? reader.ReadBinary() : std::string();
        ClassID = reader.ReadInteger();
        // Both sub-lists are read with full set to false. A non-zero result from the first stops
        // the record before the second is read.
        if (Models.LoadFromStream(reader, false) != 0) return LoadErrorCode;
        if (DataTemplates.LoadFromStream(reader, false) != 0) return LoadErrorCode;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

// Any change to this order must be made in LoadFromStream as well. There is no catch here, so an
// ETaggedStreamError from the writer (a string too long for its four-byte length) propagates to
// the caller.
std::uint8_t TOMEClass::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteString(Name);
    writer.WriteString(Description);
    writer.WriteBoolean(HasIcon());
    if (HasIcon()) writer.WriteBinary(Icon);
    writer.WriteInteger(ClassID);
    if (Models.SaveToStream(writer, false) != 0) return LoadErrorCode;
    if (DataTemplates.SaveToStream(writer, false) != 0) return LoadErrorCode;
    return 0;
}

// A class keeps no pending index of its own, so resolving only passes through to its two
// sub-lists.
void TOMEClass::UpdatePointers() {
    Models.UpdatePointers();
    DataTemplates.UpdatePointers();
}

// --- Parse symbols ------------------------------------------------------------

std::uint8_t TOMEParseSymbol::LoadFromStream(TTaggedReader& reader) {
    // Flags is read as a 32-bit integer and narrowed to 16 bits, keeping only the low bits: a
    // stored 65537 becomes 1.
    try {
        Num = reader.ReadFloat();
        NumType = reader.ReadInteger();
        Name = reader.ReadString();
        Flags = static_cast<std::uint16_t>(reader.ReadInteger());
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

// Always returns 0. WriteInteger picks the smallest integer tag for each value, so the record's
// byte size depends on the values it holds.
std::uint8_t TOMEParseSymbol::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteFloat(Num);
    writer.WriteInteger(NumType);
    writer.WriteString(Name);
    writer.WriteInteger(Flags);
    return 0;
}

std::uint8_t TOMEParseSymbolList::LoadFromStream(TTaggedReader& reader, bool full) {
    // A symbol table has no main list to index into.
    if (!full) return LoadErrorCode;
    // Clearing first makes a reload replace the old symbols. If a later symbol fails, the symbols
    // already read stay in the list.
    items_.clear();
    try {
        reader.ReadListBegin();
        // ReadCount rejects a negative count, and any count larger than the bytes left, before the
        // loop starts.
        const std::int32_t count = reader.ReadCount();
        for (std::int32_t i = 0; i < count; ++i) {
            // A symbol is appended only after it has loaded successfully. A symbol that fails is
            // released by its unique_ptr when the method returns.
            auto symbol = std::make_unique<TOMEParseSymbol>();
            if (symbol->LoadFromStream(reader) != 0) return LoadErrorCode;
            items_.push_back(std::move(symbol));
        }
        reader.ReadListEnd();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEParseSymbolList::SaveToStream(TTaggedWriter& writer, bool full) const {
    // Saving accepts only the full form, matching the rule on loading.
    if (!full) return LoadErrorCode;
    writer.WriteListBegin();
    // The count comes before the items, where ReadCount expects it on loading.
    writer.WriteInteger(Count());
    // The result of each symbol's SaveToStream is ignored; as shown, it always returns 0.
    for (const auto& symbol : items_) symbol->SaveToStream(writer);
    writer.WriteListEnd();
    return 0;
}

// --- Model ------------------------------------------------------------------

// The Optimisation item first appeared in files of this version.
constexpr int kOptimisationVersion = 4;

std::uint8_t TOMEModel::LoadFromStream(TTaggedReader& reader) {
    // The call is made before the try block, so it happens even when reading fails at the first
    // item.
    NewCompiledRevision();  // whatever part of the compiled form the reading gets to
    try {
        // The class arrives as an index and waits in pendingClass_ until UpdatePointers resolves
        // it against the project's Classes list.
        pendingClass_ = reader.ReadInteger();
        Name = reader.ReadString();
        Description = reader.ReadString();
        Formula = reader.ReadString();
        if (Symbols.LoadFromStream(reader, false) != 0) return LoadErrorCode;
        CompiledCode = reader.ReadBinary();
        MainEntry = reader.ReadInteger();
        InitialisationEntry = reader.ReadInteger();
        FinalisationEntry = reader.ReadInteger();
        // Files older than version 4 carry no Optimisation item. For them nothing is read and the
        // value defaults to true; for example, FileVersion 3 gives true.
        Optimisation = reader.FileVersion() >= kOptimisationVersion ? reader.ReadBoolean() : true;
        // ParseSymbols is read in full form, the only form its list accepts, unlike Symbols above
        // it, which is read with full set to false.
        if (ParseSymbols.LoadFromStream(reader, true) != 0) return LoadErrorCode;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEModel::SaveToStream(TTaggedWriter& writer) const {
    // IndexIn writes -1 when Class is null or is missing from the current project's Classes.
    writer.WriteInteger(IndexIn(&TOMEProjectData::Classes, Class));
    writer.WriteString(Name);
    writer.WriteString(Description);
    writer.WriteString(Formula);
    if (Symbols.SaveToStream(writer, false) != 0) return LoadErrorCode;
    writer.WriteBinary(CompiledCode);
    writer.WriteInteger(MainEntry);
    writer.WriteInteger(InitialisationEntry);
    writer.WriteInteger(FinalisationEntry);
    writer.WriteBoolean(Optimisation);
    if (ParseSymbols.SaveToStream(writer, true) != 0) return LoadErrorCode;
    return 0;
}

void TOMEModel::UpdatePointers() {
    // Resolve consumes the pending index, so a second call to UpdatePointers leaves Class as it
    // is.
    Resolve(Class, pendingClass_, &TOMEProjectData::Classes);
    Symbols.UpdatePointers();
}

// --- Data template --------------------------------------------------------------

// Display names and precisions first appeared in files of these versions;
// versions up to kLastReservedVersion end the record with an unused integer.
constexpr int kDisplayNameVersion = 1;
constexpr int kPrecisionVersion = 5;
constexpr int kLastReservedVersion = 1;

std::uint8_t TOMEDataTemp::LoadFromStream(TTaggedReader& reader) {
    const int version = reader.FileVersion();
    try {
        pendingClass_ = reader.ReadInteger();
        Name = reader.ReadString();
        // Version-0 files store no display name. For them Name is reused, and the record holds one
        // string fewer.
        DisplayName = version >= kDisplayNameVersion ? reader.ReadString() : Name;
        const std::int32_t storedType = reader.ReadInteger();
        // The stored type is 1-based: stored values 1 to 4 become 0 to 3. Anything else, such as 0
        // or 7, falls back to datatype::InputOutput.
        DataType = storedType >= 1 && storedType <= 4 ? static_cast<std::uint8_t>(storedType - 1)
                                                      : datatype::InputOutput;
        Units = reader.ReadInteger();
        DefaultWidth = reader.ReadInteger();
        DefaultHeight = reader.ReadInteger();
        // Before version 5 nothing is read and Precision keeps its current value. A stored
        // precision that fails IsValidPrecision becomes VP_BYTE.
        if (version >= kPrecisionVersion) {
            const std::int32_t precision = reader.ReadInteger();
            Precision = IsValidPrecision(precision) ? static_cast<std::uint8_t>(precision) : std::uint8_t{VP_BYTE};
        }
        DefaultValueType = reader.ReadInteger();
        Description = reader.ReadString();
        // Versions up to 1 end with an integer that is read and discarded, so the reader stays
        // aligned with the next record.
        if (version <= kLastReservedVersion) reader.ReadInteger();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEDataTemp::SaveToStream(TTaggedWriter& writer) const {
    writer.WriteInteger(IndexIn(&TOMEProjectData::Classes, Class));
    writer.WriteString(Name);
    writer.WriteString(DisplayName);
    // Adding 1 restores the 1-based stored form; for example, DataType 0 is written as 1.
    writer.WriteInteger(DataType + 1);
    writer.WriteInteger(Units);
    writer.WriteInteger(DefaultWidth);
    writer.WriteInteger(DefaultHeight);
    // DisplayName and Precision are always written and the reserved integer never is, so saved
    // records follow the newest layout whatever the source file's version.
    writer.WriteInteger(Precision);
    writer.WriteInteger(DefaultValueType);
    writer.WriteString(Description);
    return 0;
}

void TOMEDataTemp::UpdatePointers() {
    // Class is the only reference a data template has to resolve.
    Resolve(Class, pendingClass_, &TOMEProjectData::Classes);
}

// --- Symbol -----------------------------------------------------------------

std::uint8_t TOMESymbol::LoadFromStream(TTaggedReader& reader) {
    try {
        // All three references stay as pending indexes until UpdatePointers runs. The order is
        // class, data template, model, and the save must match it.
        pendingClass_ = reader.ReadInteger();
        pendingDataTemplate_ = reader.ReadInteger();
        pendingModel_ = reader.ReadInteger();
        Name = reader.ReadString();
        Status = reader.ReadInteger();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMESymbol::SaveToStream(TTaggedWriter& writer) const {
    // Each reference is written as its index in the matching project list, or -1 when it is null.
    writer.WriteInteger(IndexIn(&TOMEProjectData::Classes, Class));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataTemps, DataTemplate));
    writer.WriteInteger(IndexIn(&TOMEProjectData::Models, Model));
    writer.WriteString(Name);
    writer.WriteInteger(Status);
    return 0;
}

void TOMESymbol::UpdatePointers() {
    // Each Resolve is independent of the others and consumes its own pending index.
    Resolve(Class, pendingClass_, &TOMEProjectData::Classes);
    Resolve(Model, pendingModel_, &TOMEProjectData::Models);
    Resolve(DataTemplate, pendingDataTemplate_, &TOMEProjectData::DataTemps);
}

}  // namespace dorirav
