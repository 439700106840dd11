// The positions a main list and an object's children list give for their
// items agree, after random appends, removals and re-additions, with a plain
// vector given the same steps. Items are asked about only now and then, so
// that many removals pile up between renumberings and the searches for
// moved items are what answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "items_fixture.h"

namespace dorirav {
namespace {

using testing::ItemsProject;

struct Phase {
    int steps;
    // The chance of an addition, in percent; a removal otherwise.
    int addPercent;
    // Removals from the first eighth of the list, where they move the most.
    bool nearFront;
    // One listed and one unlisted item are asked about every this many steps.
    int askEvery;
};

struct Case {
    const char* name;
    std::uint32_t seed;
    std::vector<Phase> phases;
};

const Case kCases[] = {
    {"GrowThenDrainFromTheFront", 1, {{3000, 100, false, 50}, {2800, 0, true, 30}, {200, 70, false, 7}}},
    {"ChurnAskedOften", 2, {{200, 100, false, 1}, {1500, 50, false, 1}}},
    {"ChurnAskedRarely", 3, {{300, 100, false, 100}, {2000, 45, true, 40}, {1000, 55, false, 90}}},
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Replays a case on `list`: `make` gives a new item, `add` and `remove` put
// one into the list and take it out again (it stays alive, to be asked
// about and to be added again).
template <class Make, class Add, class Remove>
void Replay(const Case& c, const TOMEDObjectList& list, Make make, Add add, Remove remove) {
    std::vector<TOMEDObject*> expected;
    std::vector<TOMEDObject*> outside;
    std::mt19937 random(c.seed);
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    auto take = [](std::vector<TOMEDObject*>& from, std::size_t at) {
        TOMEDObject* item = from[at];
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(at));
        return item;
    };
    int step = 0;
    for (const Phase& phase : c.phases) {
        for (int i = 0; i < phase.steps; ++i, ++step) {
            if (expected.empty() || static_cast<int>(below(100)) < phase.addPercent) {
                TOMEDObject* item = !outside.empty() && below(3) == 0 ? take(outside, below(outside.size())) : make();
                add(item);
                expected.push_back(item);
            } else {
                const std::size_t span = phase.nearFront ? (expected.size() + 7) / 8 : expected.size();
                TOMEDObject* item = take(expected, below(span));
                remove(item);
                outside.push_back(item);
            }
            ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
            if (step % phase.askEvery != 0) continue;
            const std::size_t at = below(expected.size());
            ASSERT_EQ(list.IndexOf(expected[at]), static_cast<int>(at)) << "step " << step;
            if (!outside.empty()) {
                ASSERT_EQ(list.IndexOf(outside[below(outside.size())]), -1) << "step " << step;
            }
        }
    }
    for (std::size_t at = 0; at < expected.size(); ++at) ASSERT_EQ(list.IndexOf(expected[at]), static_cast<int>(at));
    for (const TOMEDObject* item : outside) ASSERT_EQ(list.IndexOf(item), -1);
}

// Takes the items out of a main list, so that the project leaves them to
// the test that made them.
struct Unlist {
    TOMEMainDObjectList& list;
    ~Unlist() {
        for (int i = list.Count() - 1; i >= 0; --i) list.Remove(list.ItemAt(i));
    }
};

class ListPositionsTest : public ::testing::TestWithParam<Case> {
protected:
    TOMEDObject* Make() { return made_.emplace_back(std::make_unique<TOMEDObject>()).get(); }

private:
    std::vector<std::unique_ptr<TOMEDObject>> made_;
};

TEST_P(ListPositionsTest, MainListAgreesWithAVector) {
    ItemsProject p;
    TOMEMainDObjectList& objects = p.Data().DObjects;
    const Unlist unlist{objects};
    Replay(
        GetParam(), objects, [&] { return Make(); }, [&](TOMEDObject* item) { objects.Add(item); },
        [&](TOMEDObject* item) { objects.Remove(item); });
}

TEST_P(ListPositionsTest, ChildrenListAgreesWithAVector) {
    TOMEDObjectList children;
    children.HoldChildren();
    Replay(
        GetParam(), children, [&] { return Make(); }, [&](TOMEDObject* item) { children.Add(item); },
        [&](TOMEDObject* item) { children.Extract(item); });
}

INSTANTIATE_TEST_SUITE_P(Sequences, ListPositionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dorirav
