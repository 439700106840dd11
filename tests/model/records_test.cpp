// Item and list records: round trips of a whole project body, records of
// older file versions made by hand, and malformed input.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "items_fixture.h"
#include "model/tagged_stream.h"
#include "model/temporal.h"

namespace dorirav {
namespace {

using testing::ItemsProject;
using testing::TestContext;

// Readers in these tests are given this version, so they expect the newest record layout. The
// version-gated writes in DataTemplateRecord and ModelRecord show that version 5 records carry
// every optional field.
constexpr int kCurrentVersion = 5;

// Binds a writer to a fresh string, lets the callback write into it and returns the bytes. An
// expected record can then be spelled out as a lambda and compared byte for byte with the one a
// real item writes.
std::string Written(const std::function<void(TTaggedWriter&)>& write) {
    std::string out;
    TTaggedWriter writer(out);
    write(writer);
    return out;
}

// An index list of the given indexes.
void WriteIndexes(TTaggedWriter& w, const std::vector<int>& indexes) {
    // This is the form a sub-list is saved in: list begin, the count, one integer per index, list
    // end. An empty vector gives the four bytes 01 02 00 00 checked in IndexForms.
    w.WriteListBegin();
    w.WriteInteger(static_cast<std::int32_t>(indexes.size()));
    for (int index : indexes) w.WriteInteger(index);
    w.WriteListEnd();
}

// A project with one of everything, made as the program makes it.
class FullProject {
public:
    // Puts awkward values where they are easy to lose: binary icon, code and layout with NUL and
    // high bytes, a non-ASCII display name, a symbol bound to nothing, an object under a parent, a
    // link with a percentage, a run with a saved value, a temporal value on right's flow instance,
    // an excluded object and a run message under number 4.
    FullProject() {
        owner = p.AddClass("Catchment");
        owner->SetDescription("Fields and rivers");
        owner->SetIcon(std::string("BM\x00\xff\xe9", 5));
        rain = p.AddTemplate(owner, "Rain", datatype::Input, VF_SCALAR, 1, 1, VP_SINGLE);
        rain->SetDisplayName("Rainfall é");
        rain->SetUnits(1);
        flow = p.AddTemplate(owner, "Flow", datatype::Output, VF_MATRIX, 3, 2, VP_INTEGER);
        model = p.AddModel(owner, "Runoff");
        model->SetCompiledCode(std::string("\x00\x80\xff\x01\x05", 5));
        model->SetMainEntry(12);
        model->SetOptimisation(false);
        auto symbol = std::make_unique<TOMEParseSymbol>();
        symbol->Name = "Rain";
        symbol->Num = 2.5;
        symbol->NumType = 3;
        symbol->Flags = 0x8001;
        model->ParseSymbols.Add(std::move(symbol));
        p.AddSymbol(model, "Rain", rain);
        p.AddSymbol(model, "Unbound", nullptr);
        top = p.AddObject(owner, "Top");
        left = p.AddObject(owner, "Left", top);
        left->SetModel(model);
        left->SetDiagramLayout(std::string("layout\x00\xfe", 8));
        right = p.AddObject(owner, "Right", top);
        link = p.AddLink(ItemsProject::Instance(left, flow), ItemsProject::Instance(right, rain), 40);
        link->SetComment("across");
        run = p.AddRun("Wet");
        run->SetDate("1/2/2003");
        run->SetTime("10:00");
        saved = p.AddSaved(run, ItemsProject::Instance(left, flow), 2);
        auto* entry = new TOMESaveValue();
        entry->SetDataTemp(rain);
        entry->SetSaveWhen(savewhen::EachTimeStep);
        p.Data().SaveValues.Add(entry);
        ItemsProject::Instance(right, flow)->Value->MakeTemporal();
        p.Data().ObjectsNotToRun.Exclude(right);
        p.Data().RunMessages.Add("Too dry", 4);
    }

    // SaveBody must return 0. The EXPECT inside the lambda reports a failing save without stopping
    // the caller, which still gets whatever was written.
    std::string Body() {
        return Written([&](TTaggedWriter& w) { EXPECT_EQ(p.Data().SaveBody(w), 0); });
    }

