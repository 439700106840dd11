/*
 * Builds the plain strings the object trees show, and the order of an object's data instances.
 * Labels, the data view caption and the hover hints are joined from model items. The helpers at
 * the top turn a null instance, template, object or value into an empty string, so a link with a
 * missing end still yields text. ObjectHasNoData feeds both ObjectNodeText and ObjectDataCaption,
 * and ModelSymbolName feeds TemplateInUse and the hints' template lines.
 */
#include "ui/structure/object_views_text.h"

#include <algorithm>
#include <cctype>

#include "model/calendar.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav {

namespace {

std::string DisplayNameOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->DataTemplate != nullptr ? instance->DataTemplate->DisplayName
                                                                    : std::string();
}

std::string ObjectNameOf(const TOMEDObject* object) { return object != nullptr ? object->ObjectName() : std::string(); }

std::string DescribeValueOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->Value != nullptr ? instance->Value->Describe() : std::string();
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Model symbol and data type lines of a template, as the hints show them.
std::string TemplateLines(const TOMEDObject* object, const TOMEDataTemp* dataTemplate) {
    std::string text;
    const std::string symbol = ModelSymbolName(object, dataTemplate);
    if (!symbol.empty()) text += "\nModel symbol: " + symbol;
    if (dataTemplate != nullptr) text += "\nType: " + dataTemplate->DataTypeName();
    return text;
}

std::string JoinedShortTexts(const std::vector<const TOMEDataLink*>& links) {
    std::string text;
    for (const TOMEDataLink* link : links) text += (text.empty() ? "" : "\n") + link->LinkShortText();
    return text;
}

}  // namespace

bool ObjectHasNoData(const TOMEDObject& object, const TOMEDataInst* leaving) {
    // Stops at the first instance that is not a scalar holding 0. Instances of scalar 0 and scalar
    // 3 give false at the second, and no instances give true. Skipping `leaving` tests the object
    // as it will be once that instance is gone.
    for (const TOMEDataInst* instance : object.DataInstances) {
        if (instance == leaving) continue;
        const TOMEValue* value = instance->Value;
        if (value == nullptr || !value->IsScalar() || !value->HasData() || value->GetScalar() != 0) return false;
    }
    return true;
}

std::string ObjectNodeText(const TOMEDObject& object, const TObjectsNotToRunClass& notToRun, bool markNoData,
                           const TOMEDataInst* leaving) {
    std::string text = object.ObjectName();
    // The no-data mark comes first, so a label can end in " - No data! - disabled".
    if (markNoData && ObjectHasNoData(object, leaving)) text += " - No data!";
    if (notToRun.IsExcluded(&object)) text += " - disabled";
    return text;
}

std::string LinkNodeText(const TOMEDataLink& link, bool incoming) {
    const TOMEDataInst* other = incoming ? link.Source : link.Destination;
    // The other end is the source for an incoming link and the destination otherwise. A missing
    // end or object leaves its name empty, and the percentage is printed by std::to_string.
    return (incoming ? "<- " : "-> ") + DisplayNameOf(other) + " of " + ObjectNameOf(other ? other->Object : nullptr) +
           " - " + std::to_string(link.Percentage) + "%: " + DescribeValueOf(other);
}

bool ComesBefore(const TOMEDataInst& a, const TOMEDataInst& b) {
    // An instance without a template sorts with type 255, after every type below it.
    const int typeA = a.DataTemplate != nullptr ? a.DataTemplate->DataType : 255;
    const int typeB = b.DataTemplate != nullptr ? b.DataTemplate->DataType : 255;
    if (typeA != typeB) return typeA < typeB;
    return Lowered(DisplayNameOf(&a)) < Lowered(DisplayNameOf(&b));
}

std::vector<TOMEDataInst*> SortedDataInstances(const TOMEDObject& object) {
    std::vector<TOMEDataInst*> instances(object.DataInstances.begin(), object.DataInstances.end());
    // stable_sort keeps the stored order of instances that are equal in type and lowered name.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const TOMEDataInst* a, const TOMEDataInst* b) { return ComesBefore(*a, *b); });
    return instances;
}

bool TemplateInUse(const TOMEDataInst& instance) {
    const TOMEDataTemp* dataTemplate = instance.DataTemplate;
    const TOMEDObject* object = instance.Object;
    if (dataTemplate == nullptr || object == nullptr) return false;
    // Without a model, an instance counts as in use whenever its template's class has any
    // template. With a model, it counts only when a symbol is bound to its template.
    if (object->Model == nullptr) return dataTemplate->Class != nullptr && !dataTemplate->Class->DataTemplates.Empty();
    return !ModelSymbolName(object, dataTemplate).empty();
}

