// The parts of a value that reach into the project: its parent, its place in
// the main lists, its temporal definition and its project record.

#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#include "model/items.h"
#include "model/project_data.h"
#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav {

// The parent's back-pointer is cleared only if it still names this value, so a parent that already
// took another value keeps it.
TOMEValue::~TOMEValue() {
    delete std::exchange(temporal_, nullptr);
    if (TOMEDataInst* instance = DataInstParent()) {
        if (instance->Value == this) instance->Value = nullptr;
    } else if (TOMEParseRes* result = ParseResParent()) {
        if (result->Value == this) result->Value = nullptr;
    }
    LeaveMainList();
}

void TOMEValue::MakeTemporal() {
    // Assigns rather than adds, so any other flag bits are dropped.
    flags_ = VF_MATRIX | VF_TEMPORAL;
    // A definition is created only once; a second call only sends the change notice again.
    if (!temporal_) {
        auto* definition = new TOMETemporal();
        AdoptTemporal(definition);
        TOMEProjectData* project = CurrentProjectData();
        // The definition joins the project's temporal list only while this value is in the main
        // list and a project exists.
        if (InMainList && project) project->Temporals.Add(definition);
    }
    NotifyChange(change::Changed);
}

void TOMEValue::SetParent(TOMEAbstractObject* item) {
    parent_ = item;
    // A null item clears parent_ but keeps the previous parentKind_.
    if (item) parentKind_ = dynamic_cast<TOMEDataInst*>(item) ? kParentDataInst : kParentParseRes;
    NotifyChange(change::Changed);
}

TOMEDataInst* TOMEValue::DataInstParent() const {
    // The stored kind and the dynamic type must both agree; otherwise the result is null.
    return parentKind_ == kParentDataInst ? dynamic_cast<TOMEDataInst*>(parent_) : nullptr;
}

TOMEParseRes* TOMEValue::ParseResParent() const {
    return parentKind_ == kParentParseRes ? dynamic_cast<TOMEParseRes*>(parent_) : nullptr;
}

std::string TOMEValue::LocationText() const {
    const TOMEDataInst* instance = DataInstParent();
    // For a parse result, the location comes from its ParentData, so both kinds give "<template
    // display name> in <object name>"; a missing link gives an empty text.
    if (const TOMEParseRes* result = ParseResParent()) instance = result->ParentData;
    if (!instance || !instance->DataTemplate || !instance->Object) return {};
    return instance->DataTemplate->DisplayName + " in " + instance->Object->Name;
}

int TOMEValue::IndexOf() const {
    const TOMEProjectData* project = CurrentProjectData();
    return project ? project->Values.IndexOf(this) : -1;
}

// Writes the fields in the exact order LoadFromStream reads them back. Any std::exception becomes
// LoadErrorCode.
std::uint8_t TOMEValue::SaveToStream(TTaggedWriter& writer) const {
    try {
        writer.WriteInteger(width_);
        writer.WriteInteger(height_);
        writer.WriteInteger(precision_);
        writer.WriteInteger(valueId_);
        writer.WriteInteger(flags_);
        // -1 stands for "no temporal definition".
        writer.WriteInteger(temporal_ ? temporal_->IndexOf() : -1);
        writer.WriteInteger(parentKind_);
        std::int32_t parentIndex = -1;
        // -1 stands for "no parent".
        if (parent_) parentIndex = parentKind_ <= kParentParseRes ? parent_->IndexOf() : 0;
        writer.WriteInteger(parentIndex);
        writer.WriteBinary(std::string_view(reinterpret_cast<const char*>(data_.get()),
                                            static_cast<std::size_t>(dataSize_)));
    } catch (const std::exception&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEValue::LoadFromStream(TTaggedReader& reader) {
    try {
        const std::int32_t width = reader.ReadInteger();
        const std::int32_t height = reader.ReadInteger();
        const std::int32_t precision = reader.ReadInteger();
        const std::int32_t id = reader.ReadInteger();
        const std::int32_t flags = reader.ReadInteger();
        const std::int32_t temporalIndex = reader.ReadInteger();
        const std::int32_t parentKind = reader.ReadInteger();
        const std::int32_t parentIndex = reader.ReadInteger();
        // Every field is read before anything is checked, so a rejected record has still been
        // fully consumed.
        const std::string elements = reader.ReadBinary();
        if (width < 1 || height < 1 || !IsValidPrecision(precision)) return LoadErrorCode;
        const auto typedPrecision = static_cast<ValuePrecType>(precision);
        // The size is checked against the bytes present before anything is allocated.
        const std::int64_t count = std::int64_t{width} * height;
        const auto elementWidth = static_cast<std::size_t>(ElementWidth(typedPrecision));
        if (elements.size() % elementWidth != 0 ||
            count != static_cast<std::int64_t>(elements.size() / elementWidth))
            return LoadErrorCode;
        precision_ = typedPrecision;
        if (!AllocateData(width, height)) return LoadErrorCode;
        // The size check above makes the byte count equal to width × height elements.
        std::memcpy(data_.get(), elements.data(), elements.size());
        valueId_ = id;
        flags_ = flags;
        parentKind_ = static_cast<std::uint8_t>(parentKind);
        // Kept as indices until UpdatePointers resolves them against the project's lists.
        loadedTemporalIndex_ = temporalIndex;
        loadedParentIndex_ = parentIndex;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

void TOMEValue::UpdatePointers() {
    const TOMEProjectData* project = CurrentProjectData();
    if (!project) return;
    AdoptTemporal(project->Temporals.ItemAt(loadedTemporalIndex_));
    // A parent that holds another value does not own this one and could go
    // without telling it, so the link is dropped; a parent without a value
    // takes this one.
    TOMEValue** parentValue = nullptr;
    // The link starts as null, so a kind with no matching item leaves the value without a parent.
    parent_ = nullptr;
    if (parentKind_ == kParentDataInst) {
        if (TOMEDataInst* instance = project->DataInsts.ItemAt(loadedParentIndex_)) {
            parent_ = instance;
            parentValue = &instance->Value;
        }
    } else if (parentKind_ == kParentParseRes) {
        if (TOMEParseRes* result = project->ParseResults.ItemAt(loadedParentIndex_)) {
            parent_ = result;
            parentValue = &result->Value;
        }
    }
    if (!parentValue) return;
    // An empty slot takes this value, a slot already holding this value is left as it is, and a
    // slot holding another value drops the link.
    if (*parentValue == nullptr)
        *parentValue = this;
    else if (*parentValue != this)
        parent_ = nullptr;
}

}  // namespace dorirav