    // The pointer fields below point at items made through p, and are only used while this
    // FullProject is alive.
    ItemsProject p;
    TOMEClass* owner;
    TOMEDataTemp* rain;
    TOMEDataTemp* flow;
    TOMEModel* model;
    TOMEDObject* top;
    TOMEDObject* left;
    TOMEDObject* right;
    TOMEDataLink* link;
    TOMEParseLib* run;
    TOMEParseRes* saved;
};

TEST(ProjectBody, ReadsBackWhatItWrites) {
    FullProject original;
    const std::string body = original.Body();

    TOMEProjectData loaded;
    CurrentProjectDataScope scope(&loaded);
    // The reader gets the same version the body was written with, so each versioned field is read
    // back.
    TTaggedReader reader(body, kCurrentVersion);
    // LoadBody returns 0 on success. AtEnd then shows it consumed the body exactly, with nothing
    // left over.
    ASSERT_EQ(loaded.LoadBody(reader), 0);
    EXPECT_TRUE(reader.AtEnd());

    // Writing the loaded project gives the same bytes: every field and
    // every reference came back.
    std::string again;
    TTaggedWriter writer(again);
    ASSERT_EQ(loaded.SaveBody(writer), 0);
    EXPECT_EQ(again, body);

    // Items keep their positions in the main lists across a load, so ItemAt with the order
    // FullProject made them in finds the loaded counterparts: one class, rain before flow, and
    // top, left and right as objects 0, 1 and 2.
    TOMEClass* owner = loaded.Classes.ItemAt(0);
    EXPECT_EQ(owner->Icon, original.owner->Icon);
    EXPECT_EQ(owner->DataTemplates.Count(), 2);
    TOMEModel* model = loaded.Models.ItemAt(0);
    EXPECT_EQ(model->Class, owner);
    EXPECT_EQ(model->CompiledCode, original.model->CompiledCode);
    EXPECT_FALSE(model->Optimisation);
    ASSERT_EQ(model->ParseSymbols.Count(), 1);
    EXPECT_EQ(model->ParseSymbols.ItemAt(0)->Flags, 0x8001);
    EXPECT_EQ(model->Symbols.Count(), 2);
    EXPECT_EQ(loaded.DataTemps.ItemAt(0)->DisplayName, "Rainfall é");
    EXPECT_EQ(loaded.DataTemps.ItemAt(1)->Precision, VP_INTEGER);

    TOMEDObject* top = loaded.DObjects.ItemAt(0);
    TOMEDObject* left = loaded.DObjects.ItemAt(1);
    TOMEDObject* right = loaded.DObjects.ItemAt(2);
    // Top had no parent, so nullptr must come back rather than the object at index 0; a missing
    // reference is written as -1, as IndexForms shows.
    EXPECT_EQ(top->Parent, nullptr);
    EXPECT_EQ(left->Parent, top);
    EXPECT_EQ(top->Children.Count(), 2);
    EXPECT_EQ(left->Model, model);
    EXPECT_EQ(left->DiagramLayout, original.left->DiagramLayout);
    EXPECT_EQ(left->OutgoingLinks.Count(), 1);
    EXPECT_EQ(right->IncomingLinks.Count(), 1);
    TOMEDataLink* link = loaded.DataLinks.ItemAt(0);
    // The link was made from left's flow instance to right's rain instance, so its ends must
    // resolve to left and right.
    EXPECT_EQ(link->SourceObject(), left);
    EXPECT_EQ(link->DestinationObject(), right);
    EXPECT_EQ(link->Percentage, 40);
    // Each data instance must get back a value whose Parent is that instance; a value left without
    // its owner would fail here.
    for (TOMEDataInst* instance : loaded.DataInsts) {
        ASSERT_NE(instance->Value, nullptr);
        EXPECT_EQ(instance->Value->Parent(), instance);
    }
    // The saved value must be tied to the run it was saved under and be listed in left's run
    // values, since it was saved for left's flow instance.
    TOMEParseRes* saved = loaded.ParseResults.ItemAt(0);
    EXPECT_EQ(saved->Run, loaded.ParseLibs.ItemAt(0));
    EXPECT_TRUE(left->RunValues.Contains(saved));
    EXPECT_EQ(saved->Value->Parent(), saved);
    EXPECT_EQ(loaded.SaveValues.ItemAt(0)->DataTemp, loaded.DataTemps.ItemAt(0));
    EXPECT_TRUE(loaded.ObjectsNotToRun.IsExcluded(right));
    EXPECT_EQ(loaded.RunMessages.MessageText(4), "Too dry");
    // Only right's flow instance was made temporal, so exactly one temporal comes back.
    EXPECT_EQ(loaded.Temporals.Count(), 1);

    // Resolving twice changes nothing.
    loaded.UpdateAllPointers();
    // A second UpdateAllPointers must not list items in sub-lists again: top still has its two
    // children, not four.
    EXPECT_EQ(left->Parent, top);
    EXPECT_EQ(top->Children.Count(), 2);
}

TEST(ProjectBody, AFailingListLeavesTheProjectEmpty) {
    FullProject original;
    std::string body = original.Body();
    // Halving the body cuts it inside some record, so a main list fails part way through its load.
    body.resize(body.size() / 2);

    TOMEProjectData loaded;
    CurrentProjectDataScope scope(&loaded);
    TTaggedReader reader(body, kCurrentVersion);
    EXPECT_NE(loaded.LoadBody(reader), 0);
    // Besides the non-zero code, every main list is empty afterwards, so a failed load leaves no
    // partly built project behind.
    for (const TOMEAbstractList* list : loaded.MainLists()) EXPECT_EQ(list->Count(), 0);
}

TEST(IndexForms, EmptyListsAndMissingReferences) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDObject loose;  // not in the main object list
    auto* object = new TOMEDObject();
    object->Class = owner;
    // The object will be in the main object list but its parent will not, so the parent has no
    // index to be written under.
    object->Parent = &loose;
    p.Data().DObjects.Add(object);