std::string ModelSymbolName(const TOMEDObject* object, const TOMEDataTemp* dataTemplate) {
    if (object == nullptr || object->Model == nullptr || dataTemplate == nullptr) return {};
    // The first bound symbol in the model's list gives the name.
    for (const TOMESymbol* symbol : object->Model->Symbols)
        if (symbol->DataTemplate == dataTemplate) return symbol->Name;
    return {};
}

std::string ObjectDataCaption(const TOMEDObject& object) {
    std::string caption;
    // The global class is tested before the parent. The no-data mark is added in each case,
    // testing all instances.
    if (IsGlobalClass(object.Class))
        caption = "Global Data";
    else if (object.Parent != nullptr)
        caption = "Object Data - " + object.ObjectName() + " - child of " + object.Parent->ObjectName();
    else
        caption = "Object Data - " + object.ObjectName();
    if (ObjectHasNoData(object)) caption += " - No data!";
    return caption;
}

std::string ClassHint(const TOMEClass& someClass) {
    std::string text = "Class: " + someClass.Name;
    if (!someClass.Description.empty()) text += "\n" + someClass.Description;
    return text;
}

std::string ObjectHint(const TOMEDObject& object) {
    std::string text = "Object: " + object.Name + "\n";
    // The Parent line is left out for the global class. A missing parent or class leaves its name
    // empty, while a missing model reads "None".
    if (!IsGlobalClass(object.Class)) text += "Parent: " + (object.Parent ? object.Parent->Name : std::string()) + "\n";
    text += "Class: " + (object.Class ? object.Class->Name : std::string()) + "\n";
    text += "Model: " + (object.Model ? object.Model->Name : std::string("None"));
    if (!object.Description.empty()) text += "\n" + object.Description;
    return text;
}

std::string DataInstanceHint(const TOMEDataInst& instance) {
    const TOMEDataTemp* dataTemplate = instance.DataTemplate;
    std::string text = "Data instance: " + DisplayNameOf(&instance) + " in " + ObjectNameOf(instance.Object);
    text += TemplateLines(instance.Object, dataTemplate);
    const TOMEValue* value = instance.Value;
    if (value != nullptr && value->IsTemporal() && value->Temporal() != nullptr) {
        const TOMETemporal& temporal = *value->Temporal();
        const double step = temporal.StepLength();
        // The end is formatted from EndDate plus one step length.
        text += "\nTemporal: Start - " + FormatStepDate(step, temporal.StartDate()) + "; End - " +
                FormatStepDate(step, temporal.EndDate() + step) + "; Increment - " + StepUnitName(step, true);
    }
    if (dataTemplate != nullptr && !dataTemplate->Description.empty())
        text += "\nDescription: " + dataTemplate->Description;
    return text;
}

std::string SavedValueHint(const TOMEParseRes& saved) {
    const TOMEValue* value = saved.Value;
    // A saved result without a value gives "Saved Data: " alone.
    return "Saved Data: " + (value ? value->LocationText() + ": " + value->Describe() : std::string());
}

std::string ChildObjectHint(const TOMEDObject& child) {
    std::string text = "Child object: " + child.Name;
    const TOMEDObject* parent = child.Parent;
    if (parent == nullptr) return text;
    std::vector<const TOMEDataLink*> toParent;
    std::vector<const TOMEDataLink*> fromParent;
    // Only links between the child and its own parent are gathered. Each direction gets its own
    // line, with the short texts joined by line breaks.
    for (const TOMEDataLink* link : child.OutgoingLinks)
        if (link->DestinationObject() == parent) toParent.push_back(link);
    for (const TOMEDataLink* link : child.IncomingLinks)
        if (link->SourceObject() == parent) fromParent.push_back(link);
    if (!toParent.empty()) text += "\nLinks to " + parent->Name + ": " + JoinedShortTexts(toParent);
    if (!fromParent.empty()) text += "\nLinks from " + parent->Name + ": " + JoinedShortTexts(fromParent);
    return text;
}

std::string LinkHint(const TOMEDataLink& link, bool underSource) {
    // The hint names the end away from the node: the destination when the node hangs under the
    // source.
    const TOMEDataInst* other = underSource ? link.Destination : link.Source;
    const TOMEDObject* otherObject = other != nullptr ? other->Object : nullptr;
    std::string text =
        (underSource ? "Link to: " : "Link from: ") + DisplayNameOf(other) + " of " + ObjectNameOf(otherObject);
    return text + TemplateLines(otherObject, other != nullptr ? other->DataTemplate : nullptr);
}

}  // namespace dorirav
