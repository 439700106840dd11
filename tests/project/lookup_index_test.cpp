// Every look-up that an index answers gives, after each step of a sequence
// of additions, deletions, renames and moved link ends, what a plain scan of
// the lists gives (positions in main lists and in a long sub-list among
// them).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "project_fixture.h"

namespace dorirav::testing {
namespace {

// The operations a Step can apply; the letters in each comment refer to the Step members a, b, c
// and number.
enum class Op {
    Add,           // object `a`
    AddMany,       // objects `a`1 to `a``number`
    Delete,        // object `a`
    DeleteEvery,   // those left of the odd-numbered objects `a`1 to `a``number`
    Rename,        // object `a` to `b`
    SetID,         // object `a` gets id `number`
    Link,          // `a`'s Out to `b`'s In, replacing a link between them
    LinkAgain,     // the same, listed beside an existing one
    Unlink,        // the first link from `a`'s Out to `b`'s In
    MoveLink,      // the first link from `a` to `b` now ends at `c`'s In
    SaveAndOpen,
};

// Fields an operation does not use stay empty or zero; SetID passes blank b and c so that it can
// reach number.
struct Step {
    Op op;
    std::string a = {};
    std::string b = {};
    std::string c = {};
    int number = 0;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest calls this to print a parameter, so failures name the sequence instead of dumping its
// bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

// Each sequence mixes edits that change list positions, ids, names or link ends with reloads, and
// every step is followed by a full comparison against scans.
const std::vector<Sequence> kSequences = {
    {"chain edits",
     {{Op::Add, "B1"}, {Op::Add, "B2"}, {Op::Add, "B3"}, {Op::Add, "B4"}, {Op::Link, "B1", "B2"},
      {Op::Link, "B2", "B3"}, {Op::Link, "B3", "B4"}, {Op::Delete, "B2"}, {Op::Link, "B1", "B3"},
      {Op::Rename, "B3", "B2"}, {Op::Add, "B5"}, {Op::Link, "B4", "B5"}, {Op::Link, "B1", "B2"},
      {Op::Delete, "B1"}}},
    {"links sharing their ends",
     {{Op::Add, "B1"}, {Op::Add, "B2"}, {Op::Add, "B3"}, {Op::Link, "B1", "B2"}, {Op::LinkAgain, "B1", "B2"},
      {Op::LinkAgain, "B1", "B2"}, {Op::Unlink, "B1", "B2"}, {Op::Link, "B1", "B3"}, {Op::Link, "B1", "B2"},
      {Op::LinkAgain, "B2", "B3"}, {Op::SaveAndOpen}, {Op::Unlink, "B1", "B2"}, {Op::Delete, "B2"}}},
    {"moved link ends and a reload",
     {{Op::Add, "B1"}, {Op::Add, "B2"}, {Op::Add, "B3"}, {Op::Link, "B1", "B2"}, {Op::Link, "B2", "B3"},
      {Op::MoveLink, "B1", "B2", "B3"}, {Op::Link, "B1", "B2"}, {Op::SaveAndOpen}, {Op::MoveLink, "B1", "B3", "B2"},
      {Op::Delete, "B3"}, {Op::Add, "B3"}, {Op::Link, "B2", "B3"}}},
    {"ids and names",
     {{Op::Add, "B1"}, {Op::Add, "B2"}, {Op::Add, "B3"}, {Op::Delete, "B1"}, {Op::Add, "B1"},
      {Op::SetID, "B3", "", "", 7}, {Op::SetID, "B2", "", "", 7}, {Op::Rename, "B2", "B3"}, {Op::SaveAndOpen},
      {Op::Delete, "B3"}, {Op::Add, "B4"}, {Op::Rename, "B4", "B2"}, {Op::SetID, "B2", "", "", 1}}},
    // Long enough for the main lists to renumber their items in one pass.
    {"long lists",
     {{Op::AddMany, "M", "", "", 40}, {Op::Link, "M3", "M4"}, {Op::Link, "M39", "M40"}, {Op::Delete, "M2"},
      {Op::Delete, "M39"}, {Op::Add, "B1"}, {Op::Link, "M40", "B1"}, {Op::SaveAndOpen}, {Op::Delete, "M1"},
      {Op::Rename, "M40", "B2"}, {Op::Delete, "M20"}}},
    // Items that moved forward are found where they went: after a few
    // deletions near them, and after more deletions than that search covers.
    {"deletions from the middle of long lists",
     {{Op::AddMany, "M", "", "", 150}, {Op::Link, "M60", "M61"}, {Op::Link, "M61", "M62"}, {Op::Delete, "M50"},
      {Op::Delete, "M51"}, {Op::Delete, "M52"}, {Op::Link, "M53", "M54"}, {Op::DeleteEvery, "M", "", "", 49},
      {Op::Delete, "M61"}, {Op::DeleteEvery, "M", "", "", 150}, {Op::Add, "B1"}, {Op::Link, "M150", "B1"},
      {Op::SaveAndOpen}, {Op::Delete, "M54"}}},
};

// The parameter is one Sequence; bucket_ is the class that new objects are made from.
class LookupIndexTest : public ProjectFixture, public ::testing::WithParamInterface<Sequence> {
protected:
    // Every sequence starts from a new project with one class holding an In and an Out template,
    // so each added object has both data instances.
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("lookups.zud")), 0);
        bucket_ = AddClass("Bucket");
        AddTemplate(bucket_, "In");
        AddTemplate(bucket_, "Out");
    }