    const std::string record = Written([&](TTaggedWriter& w) { object->SaveToStream(w); });
    // Class 0 is the only class, the parent is -1 because loose has no index, and the missing
    // model is -1 too. The record ends with five empty sub-lists.
    const std::string expected = Written([](TTaggedWriter& w) {
        w.WriteInteger(0);   // class
        w.WriteInteger(-1);  // parent not listed
        w.WriteInteger(-1);  // no model
        w.WriteString("");
        w.WriteString("");
        w.WriteBinary("");
        w.WriteInteger(-1);
        w.WriteInteger(0);
        for (int i = 0; i < 5; ++i) WriteIndexes(w, {});
    });
    EXPECT_EQ(record, expected);
    // The record ends with the last empty index list: list begin 01, a one-byte integer tag 02
    // holding 00, and list end 00.
    EXPECT_EQ(expected.substr(expected.size() - 4), std::string("\x01\x02\x00\x00", 4));
    // Loose was declared after p, so it is destroyed first; the object must stop naming it before
    // p is torn down.
    object->Parent = nullptr;
}

TEST(IndexForms, UnknownAndRepeatedIndexesAreDropped) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEModel* model = p.AddModel(owner, "M");
    // Index 0 names the model, -1 names nothing, 7 is past the end of the main model list, and the
    // second 0 repeats the first.
    const std::string record = Written([](TTaggedWriter& w) { WriteIndexes(w, {0, -1, 7, 0}); });
    TOMEModelList list;
    TTaggedReader reader(record, kCurrentVersion);
    // With false the list reads the index form. UpdatePointers then turns the stored indexes into
    // items, dropping the unknown and the repeated ones, which leaves the model alone.
    ASSERT_EQ(list.LoadFromStream(reader, false), 0);
    list.UpdatePointers();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ItemAt(0), model);
}

// --- Older file versions --------------------------------------------------------

std::string DataTemplateRecord(int version, int storedType, int precision) {
    // Lays out a data template record as the given file version would write it. The display name
    // comes from version 1, the precision from version 5, and a trailing integer appears only up
    // to version 1, which the reader must consume and ignore. As the tuple check shows, 3, 4 and 5
    // land in Units, DefaultWidth and DefaultHeight.
    return Written([&](TTaggedWriter& w) {
        w.WriteInteger(-1);
        w.WriteString("Rain");
        if (version >= 1) w.WriteString("Rainfall");
        w.WriteInteger(storedType);
        w.WriteInteger(3);
        w.WriteInteger(4);
        w.WriteInteger(5);
        if (version >= 5) w.WriteInteger(precision);
        w.WriteInteger(VF_MATRIX);
        w.WriteString("desc");
        if (version <= 1) w.WriteInteger(99);
    });
}

