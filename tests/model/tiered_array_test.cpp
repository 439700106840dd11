// Random sequences of appends and erasures, checked after each step against
// a std::vector given the same steps: with tiny blocks, so that short
// sequences cross many block boundaries and wrap every ring, and with the
// block size the lists use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/tiered_array.h"

namespace dorirav {
namespace {

struct Phase {
    int steps;
    // The chance of an append, in percent; an erasure otherwise.
    int appendPercent;
};

struct Case {
    const char* name;
    std::uint32_t seed;
    std::vector<Phase> phases;
};

const Case kCases[] = {
    {"OnlyAppends", 1, {{5000, 100}}},
    {"GrowThenDrainToEmptyThenRegrow", 2, {{3000, 85}, {6000, 10}, {2500, 70}}},
    {"HoverAroundFewEntries", 3, {{4000, 52}}},
    {"LongMixed", 4, {{6000, 65}, {4000, 40}}},
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Values stand in for the pointers the lists hold; 0 is never appended.
using Entry = std::uint32_t;

// Full comparison: size, every index, the last entry, iteration in order.
template <class Array>
void ExpectSame(const Array& array, const std::vector<Entry>& expected) {
    ASSERT_EQ(array.size(), expected.size());
    ASSERT_EQ(array.empty(), expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(array[i], expected[i]) << "index " << i;
    if (!expected.empty()) {
        ASSERT_EQ(array.back(), expected.back());
    }
    ASSERT_TRUE(std::equal(array.begin(), array.end(), expected.begin(), expected.end()));
}

template <unsigned Shift>
void Replay(const Case& c, int fullCheckEvery) {
    TieredArray<Entry, Shift> array;
    std::vector<Entry> expected;
    std::mt19937 random(c.seed);
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    Entry nextValue = 1;
    int step = 0;
    for (const Phase& phase : c.phases) {
        for (int i = 0; i < phase.steps; ++i, ++step) {
            if (expected.empty() || static_cast<int>(below(100)) < phase.appendPercent) {
                array.push_back(nextValue);
                expected.push_back(nextValue++);
            } else {
                // Ends are erased more often than their share.
                const std::size_t pick = below(8);
                const std::size_t at = pick == 0 ? 0 : pick == 1 ? expected.size() - 1 : below(expected.size());
                array.erase(at);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (!expected.empty()) {
                const std::size_t probe = below(expected.size());
                ASSERT_EQ(array.FindLast(expected[probe]), probe) << "step " << step;
            }
            if (step % fullCheckEvery == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSame(array, expected)) << "step " << step;
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(array, expected));
    EXPECT_EQ(array.FindLast(Entry{0}), (TieredArray<Entry, Shift>::npos));
}

class TieredArrayTest : public ::testing::TestWithParam<Case> {};

TEST_P(TieredArrayTest, AgreesWithAVectorAfterEveryStep) {
    ASSERT_NO_FATAL_FAILURE(Replay<2>(GetParam(), 1));
    ASSERT_NO_FATAL_FAILURE(Replay<10>(GetParam(), 97));
}

INSTANTIATE_TEST_SUITE_P(Sequences, TieredArrayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TieredArray, EraseAllDropsEveryEqualEntryAndKeepsTheOrder) {
    TieredArray<Entry, 1> array;
    for (const Entry entry : {1, 2, 1, 2, 2, 1, 2}) array.push_back(entry);
    EXPECT_EQ(array.EraseAll(Entry{1}), 3u);
    EXPECT_EQ(array.EraseAll(Entry{1}), 0u);
    EXPECT_EQ(std::vector<Entry>(array.begin(), array.end()), std::vector<Entry>(4, 2));
}

}  // namespace
}  // namespace dorirav
