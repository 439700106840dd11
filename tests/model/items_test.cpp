// Items: typed Add side effects, setters and their notices, object
// membership, and the small sets.

#include <gtest/gtest.h>

#include <stdexcept>

#include "items_fixture.h"
#include "model/temporal.h"

namespace dorirav {
namespace {

using testing::ItemsProject;

// Counters hand out IDs only to items added without one; an item arriving with an ID keeps it.
TEST(ItemIds, AreHandedOutOnceWhenAddedWithoutOne) {
    ItemsProject p;
    TOMEClass* first = p.AddClass("A");
    TOMEClass* second = p.AddClass("B");
    auto* loaded = new TOMEClass();
    loaded->ClassID = 7;
    p.Data().Classes.Add(loaded);
    EXPECT_EQ(first->ClassID, 1);
    EXPECT_EQ(second->ClassID, 2);
    // The loaded ID 7 does not move the class counter, which stays at 2 below.
    EXPECT_EQ(loaded->ClassID, 7);

    TOMEDObject* global = p.AddObject(first, "Global");
    TOMEDObject* next = p.AddObject(first, "Next");
    // Object IDs count from 0, while class IDs and run codes count from 1.
    EXPECT_EQ(global->ObjectID, 0);
    EXPECT_EQ(next->ObjectID, 1);

    TOMEParseLib* run = p.AddRun("R");
    EXPECT_EQ(run->RunCode, 1);
    EXPECT_EQ(p.Data().RunCodeCounter, 1);

    // With the project closed, Add hands out 0 and leaves ClassIDCounter at 2.
    p.Data().ProjectOpen = false;
    EXPECT_EQ(p.AddClass("Closed")->ClassID, 0);
    EXPECT_EQ(p.Data().ClassIDCounter, 2);
}

TEST(TypedAdd, PutsItemsIntoTheListsOfTheirOwners) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDataTemp* t = p.AddTemplate(owner, "T");
    TOMEModel* m = p.AddModel(owner, "M");
    TOMESymbol* s = p.AddSymbol(m, "T", t);
    TOMEDObject* o = p.AddObject(owner, "O");
    TOMEParseLib* run = p.AddRun("R");
    // The instance exists only because the template was added before the object.
    TOMEParseRes* saved = p.AddSaved(run, ItemsProject::Instance(o, t), 3);

    EXPECT_TRUE(owner->DataTemplates.Contains(t));
    EXPECT_TRUE(owner->Models.Contains(m));
    EXPECT_TRUE(m->Symbols.Contains(s));
    ASSERT_EQ(o->DataInstances.Count(), 1);
    EXPECT_TRUE(o->RunValues.Contains(saved));
    EXPECT_TRUE(run->ParseResults.Contains(saved));
    ASSERT_NE(saved->Value, nullptr);
    EXPECT_EQ(saved->Value->Parent(), saved);
    // Every item built through a typed Add, including the saved result, is flagged as listed.
    for (const TOMEAbstractObject* item : std::initializer_list<const TOMEAbstractObject*>{owner, t, m, s, o, run, saved})
        EXPECT_TRUE(item->InMainList);
}

TEST(TypedAdd, RefusesDuplicatesWithOneMessage) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEModel* m = p.AddModel(owner, "M");
    // Clears the records left by the builders so that only the duplicate attempt's effects remain.
    p.context.ClearRecords();

    p.Data().Models.Add(m);
    // The duplicate gives one host message, changes neither the main list nor the class's list,
    // and sends no notice.
    EXPECT_EQ(p.context.host.Messages(), std::vector<std::string>{"Cannot add duplicates to a list!"});
    EXPECT_EQ(p.Data().Models.Count(), 1);
    EXPECT_EQ(owner->Models.Count(), 1);
    EXPECT_TRUE(p.context.notices.empty());
}

