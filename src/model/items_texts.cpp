// The texts that views show for items. A missing neighbour (an unbound
// reference) reads as an empty name rather than failing.

#include <string>
#include <vector>

#include "model/items.h"
#include "model/value.h"

namespace dorirav {

namespace {

// Codes stay hidden when there is no project context.
bool ShowCodes() {
    ProjectContext* context = CurrentContext();
    return context != nullptr && context->ShowIDs();
}

// An unbound object reads as an empty name rather than being dereferenced.
std::string ObjectNameOf(const TOMEDObject* object) { return object == nullptr ? std::string() : object->ObjectName(); }

std::string DisplayNameOf(const TOMEDataInst* instance) {
    // A data instance without a template reads as empty, the same as a missing instance.
    if (instance == nullptr || instance->DataTemplate == nullptr) return {};
    return instance->DataTemplate->DisplayName;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A section of the links hint: header and lines, each ended by a carriage
// return; nothing when there are no lines.
std::string Section(const char* header, const std::vector<std::string>& lines) {
    // Example: header "Inputs:" with lines {"a", "b"} gives "Inputs:\ra\rb\r".
    if (lines.empty()) return {};
    std::string text = header;
    text += '\r';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\r';
        text += lines[i];
    }
    return text + '\r';
}

}  // namespace

std::string TOMEDObject::ObjectName() const {
    // Example: Name "Pump" with ObjectID 5 gives "Pump (5)" when codes are shown, otherwise
    // "Pump".
    return ShowCodes() ? Name + " (" + std::to_string(ObjectID) + ")" : Name;
}

std::string TOMEDObject::MembershipText() const {
    // A top-level object has no parent to name, so it falls back to the fixed text.
    if (Parent == nullptr) return "Unknown object contains " + ObjectName();
    return Parent->ObjectName() + " owns " + ObjectName();
}

std::string TOMEDObject::ObjectModelLabel() const {
    ProjectContext* context = CurrentContext();
    // Without a context, or without the setting, mode 1 is used. Example for "Pump" with no model:
    // mode 0 gives "Pump [none]", mode 1 gives "Pump", and any other value gives the bare name.
    // Name is used here, never ObjectName, so ids never appear.
    const int mode = context == nullptr ? 1 : context->ReadSettingInteger("Settings", "Show models", 1);
    switch (mode) {
        case 0: return Name + " [" + (Model != nullptr ? Model->Name : std::string("none")) + "]";
        case 1: return Model != nullptr ? Name + " [" + Model->Name + "]" : Name;
        default: return Name;
    }
}

std::string TOMEDObject::ObjectLinksText() const {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> childLinks;
    std::vector<std::string> parentLinks;

    // Both ends must exist and have the same parent; two top-level objects count as siblings
    // because both parents are null. A link with a missing end is neither an input nor an output.
    auto sameParent = [](const TOMEDataLink* link) {
        const TOMEDObject* source = link->SourceObject();
        const TOMEDObject* destination = link->DestinationObject();
        return source != nullptr && destination != nullptr && source->Parent == destination->Parent;
    };
    for (const TOMEDataLink* link : IncomingLinks)
        if (sameParent(link)) inputs.push_back(link->IncomingLinkText());
    for (const TOMEDataLink* link : OutgoingLinks)
        if (sameParent(link)) outputs.push_back(link->OutgoingLinkText());

    // Both directions are scanned, so one link can land in both child and parent sections; both
    // sections use the outgoing form whatever the link's direction.
    for (const TOMEDataLinkList* links : {&IncomingLinks, &OutgoingLinks}) {
        for (const TOMEDataLink* link : *links) {
            const TOMEDObject* source = link->SourceObject();
            const TOMEDObject* destination = link->DestinationObject();
            if ((source != nullptr && source->Parent == this) || (destination != nullptr && destination->Parent == this))
                childLinks.push_back(link->OutgoingLinkText());
            // A top-level object has no parent links.
            if (Parent != nullptr && (source == Parent || destination == Parent))
                parentLinks.push_back(link->OutgoingLinkText());
        }
    }

    std::string text = Section("Inputs:", inputs) + Section("Outputs:", outputs) +
                       Section("Child Links:", childLinks) + Section("Parent Links:", parentLinks);
    // Drops the carriage return that closes the last section; only inputs {"a"} gives
    // "Inputs:\ra", and no links give an empty text.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string TOMEDataInst::DataInstText() const {
    std::string text;
    if (DataTemplate != nullptr) {
        text = DataTemplate->DisplayName;
        // The unit is added only when Units is positive.
        if (DataTemplate->Units > 0) text += " (" + DataTemplate->UnitText() + ")";
    }
    // The value is appended even without a template, giving ": <description>".
    if (Value != nullptr) text += ": " + Value->Describe();
    return text;
}

std::string TOMEDataLink::LinkText() const {
    return ObjectNameOf(SourceObject()) + ": " + DisplayNameOf(Source) + " -> " + ObjectNameOf(DestinationObject()) +
           ": " + DisplayNameOf(Destination);
}

std::string TOMEDataLink::LinkShortText() const {
    // Example: Percentage 50 gives "50%: <src data> -> <dst data>".
    return std::to_string(Percentage) + "%: " + DisplayNameOf(Source) + " -> " + DisplayNameOf(Destination);
}

std::string TOMEDataLink::OutgoingLinkText() const {
    return DisplayNameOf(Source) + " -> " + ObjectNameOf(DestinationObject()) + ": " + DisplayNameOf(Destination);
}

std::string TOMEDataLink::IncomingLinkText() const {
    return DisplayNameOf(Destination) + " <- " + ObjectNameOf(SourceObject()) + ": " + DisplayNameOf(Source);
}

std::string TOMEParseRes::MakeParseResName() const {
    // With no run the name part is empty, giving "<data> - Run  - Step 3".
    return DisplayNameOf(ParentData) + " - Run " + (Run != nullptr ? Run->Name : std::string()) + " - Step " +
           std::to_string(RunStep);
}

std::string TOMEParseLib::MakeParseLibName() const {
    std::string text = Name;
    // The run code is shown only when codes are shown.
    if (ShowCodes()) text += " [" + std::to_string(RunCode) + "]";
    return text + " (" + Time + ", " + Date + ")";
}

std::string TOMESaveValue::MakeSaveValueName() const {
    std::string text;
    // A SaveType outside the two known values gives the fixed text and skips the timing suffix.
    switch (SaveType) {
        case SVT_DATAINST:
            text = Quoted(DisplayNameOf(DataInst)) + ", Object " +
                   Quoted(DataInst != nullptr && DataInst->Object != nullptr ? DataInst->Object->Name : std::string());
            break;
        case SVT_DATATEMP:
            text = Quoted(DataTemp != nullptr ? DataTemp->DisplayName : std::string()) + ", Class " +
                   Quoted(DataTemp != nullptr && DataTemp->Class != nullptr ? DataTemp->Class->Name : std::string());
            break;
        default: return "[no information]";
    }
    // An unknown SaveWhen leaves the text without a timing suffix.
    switch (SaveWhen) {
        case savewhen::BeforeStart: return text + " - Before start";
        case savewhen::AfterFinish: return text + " - After finish";
        case savewhen::EachTimeStep: return text + " - Each time step";
        case savewhen::MakeTemporal: return text + " - Make temporal";
        default: return text;
    }
}

}  // namespace dorirav