TEST(OlderVersions, DataTemplateRecords) {
    struct Case {
        int version;
        int storedType;
        int storedPrecision;
        std::string displayName;
        std::uint8_t dataType;
        std::uint8_t precision;
    };
    // Each case pairs a stored type number with the data type that version must map it to. A
    // version 0 record has no display name, so the name is used. Before version 5 the precision is
    // VP_BYTE, and in version 5 a stored precision of 200 is also read as VP_BYTE.
    const Case cases[] = {
        {0, 1, 0, "Rain", datatype::Input, VP_BYTE},
        {1, 4, 0, "Rainfall", datatype::Local, VP_BYTE},
        {3, 2, 0, "Rainfall", datatype::Output, VP_BYTE},
        {4, 9, 0, "Rainfall", datatype::InputOutput, VP_BYTE},
        {5, 0, VP_DOUBLE, "Rainfall", datatype::InputOutput, VP_DOUBLE},
        {5, 1, 200, "Rainfall", datatype::Input, VP_BYTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " type " << c.storedType);
        // Record and reader get the same version. AtEnd therefore proves every field written for
        // that version was read, including the trailing integer of versions 0 and 1.
        const std::string record = DataTemplateRecord(c.version, c.storedType, c.storedPrecision);
        TTaggedReader reader(record, c.version);
        TOMEDataTemp t;
        ASSERT_EQ(t.LoadFromStream(reader), 0);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(t.Name, "Rain");
        EXPECT_EQ(t.DisplayName, c.displayName);
        EXPECT_EQ(t.DataType, c.dataType);
        EXPECT_EQ(t.Precision, c.precision);
        EXPECT_EQ(std::tie(t.Units, t.DefaultWidth, t.DefaultHeight, t.DefaultValueType), std::tuple(3, 4, 5, VF_MATRIX));
        EXPECT_EQ(t.Description, "desc");
    }
}

std::string ModelRecord(int version) {
    // Only from version 4 does the record carry the Optimisation boolean. The other fields are the
    // same for every version.
    return Written([&](TTaggedWriter& w) {
        w.WriteInteger(-1);
        w.WriteString("M");
        w.WriteString("d");
        w.WriteString("function Main() {}");
        WriteIndexes(w, {});
        w.WriteBinary(std::string("\x90\x01\x05", 3));
        w.WriteInteger(4);
        w.WriteInteger(-1);
        w.WriteInteger(-1);
        if (version >= 4) w.WriteBoolean(false);
        w.WriteListBegin();
        w.WriteInteger(0);
        w.WriteListEnd();
    });
}

TEST(OlderVersions, ModelRecords) {
    // A version 3 record has no optimisation field and loads with Optimisation true. Versions 4
    // and 5 read the false that was written.
    for (auto [version, optimisation] : {std::pair{3, true}, {4, false}, {5, false}}) {
        SCOPED_TRACE(version);
        const std::string record = ModelRecord(version);
        TTaggedReader reader(record, version);
        TOMEModel model;
        ASSERT_EQ(model.LoadFromStream(reader), 0);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(model.Optimisation, optimisation);
        EXPECT_EQ(model.CompiledCode, std::string("\x90\x01\x05", 3));
        EXPECT_EQ(model.MainEntry, 4);
    }
}

TEST(OlderVersions, RunMessagesAppearInVersionThree) {
    // A run messages list in record form: list begin, a count of 1, one entry whose text precedes
    // its number 9, and list end.
    const std::string list = Written([](TTaggedWriter& w) {
        w.WriteListBegin();
        w.WriteInteger(1);
        w.WriteString("Hello");
        w.WriteInteger(9);
        w.WriteListEnd();
    });
    // At version 2 nothing is read, so AtEnd is false. Either way the stale message under 1 is
    // gone after the load, and only version 3 yields message 9.
    for (auto [version, read] : {std::pair{2, false}, {3, true}}) {
        TModelRunMessagesList messages;
        messages.Add("stale", 1);
        TTaggedReader reader(list, version);
        ASSERT_EQ(messages.LoadFromStream(reader), 0);
        EXPECT_EQ(reader.AtEnd(), read);
        EXPECT_EQ(messages.MessageText(9), read ? "Hello" : "");
        EXPECT_EQ(messages.MessageText(1), "");
    }
}