TEST(TypedAdd, ObjectGetsOneDataInstancePerTemplateWithDefaultValues) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDataTemp* scalar = p.AddTemplate(owner, "S", datatype::Input, VF_SCALAR, 1, 1, VP_INTEGER);
    TOMEDataTemp* matrix = p.AddTemplate(owner, "M", datatype::Output, VF_MATRIX, 4, 3, VP_SINGLE);
    // The temporal template asks for VF_MATRIX with VF_TEMPORAL, but the expectations below show
    // the temporal bit is dropped.
    TOMEDataTemp* temporal = p.AddTemplate(owner, "T", datatype::Local, VF_MATRIX | VF_TEMPORAL, 5, 2, VP_BYTE);

    TOMEDObject* o = p.AddObject(owner, "O");

    struct Expected {
        TOMEDataTemp* dataTemplate;
        std::int32_t flags;
        int width;
        int height;
        ValuePrecType precision;
    };
    // The run clock has no temporal data: the temporal template gets a matrix.
    const Expected expected[] = {{scalar, VF_SCALAR, 1, 1, VP_INTEGER},
                                 {matrix, VF_MATRIX, 4, 3, VP_SINGLE},
                                 {temporal, VF_MATRIX, 5, 2, VP_BYTE}};
    // Instances follow the order in which the templates were added to the class.
    ASSERT_EQ(o->DataInstances.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TOMEDataInst* instance = o->DataInstances.ItemAt(i);
        EXPECT_EQ(instance->DataTemplate, expected[i].dataTemplate);
        EXPECT_EQ(instance->Object, o);
        EXPECT_TRUE(instance->InMainList);
        ASSERT_NE(instance->Value, nullptr);
        EXPECT_EQ(instance->Value->Flags(), expected[i].flags);
        EXPECT_EQ(instance->Value->Width(), expected[i].width);
        EXPECT_EQ(instance->Value->Height(), expected[i].height);
        EXPECT_EQ(instance->Value->Precision(), expected[i].precision);
        EXPECT_EQ(instance->Value->Parent(), instance);
        EXPECT_TRUE(instance->Value->InMainList);
    }
    EXPECT_EQ(p.Data().DataInsts.Count(), 3);
    EXPECT_EQ(p.Data().Values.Count(), 3);
    // Over all these adds, the run period was computed exactly once.
    EXPECT_EQ(p.context.computeRunPeriodCount, 1);
}

TEST(TypedAdd, TemporalTemplateFollowsTheRunClockWhenItHasTemporalData) {
    ItemsProject p;
    // With temporal data, the temporal template's value takes its shape from the run clock and not
    // from the template's five by two default.
    p.context.temporalData = true;
    p.context.foundStepCount = 12;
    p.context.firstDate = 36526;
    p.context.stepLength = 31;
    TOMEClass* owner = p.AddClass("C");
    p.AddTemplate(owner, "T", datatype::Input, VF_MATRIX | VF_TEMPORAL, 5, 2, VP_SINGLE);

    TOMEDObject* o = p.AddObject(owner, "O");

    TOMEValue* value = o->DataInstances.ItemAt(0)->Value;
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Flags(), VF_MATRIX | VF_TEMPORAL);
    // Width is the step count found, 12, and height is 1. Precision still comes from the template.
    EXPECT_EQ(value->Width(), 12);
    EXPECT_EQ(value->Height(), 1);
    EXPECT_EQ(value->Precision(), VP_SINGLE);
    ASSERT_NE(value->Temporal(), nullptr);
    EXPECT_EQ(value->Temporal()->StartDate(), 36526);
    EXPECT_EQ(value->Temporal()->StepLength(), 31);
    // The temporal definition copies the start date and step length from the context and is listed
    // alongside the value.
    EXPECT_TRUE(p.Data().Temporals.Contains(value->Temporal()));
}

TEST(TypedAdd, ValueNeedsAKnownParent) {
    ItemsProject p;
    TOMEClass* stranger = p.AddClass("C");
    // Kept on the stack because it is expected never to be listed, so no cascade will try to
    // delete it.
    TOMEValue value(1, VP_DOUBLE, VF_SCALAR, 1);
    value.SetParent(stranger);
    EXPECT_THROW(
        {
            try {
                // The class is listed, but a class is not among the parents a value accepts, so
                // Add rejects it.
                p.Data().Values.Add(&value);
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Value parent is unknown");
                // Rethrown so that EXPECT_THROW also checks the exception type after the message
                // was checked.
                throw;
            }
        },
        std::invalid_argument);
    // A failed Add leaves neither list membership nor the listed flag behind.
    EXPECT_FALSE(p.Data().Values.Contains(&value));
    EXPECT_FALSE(value.InMainList);
}