    // Finds an object by linear scan over all objects, whatever their parent; a missing name
    // records a non-fatal failure and returns null.
    TOMEDObject* Named(const std::string& name) {
        for (TOMEDObject* object : manager.GetFileAccess().DObjects)
            if (object->Name == name) return object;
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }

    // Returns the earliest link in DataLinks from the Out of from to the In of to, so when
    // duplicates exist, Unlink and MoveLink act on the first one listed.
    TOMEDataLink* FirstLink(TOMEDObject* from, TOMEDObject* to) {
        for (TOMEDataLink* link : manager.GetFileAccess().DataLinks)
            if (link->Source == DataOf(from, "Out") && link->Destination == DataOf(to, "In")) return link;
        ADD_FAILURE() << "no link " << from->Name << " -> " << to->Name;
        return nullptr;
    }

    void Apply(const Step& step) {
        TOMEFileAccessClass& lists = manager.GetFileAccess();
        switch (step.op) {
            case Op::Add: AddObject(bucket_, step.a); break;
            case Op::AddMany:
                for (int i = 1; i <= step.number; ++i) AddObject(bucket_, step.a + std::to_string(i));
                break;
            case Op::Delete: manager.DeleteDObject(Named(step.a)); break;
            // Scanning to the end keeps the last object with the name. Odd numbers already gone
            // are skipped, as in the second DeleteEvery of the middle-deletion sequence after the
            // first one up to 49.
            case Op::DeleteEvery:
                for (int i = 1; i <= step.number; i += 2) {
                    TOMEDObject* found = nullptr;
                    for (TOMEDObject* object : lists.DObjects)
                        if (object->Name == step.a + std::to_string(i)) found = object;
                    if (found != nullptr) manager.DeleteDObject(found);
                }
                break;
            case Op::Rename: Named(step.a)->SetName(step.b); break;
            case Op::SetID: Named(step.a)->SetObjectID(step.number); break;
            case Op::Link: ASSERT_EQ(Link(Named(step.a), "Out", Named(step.b), "In"), linkcheck::Valid); break;
            case Op::LinkAgain: {
                // The link is added straight to DataLinks, bypassing Link, which would replace the
                // existing link between the same data; this is how the duplicate ends that
                // FindDataLink must handle arise.
                auto* link = new TOMEDataLink();
                link->SetSource(DataOf(Named(step.a), "Out"));
                link->SetDestination(DataOf(Named(step.b), "In"));
                lists.DataLinks.Add(link);
                break;
            }
            case Op::Unlink: manager.DeleteDataLink(FirstLink(Named(step.a), Named(step.b))); break;
            // Only the destination changes, so the index must find the link again under its new
            // ends.
            case Op::MoveLink: FirstLink(Named(step.a), Named(step.b))->SetDestination(DataOf(Named(step.c), "In")); break;
            case Op::SaveAndOpen:
                ASSERT_EQ(manager.SaveProject(), 0);
                ASSERT_EQ(manager.OpenProject(PathOf("lookups.zud")), 0);
                // After reopening, the class is found again by name so that later Add steps use
                // the class in the reopened lists rather than the pointer held before.
                for (TOMEClass* owner : lists.Classes)
                    if (owner->Name == "Bucket") bucket_ = owner;
                break;
        }
    }