// --- Malformed input --------------------------------------------------------------

TEST(MalformedRecords, EachItemReturnsItsOwnCode) {
    struct Case {
        const char* name;
        std::function<std::uint8_t(TTaggedReader&)> load;
        std::uint8_t code;
    };
    // Each item type reports its own nonzero code. A parse symbol list shares 11 with the parse
    // symbol, and both the objects-not-to-run set and the run messages list give 14.
    const Case cases[] = {
        {"class", [](TTaggedReader& r) { return TOMEClass().LoadFromStream(r); }, 1},
        {"data template", [](TTaggedReader& r) { return TOMEDataTemp().LoadFromStream(r); }, 2},
        {"model", [](TTaggedReader& r) { return TOMEModel().LoadFromStream(r); }, 3},
        {"symbol", [](TTaggedReader& r) { return TOMESymbol().LoadFromStream(r); }, 4},
        {"object", [](TTaggedReader& r) { return TOMEDObject().LoadFromStream(r); }, 5},
        {"data instance", [](TTaggedReader& r) { return TOMEDataInst().LoadFromStream(r); }, 6},
        {"data link", [](TTaggedReader& r) { return TOMEDataLink().LoadFromStream(r); }, 7},
        {"saved run value", [](TTaggedReader& r) { return TOMEParseRes().LoadFromStream(r); }, 8},
        {"run library entry", [](TTaggedReader& r) { return TOMEParseLib().LoadFromStream(r); }, 9},
        {"save-value entry", [](TTaggedReader& r) { return TOMESaveValue().LoadFromStream(r); }, 10},
        {"parse symbol", [](TTaggedReader& r) { return TOMEParseSymbol().LoadFromStream(r); }, 11},
        {"parse symbol list", [](TTaggedReader& r) { return TOMEParseSymbolList().LoadFromStream(r, true); }, 11},
        {"objects not to run", [](TTaggedReader& r) { return TObjectsNotToRunClass().LoadFromStream(r); }, 14},
        {"run messages", [](TTaggedReader& r) { return TModelRunMessagesList().LoadFromStream(r); }, 14},
    };
    // A record cut short, and one that starts with a boolean, which no
    // record does.
    const std::string inputs[] = {"", Written([](TTaggedWriter& w) { w.WriteBoolean(true); })};
    for (const Case& c : cases) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(::testing::Message() << c.name << " input size " << input.size());
            // Each case gets a fresh reader at offset 0, so no case sees what another consumed.
            TTaggedReader reader(input, kCurrentVersion);
            EXPECT_EQ(c.load(reader), c.code);
        }
    }
}

TEST(MalformedRecords, ImpossibleCountsFailBeforeAnyAllocation) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"count beyond the data", Written([](TTaggedWriter& w) {
             w.WriteListBegin();
             w.WriteInteger(2000000000);
             w.WriteListEnd();
         })},
        {"negative count", Written([](TTaggedWriter& w) {
             w.WriteListBegin();
             w.WriteInteger(-5);
             w.WriteListEnd();
         })},
        {"missing list end", Written([](TTaggedWriter& w) {
             w.WriteListBegin();
             w.WriteInteger(1);
             w.WriteInteger(0);
         })},
        {"no list start", Written([](TTaggedWriter& w) { w.WriteInteger(0); })},
    };
    ItemsProject p;
    // The same bytes go to an index-form sub-list, to the record-form main link list and to a
    // parse symbol list. Each fails with its own code: 5 for objects, 7 for links, 11 for symbols.
    // Each load gets its own reader so that all of them start at offset 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaggedReader forIndexes(c.bytes, kCurrentVersion);
        TOMEDObjectList children;
        EXPECT_EQ(children.LoadFromStream(forIndexes, false), 5);
        TTaggedReader forRecords(c.bytes, kCurrentVersion);
        EXPECT_EQ(p.Data().DataLinks.LoadFromStream(forRecords, true), 7);
        TTaggedReader forSymbols(c.bytes, kCurrentVersion);
        EXPECT_EQ(TOMEParseSymbolList().LoadFromStream(forSymbols, true), 11);
    }
}