TEST(TypedAdd, ValueMadeTemporalBeforeListingBringsItsDefinition) {
    ItemsProject p;
    auto* value = new TOMEValue(3, VP_DOUBLE, VF_MATRIX, 1);
    value->MakeTemporal();
    p.context.ClearRecords();
    // Adding the value also adds the temporal definition it already holds, with a single Added
    // notice for that definition.
    p.Data().Values.Add(value);
    EXPECT_TRUE(p.Data().Temporals.Contains(value->Temporal()));
    EXPECT_TRUE(value->Temporal()->InMainList);
    ASSERT_EQ(p.context.NoticesOfKind(kind::Temporal).size(), 1u);
    EXPECT_EQ(p.context.NoticesOfKind(kind::Temporal)[0].operation, change::Added);
}

TEST(Setters, NotifyOnlyListedItemsAndOnlyOnChange) {
    ItemsProject p;
    auto* loose = new TOMEDataTemp();
    loose->SetName("Free");
    EXPECT_TRUE(p.context.notices.empty());
    // A name fills the display name only while the display name is empty, as the later rename
    // shows.
    EXPECT_EQ(loose->DisplayName, "Free");  // a name fills an empty display name

    TOMEClass* owner = p.AddClass("C");
    loose->SetClass(owner);
    p.Data().DataTemps.Add(loose);
    p.context.ClearRecords();

    loose->SetName("Free");
    loose->SetUnits(0);
    // Setting values equal to the current ones sends no notice, even for a listed item.
    EXPECT_TRUE(p.context.notices.empty());
    loose->SetName("Other");
    EXPECT_EQ(loose->DisplayName, "Free");
    loose->SetUnits(3);
    // Two notices, one each for the rename and the units change. Each notice also bumps
    // modifiedCount.
    ASSERT_EQ(p.context.notices.size(), 2u);
    EXPECT_EQ(p.context.notices[0].operation, change::Changed);
    EXPECT_EQ(p.context.notices[0].kind, kind::DataTemp);
    EXPECT_EQ(p.context.notices[0].item, loose);
    EXPECT_EQ(p.context.modifiedCount, 2);

    // Between BeginUpdate and EndUpdate the two changes are merged into one notice, so the count
    // goes from 2 to 3.
    loose->BeginUpdate();
    loose->SetUnits(4);
    loose->SetDescription("d");
    loose->EndUpdate();
    EXPECT_EQ(p.context.notices.size(), 3u);
}

TEST(Setters, ListNoticesPauseWhileAModelRuns) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    p.context.ClearRecords();
    p.context.modelRunning = true;
    // AddModel would normally send an Added notice. While a model runs that list notice is held
    // back, and only the Changed notice from the setter is recorded.
    p.AddModel(owner, "M")->SetDescription("changed");
    ASSERT_EQ(p.context.notices.size(), 1u);
    EXPECT_EQ(p.context.notices[0].operation, change::Changed);
}

TEST(Setters, ModelFormulaChangeDropsCompiledCode) {
    TOMEModel model;
    // A new model starts with an Initialisation function in its formula and with Optimisation on.
    EXPECT_EQ(model.Formula.rfind("function Initialisation()\r\n{\r\n", 0), 0u);
    EXPECT_TRUE(model.Optimisation);
    model.SetCompiledCode(std::string("\x01\x05", 2));
    // Setting the same formula is not a change, so the compiled code survives.
    model.SetFormula(model.Formula);
    EXPECT_TRUE(model.IsCompiled());
    model.SetFormula("function Main() { return 0; }");
    EXPECT_FALSE(model.IsCompiled());
}

