// The texts that views show for items.

#include <gtest/gtest.h>

#include "items_fixture.h"

namespace dorirav {
namespace {

using testing::ItemsProject;

// One class with an input template shown under a display name and an output template with units,
// plus three objects: Top, with children Left and Right.
class TextsProject : public ::testing::Test {
protected:
    void SetUp() override {
        owner = p.AddClass("Catchment");
        rainfall = p.AddTemplate(owner, "Rain", datatype::Input);
        rainfall->SetDisplayName("Rainfall");
        flow = p.AddTemplate(owner, "Flow", datatype::Output);
        flow->SetUnits(2);
        top = p.AddObject(owner, "Top");
        left = p.AddObject(owner, "Left", top);
        right = p.AddObject(owner, "Right", top);
    }

    // Shortcut to the data instance that joins an object to a template.
    TOMEDataInst* In(const TOMEDObject* object, const TOMEDataTemp* dataTemplate) {
        return ItemsProject::Instance(object, dataTemplate);
    }

    ItemsProject p;
    TOMEClass* owner = nullptr;
    TOMEDataTemp* rainfall = nullptr;
    TOMEDataTemp* flow = nullptr;
    TOMEDObject* top = nullptr;
    TOMEDObject* left = nullptr;
    TOMEDObject* right = nullptr;
};

TEST_F(TextsProject, NamesShowCodesOnRequest) {
    TOMEParseLib* run = p.AddRun("Wet year");
    run->SetTime("10:00");
    run->SetDate("1/2/2003");
    EXPECT_EQ(owner->ClassName(), "Catchment");
    EXPECT_EQ(left->ObjectName(), "Left");
    EXPECT_EQ(run->MakeParseLibName(), "Wet year (10:00, 1/2/2003)");

    // With IDs shown, names gain the ID in parentheses, runs gain it in brackets, and membership
    // text names both ends. An object with no parent is described as contained by an unknown
    // object.
    p.context.showIDs = true;
    EXPECT_EQ(owner->ClassName(), "Catchment (1)");
    EXPECT_EQ(left->ObjectName(), "Left (1)");
    EXPECT_EQ(left->MembershipText(), "Top (0) owns Left (1)");
    EXPECT_EQ(top->MembershipText(), "Unknown object contains Top (0)");
    EXPECT_EQ(run->MakeParseLibName(), "Wet year [1] (10:00, 1/2/2003)");
}

TEST_F(TextsProject, ObjectModelLabelFollowsTheSetting) {
    TOMEModel* model = p.AddModel(owner, "Runoff");
    left->SetModel(model);
    struct Case {
        std::optional<int> setting;
        std::string withModel;
        std::string withoutModel;
    };
    // The "Settings/Show models" setting works as follows. 0 labels every object and shows
    // "[none]" without a model. 1, or no setting at all, shows only a model that is set. 2 shows
    // no model.
    const Case cases[] = {
        {0, "Left [Runoff]", "Right [none]"},
        {1, "Left [Runoff]", "Right"},
        {std::nullopt, "Left [Runoff]", "Right"},
        {2, "Left", "Right"},
    };
    for (const Case& c : cases) {
        // Cleared on every case so that a case without a setting falls back to the default.
        p.context.settings.clear();
        if (c.setting) p.context.settings["Settings/Show models"] = *c.setting;
        EXPECT_EQ(left->ObjectModelLabel(), c.withModel);
        EXPECT_EQ(right->ObjectModelLabel(), c.withoutModel);
    }
}

TEST_F(TextsProject, TemplateAndInstanceTexts) {
    // Template text prefers the display name over the name, and it appends units only when they
    // are set, units 2 giving "(m)".
    EXPECT_EQ(flow->TemplateText(), "Flow - Output (m)");
    EXPECT_EQ(rainfall->TemplateText(), "Rainfall - Input");
    // An instance's text joins the template name and units to the value's own description.
    EXPECT_EQ(In(left, flow)->DataInstText(), "Flow (m): " + In(left, flow)->Value->Describe());
    EXPECT_EQ(In(left, rainfall)->DataInstText(), "Rainfall: 0 - scalar, double");

    // The unit table runs from 0 to 11; indexes outside it give an empty text. Data type names
    // likewise stop after 3.
    const std::pair<int, const char*> units[] = {{0, "Undefined"}, {3, "km"}, {7, "tons"}, {11, "ML"},
                                                 {12, ""},         {13, ""},  {-1, ""}};
    for (auto [index, text] : units) EXPECT_EQ(UnitText(index), text) << index;
    EXPECT_EQ(DataTypeName(3), "Local");
    EXPECT_EQ(DataTypeName(4), "");
}

TEST_F(TextsProject, LinkTexts) {
    // The 25 given here is the percentage that leads the short text.
    TOMEDataLink* link = p.AddLink(In(left, flow), In(right, rainfall), 25);
    EXPECT_EQ(link->LinkText(), "Left: Flow -> Right: Rainfall");
    EXPECT_EQ(link->LinkShortText(), "25%: Flow -> Rainfall");
    EXPECT_EQ(link->OutgoingLinkText(), "Flow -> Right: Rainfall");
    EXPECT_EQ(link->IncomingLinkText(), "Rainfall <- Left: Flow");
}

TEST_F(TextsProject, ObjectLinksTextHasOneSectionPerKindOfLink) {
    // An object with no links gives an empty text.
    EXPECT_EQ(left->ObjectLinksText(), "");
    TOMEDObject* inner = p.AddObject(owner, "Inner", left);
    p.AddLink(In(left, flow), In(right, rainfall));   // to a sibling
    p.AddLink(In(right, flow), In(left, rainfall));   // from a sibling
    p.AddLink(In(top, flow), In(left, rainfall));     // from the parent
    p.AddLink(In(inner, flow), In(left, rainfall));   // from a child

    // Sections come in a fixed order, and each heading and line ends with "\r" except the last.
    // Links into Left from its child and its parent are written in the outgoing form.
    EXPECT_EQ(left->ObjectLinksText(),
              "Inputs:\rRainfall <- Right: Flow\r"
              "Outputs:\rFlow -> Right: Rainfall\r"
              "Child Links:\rFlow -> Left: Rainfall\r"
              "Parent Links:\rFlow -> Left: Rainfall");
}

TEST_F(TextsProject, SaveValueNames) {
    TOMESaveValue entry;
    entry.SetDataTemp(rainfall);
    entry.SetSaveWhen(savewhen::EachTimeStep);
    // An entry on a template names the template and its class. Once it is given an instance, it
    // names that instance's template and object instead.
    EXPECT_EQ(entry.MakeSaveValueName(), "\"Rainfall\", Class \"Catchment\" - Each time step");

    entry.SetDataInst(In(left, flow));
    // Save-when codes 0, 1 and 3 add a suffix; 7 adds none.
    const std::pair<int, const char*> whens[] = {{0, " - Before start"},
                                                 {1, " - After finish"},
                                                 {3, " - Make temporal"},
                                                 {7, ""}};
    for (auto [when, suffix] : whens) {
        entry.SetSaveWhen(when);
        EXPECT_EQ(entry.MakeSaveValueName(), std::string("\"Flow\", Object \"Left\"") + suffix);
    }
    // A save type outside the known ones leaves no name to build.
    entry.SaveType = static_cast<TSaveValueType>(5);
    EXPECT_EQ(entry.MakeSaveValueName(), "[no information]");
}

TEST_F(TextsProject, SavedValueName) {
    TOMEParseLib* run = p.AddRun("Dry");
    // The saved result's name joins the template's display name, the run name and the step number.
    EXPECT_EQ(p.AddSaved(run, In(left, rainfall), 4)->MakeParseResName(), "Rainfall - Run Dry - Step 4");
}

TEST_F(TextsProject, TemplateColoursComeFromTheSettings) {
    struct Case {
        std::uint8_t dataType;
        std::uint32_t colour;
    };
    // Each data type takes its colour from the default for its setting; an unknown type gives 0.
    for (const Case& c : {Case{datatype::Input, 16711680}, Case{datatype::Output, 255},
                          Case{datatype::InputOutput, 16711935}, Case{datatype::Local, 8388736},
                          Case{9, 0}}) {
        rainfall->SetDataType(c.dataType);
        EXPECT_EQ(rainfall->TemplateColour(), c.colour) << int(c.dataType);
    }
    // A stored setting overrides the default for its data type.
    p.context.settings["Colours/Output data"] = 0x123456;
    EXPECT_EQ(flow->TemplateColour(), 0x123456u);

    // A template whose class is the global class gets its own colour, whatever the data type
    // setting holds.
    owner->ClassID = GlobalClassID;
    EXPECT_EQ(flow->TemplateColour(), 16744576u);
}

}  // namespace
}  // namespace dorirav
