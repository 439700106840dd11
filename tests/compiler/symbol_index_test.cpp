#include "compiler/symbol_index.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

SymbolEntry Named(std::string name) {
    SymbolEntry entry;
    entry.name = std::move(name);
    return entry;
}

// Names of every length up to past the longest, and for each one the names
// that differ from it in a single character, wherever that character is: the
// index must tell every one of them apart.
TEST(SymbolIndex, TellsApartNamesThatDifferInOneCharacterAnywhere) {
    std::deque<SymbolEntry> entries;
    SymbolIndex index;
    for (std::size_t size = 1; size <= 40; ++size) {
        const std::string base(size, 'a');
        entries.push_back(Named(base));
        index.Add(entries.back());
        for (std::size_t at = 0; at < size; ++at) {
            std::string variant = base;
            variant[at] = 'b';
            entries.push_back(Named(variant));
            index.Add(entries.back());
        }
    }
    for (const SymbolEntry& entry : entries) EXPECT_EQ(index.Newest(entry.name), &entry) << entry.name;
    EXPECT_EQ(index.Newest("c"), nullptr);
    EXPECT_EQ(index.Newest(std::string(41, 'a')), nullptr);
}

TEST(SymbolIndex, NewestEntryOfANameHidesTheOlderUntilRemoved) {
    std::deque<SymbolEntry> entries{Named("x"), Named("x"), Named("x")};
    SymbolIndex index;
    for (SymbolEntry& entry : entries) index.Add(entry);
    EXPECT_EQ(index.Newest("x"), &entries[2]);
    index.Remove(entries[1]);  // from the middle of the chain
    EXPECT_EQ(index.Newest("x"), &entries[2]);
    EXPECT_EQ(entries[2].hidden, &entries[0]);
    index.Remove(entries[2]);
    EXPECT_EQ(index.Newest("x"), &entries[0]);
    index.Remove(entries[0]);
    EXPECT_EQ(index.Newest("x"), nullptr);
    index.Add(entries[1]);  // the name's bucket is found again
    EXPECT_EQ(index.Newest("x"), &entries[1]);
}

}  // namespace
}  // namespace dorirav
