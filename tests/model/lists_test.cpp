// Lists and the destruction cascades that keep cross references sound. Run
// under AddressSanitizer these also catch every dangling reference.

#include <gtest/gtest.h>

#include "items_fixture.h"
#include "model/temporal.h"

namespace dorirav {
namespace {

using testing::ItemsProject;

// Two sibling objects under a top object, each with an input and an output,
// linked both ways across the siblings and up to the top.
class LinkedProject : public ::testing::Test {
protected:
    // Links: left's Out to right's In at 50 percent, right's Out back to left's In, and left's Out
    // up to top's In. All three links touch left.
    void SetUp() override {
        owner = p.AddClass("Catchment");
        input = p.AddTemplate(owner, "In", datatype::Input);
        output = p.AddTemplate(owner, "Out", datatype::Output, VF_MATRIX, 3, 2);
        top = p.AddObject(owner, "Top");
        left = p.AddObject(owner, "Left", top);
        right = p.AddObject(owner, "Right", top);
        across = p.AddLink(In(left, output), In(right, input), 50);
        back = p.AddLink(In(right, output), In(left, input));
        up = p.AddLink(In(left, output), In(top, input));
        run = p.AddRun("Run");
        savedLeft = p.AddSaved(run, In(left, output), 1);
        savedTop = p.AddSaved(run, In(top, output), 1);
        // Clears the build-up notices so that each test sees only the effects of its own
        // deletions.
        p.context.ClearRecords();
    }

    // Shorthand for the fixture's instance lookup, used both in SetUp and in the tests.
    static TOMEDataInst* In(const TOMEDObject* object, const TOMEDataTemp* dataTemplate) {
        return ItemsProject::Instance(object, dataTemplate);
    }