TEST(Setters, SaveValueTargetChoosesTheSaveType) {
    TOMESaveValue entry;
    TOMEDataInst instance;
    TOMEDataTemp dataTemplate;
    // Each target setter also switches SaveType, but only when it actually changes its target.
    entry.SetDataInst(&instance);
    EXPECT_EQ(entry.SaveType, SVT_DATAINST);
    entry.SetDataTemp(&dataTemplate);
    EXPECT_EQ(entry.SaveType, SVT_DATATEMP);
    entry.SetDataInst(&instance);  // unchanged: the type stays
    EXPECT_EQ(entry.SaveType, SVT_DATATEMP);
}

TEST(SaveValueList, FindsTheEntryForAnInstance) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDataTemp* a = p.AddTemplate(owner, "A");
    TOMEDataTemp* b = p.AddTemplate(owner, "B");
    TOMEDObject* o = p.AddObject(owner, "O");
    TOMEDataInst* ia = ItemsProject::Instance(o, a);
    TOMEDataInst* ib = ItemsProject::Instance(o, b);

    auto* byTemplate = new TOMESaveValue();
    byTemplate->SetDataTemp(a);
    auto* byInstance = new TOMESaveValue();
    byInstance->SetDataInst(ib);
    // Sets the field directly, so the entry keeps SVT_DATAINST while also pointing at template a.
    byInstance->DataTemp = a;  // the template of an instance entry does not count
    p.Data().SaveValues.Add(byInstance);
    p.Data().SaveValues.Add(byTemplate);

    // ia matches byTemplate through its template, even though byInstance was added first and names
    // a as its DataTemp.
    EXPECT_EQ(p.Data().SaveValues.FindFor(*ia), byTemplate);
    EXPECT_EQ(p.Data().SaveValues.FindFor(*ib), byInstance);
    TOMEDataInst unrelated;
    // An instance matched by no entry gives nullptr.
    EXPECT_EQ(p.Data().SaveValues.FindFor(unrelated), nullptr);
}

TEST(ObjectMembership, SetParentMovesTheObjectAndAnnouncesIt) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDObject* a = p.AddObject(owner, "A");
    TOMEDObject* b = p.AddObject(owner, "B");
    TOMEDObject* child = p.AddObject(owner, "Child", a);
    EXPECT_EQ(child->Parent, a);
    EXPECT_TRUE(a->Children.Contains(child));
    p.context.ClearRecords();

    // Moving sends two Membership notices: Removed from the old parent's Children, then Added to
    // the new one.
    EXPECT_TRUE(child->SetParent(b));
    EXPECT_FALSE(a->Children.Contains(child));
    EXPECT_TRUE(b->Children.Contains(child));
    const auto notices = p.context.NoticesOfKind(kind::Membership);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].operation, change::Removed);
    EXPECT_EQ(notices[1].operation, change::Added);
    EXPECT_EQ(notices[1].item, child);

    // SetParent returns false when the parent is already the requested one or when the object is
    // unlisted, and the parent stays unchanged.
    EXPECT_FALSE(child->SetParent(b));
    TOMEDObject loose;
    EXPECT_FALSE(loose.SetParent(a));  // not in its main list
    EXPECT_EQ(loose.Parent, nullptr);
}

TEST(ObjectMembership, RefusesToPutAnObjectInsideItself) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDObject* top = p.AddObject(owner, "Top");
    TOMEDObject* middle = p.AddObject(owner, "Middle", top);
    TOMEDObject* bottom = p.AddObject(owner, "Bottom", middle);
    p.context.ClearRecords();

    // Making an object its own ancestor, directly or through a descendant, is refused without
    // notices or changes.
    EXPECT_FALSE(top->SetParent(bottom));
    EXPECT_FALSE(top->SetParent(top));
    EXPECT_EQ(top->Parent, nullptr);
    EXPECT_TRUE(p.context.notices.empty());
    // Contains looks through all descendants, reaching bottom through middle; it does not look
    // upward.
    EXPECT_TRUE(top->Contains(bottom));
    EXPECT_FALSE(bottom->Contains(top));
}

