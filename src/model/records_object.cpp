// Records of objects, data instances and data links.

#include "model/items_object.h"
#include "model/records_support.h"
#include "model/tagged_stream.h"
#include "model/value.h"

namespace dorirav {

using records::IndexIn;
using records::Resolve;

// --- Object -------------------------------------------------------------------

std::uint8_t TOMEDObject::LoadFromStream(TTaggedReader& reader) {
    try {
        // Parent indexes DObjects itself, so an object may name a parent that comes later in the
        // same list; it is resolved only in UpdatePointers.
        pendingClass_ = reader.ReadInteger();
        pendingParent_ = reader.ReadInteger();
        pendingModel_ = reader.ReadInteger();
        Name = reader.ReadString();
        Description = reader.ReadString();
        DiagramLayout = reader.ReadBinary();
        LastRunID = reader.ReadInteger();
        ObjectID = reader.ReadInteger();
        // Each list stops the record at its first failure.
        if (Children.LoadFromStream(reader, false) || DataInstances.LoadFromStream(reader, false) ||
            IncomingLinks.LoadFromStream(reader, false) || OutgoingLinks.LoadFromStream(reader, false) ||
            RunValues.LoadFromStream(reader, false))
            return LoadErrorCode;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEDObject::SaveToStream(TTaggedWriter& writer) const {
    // A root object has a null Parent, which is written as -1.
    writer.WriteInteger(IndexIn(&TOMEProjectData::Classes, Class));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DObjects, Parent));
    writer.WriteInteger(IndexIn(&TOMEProjectData::Models, Model));
    writer.WriteString(Name);
    writer.WriteString(Description);
    writer.WriteBinary(DiagramLayout);
    writer.WriteInteger(LastRunID);
    writer.WriteInteger(ObjectID);
    // The || operator stops at the first list that fails, so the later lists are not written and
    // the output stays partial. The failure is reported as LoadErrorCode.
    if (Children.SaveToStream(writer, false) || DataInstances.SaveToStream(writer, false) ||
        IncomingLinks.SaveToStream(writer, false) || OutgoingLinks.SaveToStream(writer, false) ||
        RunValues.SaveToStream(writer, false))
        return LoadErrorCode;
    return 0;
}

void TOMEDObject::UpdatePointers() {
    // The object's own three references are resolved first, then the five sub-lists in the order
    // they were read.
    Resolve(Class, pendingClass_, &TOMEProjectData::Classes);
    Resolve(Model, pendingModel_, &TOMEProjectData::Models);
    Resolve(Parent, pendingParent_, &TOMEProjectData::DObjects);
    Children.UpdatePointers();
    DataInstances.UpdatePointers();
    IncomingLinks.UpdatePointers();
    OutgoingLinks.UpdatePointers();
    RunValues.UpdatePointers();
}

// --- Data instance --------------------------------------------------------------

std::uint8_t TOMEDataInst::LoadFromStream(TTaggedReader& reader) {
    try {
        // The order is fixed by the format: value, object, description, last run step, then the
        // data template after the run step. SaveToStream must match it.
        pendingValue_ = reader.ReadInteger();
        pendingObject_ = reader.ReadInteger();
        Description = reader.ReadString();
        LastRunStep = reader.ReadInteger();
        pendingDataTemplate_ = reader.ReadInteger();
        // An instance has link lists of its own, separate from the lists of its object.
        if (IncomingLinks.LoadFromStream(reader, false) != 0) return LoadErrorCode;
        if (OutgoingLinks.LoadFromStream(reader, false) != 0) return LoadErrorCode;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEDataInst::SaveToStream(TTaggedWriter& writer) const {
    // Value is written as its index in the project's Values, or -1 when the instance has none.
    writer.WriteInteger(IndexIn(&TOMEProjectData::Values, Value));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DObjects, Object));
    writer.WriteString(Description);
    writer.WriteInteger(LastRunStep);
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataTemps, DataTemplate));
    if (IncomingLinks.SaveToStream(writer, false) != 0) return LoadErrorCode;
    if (OutgoingLinks.SaveToStream(writer, false) != 0) return LoadErrorCode;
    return 0;
}

void TOMEDataInst::UpdatePointers() {
    Resolve(Object, pendingObject_, &TOMEProjectData::DObjects);
    Resolve(Value, pendingValue_, &TOMEProjectData::Values);
    Resolve(DataTemplate, pendingDataTemplate_, &TOMEProjectData::DataTemps);
    IncomingLinks.UpdatePointers();
    OutgoingLinks.UpdatePointers();
}

// --- Data link ------------------------------------------------------------------

std::uint8_t TOMEDataLink::LoadFromStream(TTaggedReader& reader) {
    try {
        // Both endpoints are data instances, stored as indexes into DataInsts.
        pendingSource_ = reader.ReadInteger();
        pendingDestination_ = reader.ReadInteger();
        Comment = reader.ReadString();
        Percentage = reader.ReadInteger();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMEDataLink::SaveToStream(TTaggedWriter& writer) const {
    // Source and Destination both use DataInsts, so a link's two indexes can be compared directly.
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataInsts, Source));
    writer.WriteInteger(IndexIn(&TOMEProjectData::DataInsts, Destination));
    writer.WriteString(Comment);
    writer.WriteInteger(Percentage);
    return 0;
}

void TOMEDataLink::UpdatePointers() {
    Resolve(Source, pendingSource_, &TOMEProjectData::DataInsts);
    Resolve(Destination, pendingDestination_, &TOMEProjectData::DataInsts);
    // This is called only after both endpoints are resolved, so it sees the final Source and
    // Destination rather than the values they held before resolving.
    KeyFieldsChanged();
}

}  // namespace dorirav
