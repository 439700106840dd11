/*
 * Pins the library call table from three sides: which entry sits in each fixed slot and what text
 * it lists as, that names are unique and resolve back through FindLibraryEntry, and which kinds of
 * argument each entry takes, in the order they are pushed. Slots, addresses and argument orders
 * are checked against literal rows, so reordering the table or an entry's arguments fails here.
 */
#include "compiler/library_table.h"

#include <gtest/gtest.h>

#include <set>

namespace dorirav {
namespace {

using K = ArgumentKind;

TEST(LibraryTable, EntriesSitInTheirFixedSlots) {
    struct Row {
        int slot;
        std::string_view name;
        std::string_view listingText;
    };
    // A sample of slots rather than all 80. Names and listing texts are checked separately because
    // they need not match: ByteType lists as @Byte and InitTemp as @InitTemporal.
    const Row rows[] = {
        {0, "Assign", " mov eax, @Assign(src,res)"},
        {10, "EQ", " mov eax, @EQ(a,b,res)"},
        {13, "Test", " mov eax, @Test(num)"},
        {15, "Array2Index", " mov eax, @Array2Index(num,mat,x,y,save)"},
        {17, "ByteType", " mov eax, @Byte(res, num)"},
        {23, "CurrentHour", " mov eax, @CurrentHour()"},
        {28, "CurrentYear", " mov eax, @CurrentYear()"},
        {50, "Dividend", " mov eax, @Dividend(src, num)"},
        {51, "LineNumber", " mov eax, @LineNumber"},
        {52, "InitTemp", " mov eax, @InitTemporal(src,precision)"},
        {55, "Not", " mov eax, @Not(num1)"},
        {57, "SimplexLP", " mov eax, @SimplexLP(objfn, constraints, max/min, finalcost, coeffs, ok)"},
        {72, "InitialiseMatrix", " mov eax, @InitMatrix(src, precision, default)"},
        {79, "ZeroValues", " mov eax, @ZeroValues(src, threshold)"},
    };
    ASSERT_EQ(LibraryTable().size(), 80u);
    for (const Row& row : rows) {
        const LibraryEntryInfo& info = LibraryTable()[static_cast<std::size_t>(row.slot)];
        EXPECT_EQ(info.name, row.name) << "slot " << row.slot;
        EXPECT_EQ(info.listingText, row.listingText) << "slot " << row.slot;
        // An entry's address is four times its slot, so Array2Index in slot 15 is at 60 and the
        // last slot, 79, is at 316.
        EXPECT_EQ(LibraryAddress(info.entry), 4 * row.slot);
    }
    // 320 is 80 slots times four bytes, the first address past the table.
    EXPECT_EQ(kFirstUserSlotAddress, 320);
}

TEST(LibraryTable, NamesAreUniqueAndFoundByName) {
    std::set<std::string_view> names;
    for (const LibraryEntryInfo& info : LibraryTable()) {
        // set::insert returns false for a repeated name, which fails the check and prints the
        // duplicate.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(FindLibraryEntry(info.name), info.entry);
        EXPECT_TRUE(info.listingText.starts_with(" mov eax, @")) << info.name;
    }
    EXPECT_EQ(LibrarySymbolName(LibraryEntry::Assign), "##fnAssign");
    EXPECT_EQ(LibrarySymbolName(LibraryEntry::ZeroValues), "##fnZeroValues");
    // Lookup is by exact name, so neither a change of case nor the ##fn symbol form of the same
    // entry is found.
    EXPECT_FALSE(FindLibraryEntry("assign").has_value());
    EXPECT_FALSE(FindLibraryEntry("##fnAssign").has_value());
}

TEST(LibraryTable, ArgumentsAreListedInPushedOrder) {
    struct Row {
        LibraryEntry entry;
        // Kinds are in pushed order, which can differ from the listing text. ByteType lists (res,
        // num) and pushes Result then Operand, and Not lists only (num1) yet takes an Operand and
        // a Result.
        std::vector<K> kinds;
    };
    const Row rows[] = {
        {LibraryEntry::Assign, {K::Operand, K::Result}},
        {LibraryEntry::Sub, {K::Operand, K::Operand, K::Result}},
        {LibraryEntry::Test, {K::Operand}},
        {LibraryEntry::Array2Index, {K::Variable, K::Variable, K::Operand, K::Operand, K::Constant}},
        {LibraryEntry::CreateMatrix, {K::Variable, K::Operand, K::Operand, K::Constant, K::Constant}},
        {LibraryEntry::ByteType, {K::Result, K::Operand}},
        {LibraryEntry::Increment, {K::Variable}},
        {LibraryEntry::CurrentWeek, {K::Result}},
        {LibraryEntry::Power, {K::Result, K::Operand, K::Operand}},
        {LibraryEntry::LineNumber, {}},
        {LibraryEntry::InitTemp, {K::Variable, K::Constant, K::Constant}},
        {LibraryEntry::RefreshScreen, {}},
        {LibraryEntry::QuickSort, {K::Variable, K::Operand, K::Constant, K::Constant}},
        {LibraryEntry::Not, {K::Operand, K::Result}},
        {LibraryEntry::ShowMessage, {K::Operand}},
        {LibraryEntry::SimplexLP, {K::Result, K::Operand, K::Operand, K::Constant, K::Variable, K::Variable}},
        {LibraryEntry::GridDiv, {K::Result, K::Operand, K::Operand, K::Operand}},
        {LibraryEntry::WhereTo, {K::Variable, K::Variable, K::Operand, K::Operand, K::Variable}},
        {LibraryEntry::Identity, {K::Variable, K::Operand, K::Operand}},
        {LibraryEntry::InitialiseMatrix, {K::Variable, K::Constant, K::Operand}},
        {LibraryEntry::ZeroMean, {K::Result, K::Operand, K::Operand}},
    };
    for (const Row& row : rows) {
        const LibraryEntryInfo& info = LibraryInfo(row.entry);
        std::vector<K> kinds;
        for (const LibraryArgument& argument : info.arguments) kinds.push_back(argument.kind);
        EXPECT_EQ(kinds, row.kinds) << info.name;
    }
    // LineNumber and RefreshScreen both take no arguments, so only isData tells them apart.
    EXPECT_TRUE(LibraryInfo(LibraryEntry::LineNumber).isData);
    EXPECT_FALSE(LibraryInfo(LibraryEntry::RefreshScreen).isData);
}

}  // namespace
}  // namespace dorirav