    ItemsProject p;
    TOMEClass* owner = nullptr;
    TOMEDataTemp* input = nullptr;
    TOMEDataTemp* output = nullptr;
    TOMEDObject* top = nullptr;
    TOMEDObject* left = nullptr;
    TOMEDObject* right = nullptr;
    TOMEDataLink* across = nullptr;
    TOMEDataLink* back = nullptr;
    TOMEDataLink* up = nullptr;
    TOMEParseLib* run = nullptr;
    TOMEParseRes* savedLeft = nullptr;
    TOMEParseRes* savedTop = nullptr;
};

TEST_F(LinkedProject, LinksAreHookedIntoBothEnds) {
    // A link is hooked into the object and the instance at each end, and a percentage of 50 gives
    // a factor of 0.5.
    EXPECT_TRUE(left->OutgoingLinks.Contains(across));
    EXPECT_TRUE(In(left, output)->OutgoingLinks.Contains(across));
    EXPECT_TRUE(right->IncomingLinks.Contains(across));
    EXPECT_TRUE(In(right, input)->IncomingLinks.Contains(across));
    EXPECT_DOUBLE_EQ(across->Factor(), 0.5);
}

TEST_F(LinkedProject, DestroyingAnObjectTakesItsWholeSubtree) {
    // Two templates make two instances per object, so three objects give six instances; those six
    // values plus the two saved values give the eight values counted below.
    delete top;

    TOMEProjectData& data = p.Data();
    EXPECT_EQ(data.DObjects.Count(), 0);
    EXPECT_EQ(data.DataInsts.Count(), 0);
    EXPECT_EQ(data.DataLinks.Count(), 0);
    EXPECT_EQ(data.ParseResults.Count(), 0);
    EXPECT_EQ(data.Values.Count(), 0);
    EXPECT_EQ(run->ParseResults.Count(), 0);
    // The class is not part of the object's subtree and stays.
    EXPECT_EQ(data.Classes.Count(), 1);
    // Every removal was announced: 3 objects, 6 instances, 3 links, 2 saved
    // values and 8 values.
    EXPECT_EQ(p.context.NoticesOfKind(kind::DObject).size(), 3u);
    EXPECT_EQ(p.context.NoticesOfKind(kind::DataInst).size(), 6u);
    EXPECT_EQ(p.context.NoticesOfKind(kind::DataLink).size(), 3u);
    EXPECT_EQ(p.context.NoticesOfKind(kind::Value).size(), 8u);
}

TEST_F(LinkedProject, DestroyingAChildLeavesItsSiblingClean) {
    p.Data().ObjectsNotToRun.Exclude(left);
    // The exclusion is dropped when the object dies. Because every link touches left, no links
    // remain.
    delete left;

    EXPECT_EQ(top->Children.Count(), 1);
    EXPECT_TRUE(right->IncomingLinks.Empty());
    EXPECT_TRUE(right->OutgoingLinks.Empty());
    EXPECT_TRUE(In(right, output)->OutgoingLinks.Empty());
    EXPECT_TRUE(top->IncomingLinks.Empty());
    EXPECT_EQ(p.Data().DataLinks.Count(), 0);
    EXPECT_FALSE(p.Data().ObjectsNotToRun.Contains(left));
    // Only savedLeft goes with left; savedTop stays in the run.
    EXPECT_EQ(run->ParseResults.Count(), 1);
    const auto membership = p.context.NoticesOfKind(kind::Membership);
    ASSERT_EQ(membership.size(), 1u);
    // Leaving top's Children is announced once, as a Removed membership notice.
    EXPECT_EQ(membership[0].operation, change::Removed);
}

TEST_F(LinkedProject, DestroyingADataInstanceKeepsItsSavedResultsInTheRun) {
    TOMEDataInst* instance = In(top, output);
    delete instance;

    // The saved result loses its parent instance and leaves the object's RunValues, but the run
    // keeps it.
    EXPECT_EQ(savedTop->ParentData, nullptr);
    EXPECT_TRUE(run->ParseResults.Contains(savedTop));
    EXPECT_FALSE(top->RunValues.Contains(savedTop));
    EXPECT_EQ(savedTop->MakeParseResName(), " - Run Run - Step 1");
    // Deleting the run then takes the orphaned result out of the main list.
    delete run;
    EXPECT_EQ(p.Data().ParseResults.Count(), 0);
}

TEST_F(LinkedProject, DestroyingADataTemplateUnbindsSymbolsAndDropsItsSaveEntries) {
    TOMEModel* model = p.AddModel(owner, "M");
    TOMESymbol* symbol = p.AddSymbol(model, "In", input);
    auto* byTemplate = new TOMESaveValue();
    byTemplate->SetDataTemp(input);
    auto* byInstance = new TOMESaveValue();
    byInstance->SetDataInst(In(left, input));
    byInstance->DataTemp = input;
    p.Data().SaveValues.Add(byTemplate);
    p.Data().SaveValues.Add(byInstance);
    // The manager deletes the template's instances first.
    for (TOMEDObject* object : {top, left, right}) delete In(object, input);

    // Symbols bound to the template lose their binding but stay listed, and by this point both
    // save entries are gone.
    delete input;

    EXPECT_EQ(symbol->DataTemplate, nullptr);
    EXPECT_TRUE(p.Data().Symbols.Contains(symbol));
    EXPECT_TRUE(p.Data().SaveValues.Empty());
    // Out remains as the class's only template.
    EXPECT_EQ(owner->DataTemplates.Count(), 1);
}

TEST_F(LinkedProject, DestroyingAModelLeavesObjectsWithoutIt) {
    TOMEModel* model = p.AddModel(owner, "M");
    p.AddSymbol(model, "In", input);
    left->SetModel(model);
    // The object keeps living with no model, and the model's symbols go with it.
    delete model;
    EXPECT_EQ(left->Model, nullptr);
    EXPECT_TRUE(p.Data().Symbols.Empty());
    EXPECT_TRUE(owner->Models.Empty());
}

TEST_F(LinkedProject, DestroyingAClassDeletesItsObjectsThroughTheManager) {
    TOMEClass* other = p.AddClass("Other");
    TOMEDObject* stranger = p.AddObject(other, "Stranger");
    p.AddModel(owner, "M");

    // The class asks the manager to delete its objects, recorded in deletedObjects, then takes its
    // models, templates and their instances with it.
    delete owner;

    // Last first: the children go before the top.
    EXPECT_EQ(p.context.deletedObjects, (std::vector<TOMEDObject*>{right, left, top}));
    ASSERT_EQ(p.Data().DObjects.Count(), 1);
    // An object of another class is untouched.
    EXPECT_EQ(p.Data().DObjects.ItemAt(0), stranger);
    EXPECT_TRUE(p.Data().Models.Empty());
    EXPECT_TRUE(p.Data().DataTemps.Empty());
    EXPECT_TRUE(p.Data().DataInsts.Empty());
}

TEST_F(LinkedProject, DestroyingALinkUnhooksIt) {
    delete across;
    EXPECT_FALSE(left->OutgoingLinks.Contains(across));
    EXPECT_FALSE(In(right, input)->IncomingLinks.Contains(across));
    // From three links, two remain, and both ends no longer hold the deleted one.
    EXPECT_EQ(p.Data().DataLinks.Count(), 2);
}

TEST_F(LinkedProject, LinkRemovalToleratesMissingCrossLists) {
    // The link has already been taken out of both ends' lists and has no destination, but deleting
    // it still works and unhooks the rest.
    In(left, output)->OutgoingLinks.Extract(across);
    right->IncomingLinks.Extract(across);
    across->Destination = nullptr;
    delete across;
    EXPECT_FALSE(left->OutgoingLinks.Contains(across));
    EXPECT_EQ(p.Data().DataLinks.Count(), 2);
}

TEST_F(LinkedProject, ClearingEverythingLeavesNothingBehind) {
    TOMEModel* model = p.AddModel(owner, "M");
    p.AddSymbol(model, "In", input);
    auto* entry = new TOMESaveValue();
    entry->SetDataInst(In(left, input));
    p.Data().SaveValues.Add(entry);
    p.Data().ObjectsNotToRun.Exclude(right);
    p.Data().RunMessages.Add("m", 1);

    // ClearAll also empties the side sets that are not main lists: objects not to run and run
    // messages.
    p.Data().ClearAll();

    for (const TOMEAbstractList* list : p.Data().MainLists()) EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(p.Data().ObjectsNotToRun.Count(), 0);
    EXPECT_EQ(p.Data().RunMessages.Count(), 0);
}

TEST(Lists, ClearDestroysOnlyInMainLists) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEModel* kept = p.AddModel(owner, "Kept");
    // Clear on a sub-list only empties that list; the model stays listed and keeps its class.
    owner->Models.Clear();
    EXPECT_TRUE(p.Data().Models.Contains(kept));
    EXPECT_EQ(kept->Class, owner);

