#pragma once
// The texts of the object trees: node labels, the hints shown over nodes and
// the order of an object's data instances. Plain strings, so they can be
// checked without any window.

#include <string>
#include <vector>

namespace dorirav {

class TOMEClass;
class TOMEDataInst;
class TOMEDataLink;
class TOMEDataTemp;
class TOMEDObject;
class TOMEParseRes;
class TObjectsNotToRunClass;

// True when every data instance of the object holds a scalar 0 (also when it
// has none). `leaving` is an instance on its way out, left out of the test.
bool ObjectHasNoData(const TOMEDObject& object, const TOMEDataInst* leaving = nullptr);

// ObjectName, then " - No data!" when `markNoData` and the object has no
// data, then " - disabled" when it is excluded from runs.
std::string ObjectNodeText(const TOMEDObject& object, const TObjectsNotToRunClass& notToRun, bool markNoData,
                           const TOMEDataInst* leaving = nullptr);

// "<- source of object - n%: value" for a link arriving at an instance,
// "-> destination of object - n%: value" for one leaving it.
std::string LinkNodeText(const TOMEDataLink& link, bool incoming);

// The object's data instances by data type (Input, Output, Input/Output,
// Local), then by display name ignoring case.
std::vector<TOMEDataInst*> SortedDataInstances(const TOMEDObject& object);
// True when `a` comes before `b` in that order.
bool ComesBefore(const TOMEDataInst& a, const TOMEDataInst& b);

// True when the instance's template takes part in the object's model (a
// symbol of the model is bound to it) or, for an object without a model,
// when its class has any template: such instances show in their template's
// colour, the others grey.
bool TemplateInUse(const TOMEDataInst& instance);

// The name of the symbol of `object`'s model bound to `dataTemplate`; empty
// when there is none.
std::string ModelSymbolName(const TOMEDObject* object, const TOMEDataTemp* dataTemplate);

// The caption of the object data view.
std::string ObjectDataCaption(const TOMEDObject& object);

// Hints, lines separated by "\n".
std::string ClassHint(const TOMEClass& someClass);
std::string ObjectHint(const TOMEDObject& object);
std::string DataInstanceHint(const TOMEDataInst& instance);
std::string SavedValueHint(const TOMEParseRes& saved);
std::string ChildObjectHint(const TOMEDObject& child);
// `underSource` tells whether the link node hangs under the link's source.
std::string LinkHint(const TOMEDataLink& link, bool underSource);

}  // namespace dorirav
