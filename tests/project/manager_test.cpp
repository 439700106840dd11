/*
 * Tests the project manager directly: what a new project contains, and how ids are assigned. It
 * also covers how adding or deleting templates and models carries over to objects, and the rules
 * that accept or refuse a data link. Further tests cover name-uniqueness checks, derived file
 * names and default views, the colour palette, and how the run period is computed from temporal
 * inputs. Each test opens its own new project through the shared fixture, so none depends on
 * another's state.
 */
#include <gtest/gtest.h>

#include "model/temporal.h"
#include "project/value_text.h"
#include "project_fixture.h"

namespace dorirav {
namespace {

using ManagerTest = testing::ProjectFixture;

TEST_F(ManagerTest, NewProjectHoldsExactlyThePredefinedItems) {
    ASSERT_EQ(manager.NewProject(PathOf("new.zud")), 0);
    const TOMEFileAccessClass& data = manager.GetFileAccess();
    // A new project has exactly two classes, the delay class first and the global class second,
    // plus two templates, one model and the global object alone.
    ASSERT_EQ(data.Classes.Count(), 2);
    EXPECT_EQ(data.Classes.ItemAt(0)->ClassID, kDelayClassID);
    EXPECT_EQ(data.Classes.ItemAt(0)->Name, "Delay Class");
    EXPECT_EQ(data.Classes.ItemAt(1)->ClassID, kGlobalClassID);
    ASSERT_EQ(data.DataTemps.Count(), 2);
    EXPECT_EQ(data.DataTemps.ItemAt(0)->Name, "Input");
    EXPECT_EQ(data.DataTemps.ItemAt(1)->DataType, datatype::Output);
    ASSERT_EQ(data.Models.Count(), 1);
    EXPECT_EQ(data.Models.ItemAt(0)->Name, "Delay model");
    ASSERT_EQ(data.DObjects.Count(), 1);
    EXPECT_EQ(manager.GetGlobalObject()->Name, "VOZE Globals");
    EXPECT_EQ(manager.GetGlobalObject()->Class, manager.GetGlobalClass());
    EXPECT_FALSE(manager.IsModified());
    EXPECT_EQ(manager.ReadSettingString("VOZE", "Version", ""), "1.0");
}

TEST_F(ManagerTest, IdsAndCascadesOfAdding) {
    ASSERT_EQ(manager.NewProject(PathOf("ids.zud")), 0);
    TOMEClass* bucket = AddClass("Bucket");
    // The first user class and the first object both get id 1.
    EXPECT_EQ(bucket->ClassID, 1);
    TOMEDObject* first = AddObject(bucket, "A");
    EXPECT_EQ(first->ObjectID, 1);
    AddObject(bucket, "B");
    AddObject(bucket, "C");
    EXPECT_EQ(first->DataInstances.Count(), 0);

    const int valuesBefore = manager.GetFileAccess().Values.Count();
    TOMEDataTemp* rain = AddTemplate(bucket, "Rain");
    // Adding a template gives each of the three existing objects a data instance with its own
    // value, so Values grows by 3; deleting the template takes all three back.
    EXPECT_EQ(manager.GetFileAccess().Values.Count(), valuesBefore + 3);
    for (TOMEDObject* object : manager.GetDObjectsOfClass(bucket)) {
        ASSERT_EQ(object->DataInstances.Count(), 1);
        EXPECT_EQ(object->DataInstances.ItemAt(0)->DataTemplate, rain);
        ASSERT_NE(object->DataInstances.ItemAt(0)->Value, nullptr);
    }
    EXPECT_TRUE(manager.IsModified());

    manager.DeleteDataTemp(rain);
    EXPECT_EQ(manager.GetFileAccess().Values.Count(), valuesBefore);
    EXPECT_EQ(first->DataInstances.Count(), 0);
}

TEST_F(ManagerTest, DeletingAModelLeavesItsObjectsWithout) {
    ASSERT_EQ(manager.NewProject(PathOf("models.zud")), 0);
    TOMEClass* bucket = AddClass("Bucket");
    TOMEModel* model = AddModel(bucket, "Drain");
    TOMEDObject* object = AddObject(bucket, "A");
    object->SetModel(model);
    // Deleting a model clears it from the objects that use it, without deleting them, and removes
    // it from its class's list.
    manager.DeleteModel(model);
    EXPECT_EQ(object->Model, nullptr);
    EXPECT_EQ(bucket->Models.Count(), 0);
}

TEST_F(ManagerTest, CheckLinkResults) {
    ASSERT_EQ(manager.NewProject(PathOf("links.zud")), 0);
    TOMEClass* bucket = AddClass("Bucket");
    AddTemplate(bucket, "In", datatype::Input);
    AddTemplate(bucket, "Out", datatype::Output);
    TOMEDObject* a = AddObject(bucket, "A");
    TOMEDObject* b = AddObject(bucket, "B");
    TOMEDObject* c = AddObject(bucket, "C");
    TOMEDObject* parent = AddObject(bucket, "Parent");
    TOMEDObject* inner = AddObject(bucket, "Inner", parent);
    TOMEDObject* nested = AddObject(bucket, "Nested", inner);
    TOMEDObject* delay = AddObject(manager.GetDelayClass(), "Late");

    EXPECT_EQ(Link(a, "Out", b, "In"), linkcheck::Valid);
    EXPECT_EQ(Link(b, "Out", c, "In"), linkcheck::Valid);
    EXPECT_EQ(Link(c, "Out", a, "In"), linkcheck::Circular) << "a loop through ordinary objects";
    // nested is the child of inner, which is itself the child of parent, so b, a sibling of
    // parent, is two levels away from nested.
    EXPECT_EQ(Link(b, "Out", nested, "In"), linkcheck::Invalid) << "neither siblings nor parent and child";
    EXPECT_EQ(Link(parent, "In", inner, "In"), linkcheck::Valid) << "a parent hands data to its child";
    EXPECT_EQ(Link(inner, "Out", parent, "Out"), linkcheck::Valid) << "and takes data back from it";
    EXPECT_EQ(Link(parent, "Out", parent, "In"), linkcheck::Valid)
        << "a parent passes data instance by instance, so no loop";

    // The same loop through a delay object is accepted.
    EXPECT_EQ(Link(c, "Out", delay, "Input"), linkcheck::Valid);
    EXPECT_EQ(Link(delay, "Output", a, "In"), linkcheck::Valid);

    // A second link between the same two data replaces the first.
    const int links = manager.GetFileAccess().DataLinks.Count();
    EXPECT_EQ(Link(a, "Out", b, "In", 50), linkcheck::Valid);
    // The link count stays the same, and b's In keeps a single incoming link carrying the new 50
    // percent.
    EXPECT_EQ(manager.GetFileAccess().DataLinks.Count(), links);
    ASSERT_EQ(DataOf(b, "In")->IncomingLinks.Count(), 1);
    EXPECT_EQ(DataOf(b, "In")->IncomingLinks.ItemAt(0)->Percentage, 50);

    // A refused link leaves the existing one alone.
    EXPECT_EQ(Link(b, "Out", c, "In"), linkcheck::Valid);
    EXPECT_EQ(Link(c, "Out", a, "In"), linkcheck::Circular);
    EXPECT_EQ(DataOf(c, "In")->IncomingLinks.Count(), 1);
}

TEST_F(ManagerTest, NameChecks) {
    ASSERT_EQ(manager.NewProject(PathOf("names.zud")), 0);
    TOMEClass* bucket = AddClass("Bucket");
    TOMEDataTemp* rain = AddTemplate(bucket, "Rain");
    rain->SetDisplayName("Rainfall");
    TOMEModel* model = AddModel(bucket, "Drain");
    TOMEDObject* a = AddObject(bucket, "Bucket 1");
    AddObject(bucket, "Bucket 2");
    AddObject(bucket, "Bucket 1", a);

    // Passing the item itself as the one to ignore lets a class keep its own name.
    EXPECT_FALSE(manager.IsClassNameUnique("Bucket", nullptr));
    EXPECT_TRUE(manager.IsClassNameUnique("Bucket", bucket));
    EXPECT_TRUE(manager.IsClassNameUnique("bucket", nullptr)) << "names compare case-sensitively";
    // Template names are checked against display names too: Other clashes with Rain's display name
    // Rainfall.
    EXPECT_FALSE(manager.IsDataTempNameUnique("Other", "Rainfall", bucket, nullptr));
    EXPECT_TRUE(manager.IsDataTempNameUnique("Rain", "Rainfall", bucket, rain));
    EXPECT_TRUE(manager.IsModelNameUnique("Drain", model));
    EXPECT_FALSE(manager.IsObjectNameUnique("Bucket 1", nullptr, manager.GetGlobalObject()));
    // Object names only clash between siblings, and under a the only child is Bucket 1.
    EXPECT_TRUE(manager.IsObjectNameUnique("Bucket 2", nullptr, a));
    // Only the global object's direct children, Bucket 1 and Bucket 2, count; the Bucket 1 nested
    // under a does not.
    EXPECT_EQ(manager.CountNamesWithPrefix("Bucket", nullptr, manager.GetGlobalObject()), 2);
}

TEST_F(ManagerTest, DefaultViewsAndPaths) {
    ASSERT_EQ(manager.NewProject(PathOf("my.model.zud")), 0);
    // The base name stops at the first dot, so my.model.zud gives my, and both the project file
    // and the desktop file are named from it.
    EXPECT_EQ(manager.GetProjectBaseName(), "my");
    EXPECT_EQ(manager.GetDesktopFileName(), PathOf("my.dsk"));
    EXPECT_EQ(manager.GetProjectFileName(), PathOf("my.zud"));

    TOMEDataTemp* rain = AddTemplate(AddClass("Bucket"), "Rain");
    EXPECT_EQ(manager.GetDefaultView(*rain), defaultview::Numeric);
    manager.SetDefaultView(*rain, defaultview::Map);
    EXPECT_EQ(manager.GetDefaultView(*rain), defaultview::Map);
    // The view is stored in the project settings under a key made of class name, colon and
    // template name.
    EXPECT_EQ(manager.ReadSettingString("Default Views", "Bucket:Rain", ""), "Map");
}

TEST_F(ManagerTest, PaletteIsAColourCube) {
    const auto& palette = manager.GetPalette();
    // Blue cycles through 30 levels: index 29 is 255, and index 30 moves green to its first level.
    // That gives 30 × 30 × 30 = 27000 entries.
    ASSERT_EQ(palette.size(), 27000u);
    EXPECT_EQ(palette[1].blue, 8);  // level 1: 255 / 29
    EXPECT_EQ(palette[29].blue, 255);
    EXPECT_EQ(palette[30].green, 8);
    EXPECT_EQ(palette[26999].red, 255);
}

TEST_F(ManagerTest, ComputeRunPeriodSpansTheTemporalInputs) {
    ASSERT_EQ(manager.NewProject(PathOf("period.zud")), 0);
    TOMEClass* gauge = AddClass("Gauge");
    AddTemplate(gauge, "Rain", datatype::Input);
    TOMEDObject* object = AddObject(gauge, "G");
    TOMEValue* value = DataOf(object, "Rain")->Value;
    value->Resize(31, 1);
    value->MakeTemporal();
    value->Temporal()->SetStartDate(36526);  // 1/1/2000
    value->Temporal()->SetStepLength(1);

    manager.ComputeRunPeriod();
    const TOMETemporalManager& clock = manager.GetRunClock();
    EXPECT_TRUE(clock.Temporal);
    EXPECT_EQ(clock.FirstDate, 36526);
    // With 31 steps of length 1 from 36526, LastDate is 36557 and 31 steps are found.
    EXPECT_EQ(clock.LastDate, 36526 + 31) << "the end of the data plus one step";
    EXPECT_EQ(clock.FoundStepCount, 31);

    // Excluding the only object with temporal data leaves no temporal input, so the run falls back
    // to a single non-temporal step.
    manager.GetObjectsNotToRun().Exclude(object);
    manager.ComputeRunPeriod();
    EXPECT_FALSE(clock.Temporal);
    EXPECT_EQ(clock.StepCount, 1);
}

}  // namespace
}  // namespace dorirav