    // What a plain scan finds: the first other link with the same ends.
    TOMEDataLink* ScanSameEnds(const TOMEDataLink& probe) {
        for (TOMEDataLink* link : manager.GetFileAccess().DataLinks)
            if (link != &probe && link->Source == probe.Source && link->Destination == probe.Destination) return link;
        return nullptr;
    }

    // Checks both ways of finding a position, the list's IndexOfItem and the item's own IndexOf,
    // against the order of iteration.
    template <class List>
    void ExpectPositions(const List& list, const std::string& what) {
        int position = 0;
        for (const auto* item : list) {
            EXPECT_EQ(list.IndexOfItem(item), position) << what;
            EXPECT_EQ(item->IndexOf(), position++) << what;
        }
    }

    // A sub-list (here every object's place among the global object's
    // children) finds the items it holds, and no other.
    void ExpectChildPositions() {
        const TOMEDObjectList& children = manager.GetGlobalObject()->Children;
        int position = 0;
        for (const TOMEDObject* child : children) EXPECT_EQ(children.IndexOfItem(child), position++) << "children";
        for (const TOMEDObject* object : manager.GetFileAccess().DObjects) {
            if (object->Parent != manager.GetGlobalObject()) {
                EXPECT_EQ(children.IndexOfItem(object), -1) << "not a child: " << object->Name;
            }
        }
    }

    void ExpectIndexesAgreeWithScans(const std::string& when) {
        SCOPED_TRACE(when);
        TOMEFileAccessClass& lists = manager.GetFileAccess();
        // For a listed link, the answer is another link with the same ends, or null when it is the
        // only one; the scan skips the link itself.
        for (TOMEDataLink* link : lists.DataLinks) EXPECT_EQ(manager.FindDataLink(link), ScanSameEnds(*link));
        std::vector<TOMEDataInst*> instances(lists.DataInsts.begin(), lists.DataInsts.end());
        for (TOMEDataInst* source : instances)
            for (TOMEDataInst* destination : instances) {
                // The probe lives on the stack and is in no list, so the scan never skips a real
                // link because of it; pairs with no link must give null.
                TOMEDataLink probe;
                probe.Source = source;
                probe.Destination = destination;
                EXPECT_EQ(manager.FindDataLink(&probe), ScanSameEnds(probe));
            }
        ExpectPositions(lists.DObjects, "objects");
        ExpectPositions(lists.DataInsts, "data");
        ExpectPositions(lists.DataLinks, "links");
        ExpectPositions(lists.Values, "values");
        ExpectChildPositions();
        std::int32_t highestID = 0;
        for (const TOMEDObject* object : lists.DObjects) highestID = std::max(highestID, object->ObjectID);
        // Ids from -1 to one past the highest include ids that no object has, and those must give
        // null. The first match is expected because SetID can give two objects the same id, as in
        // the ids and names sequence.
        for (std::int32_t id = -1; id <= highestID + 1; ++id) {
            const auto first = std::find_if(lists.DObjects.begin(), lists.DObjects.end(),
                                            [id](const TOMEDObject* object) { return object->ObjectID == id; });
            EXPECT_EQ(manager.GetDObjectByID(id), first == lists.DObjects.end() ? nullptr : *first) << "id " << id;
        }
        const TOMEDObject* global = manager.GetGlobalObject();
        // The fixed names cover those the sequences use, the global object's own name and one that
        // is never used; only objects whose parent is the global object count as taken.
        for (const std::string name : {"B1", "B2", "B3", "B4", "B5", "VOZE Globals", "nobody"}) {
            const bool taken = std::any_of(lists.DObjects.begin(), lists.DObjects.end(), [&](const TOMEDObject* o) {
                return o->Parent == global && o->Name == name;
            });
            EXPECT_EQ(manager.IsObjectNameUnique(name, nullptr, global), !taken) << name;
        }
    }

    // Reassigned on SaveAndOpen.
    TOMEClass* bucket_ = nullptr;
};

TEST_P(LookupIndexTest, AgreeWithPlainScansAfterEveryStep) {
    ExpectIndexesAgreeWithScans("at the start");
    int number = 0;
    for (const Step& step : GetParam().steps) {
        // An ASSERT inside Apply returns only from Apply; this wrapper stops the test there
        // instead of checking the state after a failed step.
        ASSERT_NO_FATAL_FAILURE(Apply(step));
        ExpectIndexesAgreeWithScans("after step " + std::to_string(++number));
    }
}

// Test names may hold only letters, digits and underscores, so blanks in sequence names become
// underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, LookupIndexTest, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace dorirav::testing