TEST(MalformedRecords, ListsRefuseTheWrongForm) {
    ItemsProject p;
    // An empty list has the same bytes in index and record form (list begin, count 0, list end).
    // The refusals below therefore come from the form flag not matching the list, not from the
    // data.
    const std::string empty = Written([](TTaggedWriter& w) { WriteIndexes(w, {}); });
    TTaggedReader first(empty, kCurrentVersion);
    // The main class list refuses the index form and a free-standing class list refuses the record
    // form, both with the class code 1.
    EXPECT_EQ(p.Data().Classes.LoadFromStream(first, false), 1);
    TTaggedReader second(empty, kCurrentVersion);
    TOMEClassList sub;
    EXPECT_EQ(sub.LoadFromStream(second, true), 1);

    // A parse symbol list accepts only the record form. The index form fails with 11 both on load
    // and on save, and the failed save writes nothing.
    TOMEParseSymbolList symbols;
    TTaggedReader third(empty, kCurrentVersion);
    EXPECT_EQ(symbols.LoadFromStream(third, false), 11);
    std::string out;
    TTaggedWriter writer(out);
    EXPECT_EQ(symbols.SaveToStream(writer, false), 11);
    EXPECT_TRUE(out.empty());
}

TEST(MalformedRecords, AFailingItemIsKeptInItsList) {
    ItemsProject p;
    // A link record with a string where its percentage belongs.
    const std::string bytes = Written([](TTaggedWriter& w) {
        w.WriteListBegin();
        w.WriteInteger(1);
        w.WriteInteger(-1);
        w.WriteInteger(-1);
        w.WriteString("bad");
        w.WriteString("not a number");
        w.WriteListEnd();
    });
    TTaggedReader reader(bytes, kCurrentVersion);
    // The load fails with the link code 7, yet the link read so far stays in the list with its
    // comment set and InMainList true.
    EXPECT_EQ(p.Data().DataLinks.LoadFromStream(reader, true), 7);
    ASSERT_EQ(p.Data().DataLinks.Count(), 1);
    EXPECT_EQ(p.Data().DataLinks.ItemAt(0)->Comment, "bad");
    EXPECT_TRUE(p.Data().DataLinks.ItemAt(0)->InMainList);
}

TEST(MalformedRecords, ExcludedObjectsResolveAtOnce) {
    ItemsProject p;
    TOMEClass* owner = p.AddClass("C");
    TOMEDObject* a = p.AddObject(owner, "A");
    // Index 0 is A, 5 is past the end, -1 names nothing and the second 0 repeats A, so one object
    // is excluded. No UpdatePointers call follows, so the set resolves its indexes while it loads.
    const std::string bytes = Written([](TTaggedWriter& w) { WriteIndexes(w, {0, 5, -1, 0}); });
    TTaggedReader reader(bytes, kCurrentVersion);
    TObjectsNotToRunClass& set = p.Data().ObjectsNotToRun;
    ASSERT_EQ(set.LoadFromStream(reader), 0);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.IsExcluded(a));
}

TEST(MalformedRecords, ASubListNamingAnItemTwiceHoldsItOnceWhereFirstNamed) {
    // Short lists are looked through and long ones get a set of members.
    for (const int objects : {3, 20}) {
        ItemsProject p;
        TOMEClass* owner = p.AddClass("C");
        std::vector<TOMEDObject*> made;
        std::vector<int> indexes;
        for (int i = 0; i < objects; ++i) {
            made.push_back(p.AddObject(owner, "O" + std::to_string(i)));
            // IndexOfItem gives each object's position in the main list. Here that runs from 0 to
            // objects - 1, since no other object exists.
            indexes.push_back(p.Data().DObjects.IndexOfItem(made.back()));
        }
        // The first named again second, an index past the end, the last again.
        indexes.insert(indexes.begin() + 1, indexes.front());
        indexes.push_back(p.Data().DObjects.Count());
        indexes.push_back(indexes[indexes.size() - 2]);
        // With 3 objects the indexes start as 0, 1, 2. Repeating the first gives 0, 0, 1, 2, then
        // the past-the-end 3 and a repeat of 2 are added, giving 0, 0, 1, 2, 3, 2. The list must
        // come out as objects 0, 1, 2 in that order.
        const std::string bytes = Written([&](TTaggedWriter& w) { WriteIndexes(w, indexes); });
        TTaggedReader reader(bytes, kCurrentVersion);
        TOMEDObjectList list(false);
        ASSERT_EQ(list.LoadFromStream(reader, false), 0) << objects;
        list.UpdatePointers();
        ASSERT_EQ(list.Count(), objects);
        for (int i = 0; i < objects; ++i) EXPECT_EQ(list.ItemAt(i), made[static_cast<std::size_t>(i)]) << objects;
    }
}

}  // namespace
}  // namespace dorirav

