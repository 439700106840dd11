#pragma once
// The items of the running system: domain objects, their data instances and
// the data links between them.

#include <cstdint>
#include <string>

#include "model/abstract_object.h"
#include "model/item_list.h"

namespace dorirav {

class TOMEDObject final : public TOMEAbstractObject {
public:
    TOMEDObject();
    // Destroys the object's links, children, saved run values and data
    // instances, and leaves its parent.
    ~TOMEDObject() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDiagramLayout(const std::string& value);
    void SetDescription(const std::string& value);
    void SetLastRunID(std::int32_t value);
    void SetModel(TOMEModel* value);
    void SetName(const std::string& value);
    void SetClass(TOMEClass* value);
    void SetObjectID(std::int32_t value);
    // Moves the object under another parent (none for the top), announcing
    // the membership changes. Returns false, changing nothing, for the
    // current parent, an object outside its main list, or a parent inside
    // this object (which would make the hierarchy a loop).
    bool SetParent(TOMEDObject* parent);
    // True when `object` is this object or lies somewhere inside it.
    bool Contains(const TOMEDObject* object) const;

    // Name, with " (" + ObjectID + ")" when codes are shown.
    std::string ObjectName() const;
    // "<parent> owns <this>", or "Unknown object contains <this>".
    std::string MembershipText() const;
    // Name with the model name in brackets, by the "Show models" setting.
    std::string ObjectModelLabel() const;
    // The links hint of the system view: inputs, outputs, child and parent
    // links, sections separated by carriage returns.
    std::string ObjectLinksText() const;

    // What a run reads of every object at every step comes first, so that
    // it shares as few cache lines as it can; the texts come last.
    std::int32_t ObjectID = -1;
    std::int32_t LastRunID = -1;
    TOMEClass* Class = nullptr;
    TOMEModel* Model = nullptr;
    TOMEDObject* Parent = nullptr;
    TOMEDObjectList Children;
    TOMEDataInstList DataInstances;
    TOMEDataLinkList IncomingLinks;
    TOMEDataLinkList OutgoingLinks;
    TOMEParseResList RunValues;
    std::string Name;
    std::string Description;
    std::string DiagramLayout;

private:
    // Keeps childPosition_.
    friend class TOMEAbstractList;

    int pendingClass_ = kNoPendingIndex;
    int pendingParent_ = kNoPendingIndex;
    int pendingModel_ = kNoPendingIndex;
    // Where its parent's children list last saw this object.
    mutable std::int32_t childPosition_ = -1;
};

class TOMEDataInst final : public TOMEAbstractObject {
public:
    TOMEDataInst();
    // Destroys its links, its value and the save-value entries naming it;
    // saved run values of it lose their parent data.
    ~TOMEDataInst() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetDataTemplate(TOMEDataTemp* value);
    void SetDescription(const std::string& value);
    void SetLastRunStep(std::int32_t value);
    void SetObject(TOMEDObject* value);

    // Template display name, unit and the value's description.
    std::string DataInstText() const;

    // Run data first, the text last (as for objects).
    std::int32_t LastRunStep = 0;
    TOMEDataTemp* DataTemplate = nullptr;
    TOMEDObject* Object = nullptr;
    // Owned. Set by the main value list when the value is added; a value
    // being destroyed sets it back to none.
    TOMEValue* Value = nullptr;
    TOMEDataLinkList IncomingLinks;
    TOMEDataLinkList OutgoingLinks;
    std::string Description;

private:
    int pendingValue_ = kNoPendingIndex;
    int pendingObject_ = kNoPendingIndex;
    int pendingDataTemplate_ = kNoPendingIndex;
};

class TOMEDataLink final : public TOMEAbstractObject {
public:
    TOMEDataLink();
    ~TOMEDataLink() override;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

    void SetComment(const std::string& value);
    void SetDestination(TOMEDataInst* value);
    void SetPercentage(std::int32_t value);
    void SetSource(TOMEDataInst* value);

    // Percentage / 100.
    double Factor() const { return Percentage / 100.0; }
    TOMEDObject* SourceObject() const;
    TOMEDObject* DestinationObject() const;

    // "<src object>: <src data> -> <dst object>: <dst data>"
    std::string LinkText() const;
    // "<percentage>%: <src data> -> <dst data>"
    std::string LinkShortText() const;
    // "<src data> -> <dst object>: <dst data>"
    std::string OutgoingLinkText() const;
    // "<dst data> <- <src object>: <src data>"
    std::string IncomingLinkText() const;

    TOMEDataInst* Source = nullptr;
    TOMEDataInst* Destination = nullptr;
    std::int32_t Percentage = 0;
    std::string Comment;

private:
    int pendingSource_ = kNoPendingIndex;
    int pendingDestination_ = kNoPendingIndex;
};

}  // namespace dorirav