TEST(ObjectsNotToRun, ExcludeIncludeAndRestore) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDObject* a = p.AddObject(owner, "A");
    TOMEDObject* b = p.AddObject(owner, "B");
    TObjectsNotToRunClass& set = p.Data().ObjectsNotToRun;
    p.context.ClearRecords();

    // A repeated Exclude and a null Exclude are ignored, so the count stays at 1 and there are no
    // host messages.
    set.Exclude(a);
    set.Exclude(a);
    set.Exclude(nullptr);
    EXPECT_TRUE(set.IsExcluded(a));
    EXPECT_EQ(set.Count(), 1);
    set.Include(a);
    EXPECT_FALSE(set.IsExcluded(a));
    const auto notices = p.context.NoticesOfKind(kind::NotToRun);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].operation, change::Added);
    EXPECT_EQ(notices[1].operation, change::Removed);
    EXPECT_TRUE(p.context.host.Messages().empty());

    // The run engine saves the set, runs a subset and restores it.
    set.Exclude(b);
    TOMEDObjectList saved;
    // AddAllTo copies the set out, ClearAll empties it, and AssignFrom replaces its content with
    // the copy, which drops a again.
    set.AddAllTo(saved);
    set.ClearAll();
    set.Exclude(a);
    set.AssignFrom(saved);
    EXPECT_TRUE(set.IsExcluded(b));
    EXPECT_FALSE(set.IsExcluded(a));
}

TEST(ObjectsNotToRun, ExcludingNeedsAProjectManager) {
    TOMEDObject object;
    TObjectsNotToRunClass set;
    // The object and set belong to no project, and here Exclude leaves the set without the object.
    set.Exclude(&object);
    EXPECT_FALSE(set.IsExcluded(&object));
}

TEST(RunMessages, FirstEntryWithTheNumberWins) {
    TModelRunMessagesList messages;
    messages.Add("first", 3);
    messages.Add("second", 3);
    messages.Add("other", -1);
    // When two entries share a number, the first added is returned; an unknown number gives empty
    // text.
    EXPECT_EQ(messages.MessageText(3), "first");
    EXPECT_EQ(messages.MessageText(-1), "other");
    EXPECT_EQ(messages.MessageText(4), "");
}

TEST(DataTemplates, QueriesAndClone) {
    struct Case {
        std::uint8_t dataType;
        bool input;
        bool output;
    };
    // Input and InputOutput accept input, Output and InputOutput produce output, and Local does
    // neither.
    for (const Case& c : {Case{datatype::Input, true, false}, Case{datatype::Output, false, true},
                          Case{datatype::InputOutput, true, true}, Case{datatype::Local, false, false}}) {
        TOMEDataTemp t;
        t.DataType = c.dataType;
        EXPECT_EQ(t.AcceptsInput(), c.input) << int(c.dataType);
        EXPECT_EQ(t.ProducesOutput(), c.output) << int(c.dataType);
    }

    TOMEClass owner;
    TOMEDataTemp original;
    original.Class = &owner;
    original.Name = "N";
    original.DisplayName = "D";
    original.DataType = datatype::Local;
    original.Units = 5;
    original.DefaultWidth = 7;
    original.DefaultHeight = 8;
    original.Precision = VP_SINGLE;
    original.DefaultValueType = VF_MATRIX;
    original.Description = "desc";
    std::unique_ptr<TOMEDataTemp> clone(original.CloneTemplate());
    EXPECT_EQ(clone->Class, &owner);
    EXPECT_EQ(std::tie(clone->Name, clone->DisplayName, clone->Description),
              std::tie(original.Name, original.DisplayName, original.Description));
    EXPECT_EQ(std::tie(clone->DataType, clone->Units, clone->DefaultWidth, clone->DefaultHeight, clone->Precision,
                       clone->DefaultValueType),
              std::tie(original.DataType, original.Units, original.DefaultWidth, original.DefaultHeight,
                       original.Precision, original.DefaultValueType));
    // The clone copies the owner and every field but is not listed.
    EXPECT_FALSE(clone->InMainList);

    std::unique_ptr<TOMEDataInst> instance(original.CreateDataInst());
    // A fresh instance is bound to its template but to no object.
    EXPECT_EQ(instance->DataTemplate, &original);
    EXPECT_EQ(instance->Object, nullptr);
}

}  // namespace
}  // namespace dorirav