namespace dorirav {
namespace {

// Every sub-list holds exactly the items that name its owner, and the
// hierarchy has no loops.
void ExpectConsistent(const TOMEProjectData& data) {
    for (const TOMEDObject* object : data.DObjects) {
        for (const TOMEDObject* child : object->Children) EXPECT_EQ(child->Parent, object);
        EXPECT_TRUE(object->Parent == nullptr || object->Parent->Children.Contains(object));
        int depth = 0;
        // Walks up through Parent, stopping after Count + 1 steps so that a loop cannot run
        // forever. A chain longer than the number of objects can only be a loop. With
        // FullProject's three objects, a loop leaves depth at 4, above 3, and the check fails.
        for (const TOMEDObject* up = object; up != nullptr && depth <= data.DObjects.Count(); up = up->Parent) ++depth;
        EXPECT_LE(depth, data.DObjects.Count());
        for (const TOMEDataInst* instance : object->DataInstances) EXPECT_EQ(instance->Object, object);
    }
    for (const TOMEDataInst* instance : data.DataInsts) {
        EXPECT_TRUE(instance->Object == nullptr || instance->Object->DataInstances.Contains(instance));
        EXPECT_TRUE(instance->Value == nullptr || instance->Value->Parent() == instance);
    }
}

TEST(DamagedFiles, ContradictingReferencesAreBroughtIntoLine) {
    FullProject original;
    // The three instances are looked up before any damage, so the pointers can be put back
    // afterwards.
    TOMEDataInst* leftFlow = ItemsProject::Instance(original.left, original.flow);
    TOMEDataInst* rightRain = ItemsProject::Instance(original.right, original.rain);
    TOMEDataInst* topRain = ItemsProject::Instance(original.top, original.rain);
    // Damage the graph only for the moment of writing it.
    TOMEDObject* const leftParent = original.left->Parent;
    TOMEDObject* const rightParent = original.right->Parent;
    TOMEDObject* const rightRainObject = rightRain->Object;
    TOMEValue* const topRainValue = topRain->Value;
    original.left->Parent = original.right;  // a loop: left in right in left
    original.right->Parent = original.left;
    rightRain->Object = original.left;  // listed by right, naming left
    topRain->Value = leftFlow->Value;   // one value for two instances
    // The body is written with the damage in place. Each field is restored right after, so
    // FullProject tears down an intact graph.
    const std::string body = original.Body();
    original.left->Parent = leftParent;
    original.right->Parent = rightParent;
    rightRain->Object = rightRainObject;
    topRain->Value = topRainValue;

    TOMEProjectData loaded;
    CurrentProjectDataScope scope(&loaded);
    TTaggedReader reader(body, kCurrentVersion);
    ASSERT_EQ(loaded.LoadBody(reader), 0);
    // The load succeeds but counts the references it had to change. ExpectConsistent then finds
    // sub-lists agreeing with the items' own references, no parent loop, and each value owned by
    // its one instance.
    EXPECT_GT(loaded.RepairedReferences, 0u);
    ExpectConsistent(loaded);

    // The cascades now find nothing dangling (AddressSanitizer checks).
    delete loaded.DObjects.ItemAt(1);
    ExpectConsistent(loaded);
    // ClearAll runs while the scope still stands; the scope was declared after loaded and would
    // otherwise end first.
    loaded.ClearAll();
}

TEST(DamagedFiles, AChildLeftOutOfItsParentsListIsListedAgainWhateverTheListsLength) {
    // Short lists are looked through and long ones get a set of members.
    for (const int children : {1, 16, 17, 40}) {
        // Adds the given number of children under left. The last one is left out of left's
        // Children only while writing, so the body names left as its parent but omits it from
        // left's list.
        FullProject original;
        TOMEDObject* lost = nullptr;
        for (int i = 0; i < children; ++i)
            lost = original.p.AddObject(original.owner, "Child " + std::to_string(i), original.left);
        // Left out of the list only for the moment of writing.
        original.left->Children.Extract(lost);
        const std::string body = original.Body();
        original.left->Children.Add(lost);

        TOMEProjectData loaded;
        CurrentProjectDataScope scope(&loaded);
        TTaggedReader reader(body, kCurrentVersion);
        ASSERT_EQ(loaded.LoadBody(reader), 0) << children;
        // Exactly one repair is counted, and the lost child is appended at the end of left's
        // children, whatever the length of the list.
        EXPECT_EQ(loaded.RepairedReferences, 1u) << children;
        const TOMEDObject* left = nullptr;
        for (const TOMEDObject* object : loaded.DObjects)
            if (object->Name == "Left") left = object;
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->Children.Count(), children);
        EXPECT_EQ(left->Children.Last()->Name, "Child " + std::to_string(children - 1));
        ExpectConsistent(loaded);
        loaded.ClearAll();
    }
}

TEST(DamagedFiles, AnItemLeftOutOfAnySubListIsListedAgain) {
    // Each sub-list of the project, found by the positions of its owner in
    // the main lists, which a load keeps.
    struct Case {
        const char* list;
        std::function<TOMEAbstractList&(TOMEProjectData&)> of;
    };
    // The positions used are those that own a non-empty list in FullProject: class 0, model 0,
    // objects top 0, left 1 and right 2, link 0 and run 0.
    const Case cases[] = {
        {"class's models", [](TOMEProjectData& d) -> TOMEAbstractList& { return d.Classes.ItemAt(0)->Models; }},
        {"class's templates",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.Classes.ItemAt(0)->DataTemplates; }},
        {"model's symbols", [](TOMEProjectData& d) -> TOMEAbstractList& { return d.Models.ItemAt(0)->Symbols; }},
        {"object's children", [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DObjects.ItemAt(0)->Children; }},
        {"object's instances",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DObjects.ItemAt(1)->DataInstances; }},
        {"object's outgoing links",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DObjects.ItemAt(1)->OutgoingLinks; }},
        {"object's incoming links",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DObjects.ItemAt(2)->IncomingLinks; }},
        {"instance's outgoing links",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DataLinks.ItemAt(0)->Source->OutgoingLinks; }},
        {"instance's incoming links",
         [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DataLinks.ItemAt(0)->Destination->IncomingLinks; }},
        {"object's run values", [](TOMEProjectData& d) -> TOMEAbstractList& { return d.DObjects.ItemAt(1)->RunValues; }},
        {"run's results", [](TOMEProjectData& d) -> TOMEAbstractList& { return d.ParseLibs.ItemAt(0)->ParseResults; }},
    };
    // For each sub-list the first member is extracted, the body is written and the member is put
    // back. The load must then count exactly one repair and restore the list to its former length.
    for (const Case& c : cases) {
        FullProject original;
        TOMEAbstractList& list = c.of(original.p.Data());
        ASSERT_GT(list.Count(), 0) << c.list;
        // Left here is the member left out of the list, not the object named Left.
        TOMEAbstractObject* left = list.ItemAtBase(0);
        const int members = list.Count();
        // Left out of the list only for the moment of writing.
        list.Extract(left);
        const std::string body = original.Body();
        list.AddBase(left);

        TOMEProjectData loaded;
        CurrentProjectDataScope scope(&loaded);
        TTaggedReader reader(body, kCurrentVersion);
        ASSERT_EQ(loaded.LoadBody(reader), 0) << c.list;
        EXPECT_EQ(loaded.RepairedReferences, 1u) << c.list;
        EXPECT_EQ(c.of(loaded).Count(), members) << c.list;
        ExpectConsistent(loaded);
        loaded.ClearAll();
    }
}

TEST(DamagedFiles, AFileTheProgramWroteNeedsNoRepair) {
    FullProject original;
    const std::string body = original.Body();
    TOMEProjectData loaded;
    CurrentProjectDataScope scope(&loaded);
    TTaggedReader reader(body, kCurrentVersion);
    ASSERT_EQ(loaded.LoadBody(reader), 0);
    // With nothing damaged the repair count stays 0, so the counter only moves when a file
    // contradicts itself.
    EXPECT_EQ(loaded.RepairedReferences, 0u);
}

}  // namespace
}  // namespace dorirav