    p.AddModel(owner, "Gone");
    // Clear on the main list destroys the items, and their destruction empties the class's list
    // too.
    p.Data().Models.Clear();
    EXPECT_TRUE(owner->Models.Empty());
}

TEST(Lists, FreeAllDestroysEvenFromASubList) {
    ItemsProject p;
    TOMEParseLib* run = p.AddRun("R");
    TOMEClass* owner = p.AddClass("C");
    p.AddTemplate(owner, "T");
    TOMEDObject* object = p.AddObject(owner, "O");
    p.AddSaved(run, object->DataInstances.ItemAt(0), 1);
    p.AddSaved(run, object->DataInstances.ItemAt(0), 2);
    p.context.ClearRecords();

    // Unlike Clear, FreeAll destroys the items even from a sub-list. Only the instance's own value
    // is left, which accounts for the single value below.
    run->ParseResults.FreeAll();

    EXPECT_TRUE(p.Data().ParseResults.Empty());
    EXPECT_TRUE(object->RunValues.Empty());
    EXPECT_EQ(p.Data().Values.Count(), 1);
}

TEST(Lists, RemoveFromASubListIsIgnored) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEModel* model = p.AddModel(owner, "M");
    // Remove on a sub-list does nothing; items leave sub-lists only through their own destruction.
    owner->Models.Remove(model);
    EXPECT_TRUE(owner->Models.Contains(model));
}

TEST(Lists, ItemAtOutOfRangeIsNone) {
    ItemsProject p;
    p.AddClass("C");
    // Negative or too large indexes give nullptr instead of failing.
    for (int index : {-1, 1, 1000}) EXPECT_EQ(p.Data().Classes.ItemAt(index), nullptr) << index;
    EXPECT_NE(p.Data().Classes.ItemAt(0), nullptr);
}

TEST(Lists, IndexOfFindsItemsInLongMainLists) {
    ItemsProject p;
    std::vector<TOMEClass*> classes;
    for (int i = 0; i < 200; ++i) classes.push_back(p.AddClass("C" + std::to_string(i)));
    EXPECT_EQ(classes[150]->IndexOf(), 150);
    // After the deletion, the items behind it move down one, so the vector is erased in step.
    // classes[150] was at 151 before.
    delete classes[10];
    classes.erase(classes.begin() + 10);
    EXPECT_EQ(classes[150]->IndexOf(), 150);
    classes.push_back(p.AddClass("Last"));
    // After one deletion and one append there are 200 classes again, so the last one sits at 199.
    EXPECT_EQ(classes.back()->IndexOf(), 199);
    delete classes.back();
    EXPECT_EQ(classes[198]->IndexOf(), 198);
}

TEST(Lists, ProjectDataCountersStartAndReset) {
    TOMEProjectData data;
    // While the project is closed, NextObjectID returns 0 without advancing.
    EXPECT_FALSE(data.ProjectOpen);
    EXPECT_EQ(data.NextObjectID(), 0);
    data.ProjectOpen = true;
    EXPECT_EQ(data.NextObjectID(), 0);
    EXPECT_EQ(data.NextObjectID(), 1);
    EXPECT_EQ(data.NextClassID(), 1);
    // ResetCounters puts object IDs back to 0 and run codes back to their start of 1.
    data.ResetCounters();
    EXPECT_EQ(data.NextObjectID(), 0);
    EXPECT_EQ(data.NextRunCode(), 1);
}

}  // namespace
}  // namespace dorirav
