/*
 * Tests the compiler's symbol table: a fixture initialises a table that reports into a shared
 * message list, opens functions the way the parser does, and checks the addresses, owners and
 * flags of the entries it hands out. The library entries fill the first 80 four-byte slots, so
 * user data starts at 320. The spelling of a name decides whether it is global or local, and
 * parameters get frame offsets that leave lookup once their function closes. Constants and
 * temporaries are shared entries, and error cases compare only the message body after the first ":
 * ".
 */
#include "compiler/symbol_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compile_messages.h"
#include "compiler/syntax_tree.h"

namespace dorirav {
namespace {

class SymbolTableTest : public ::testing::Test {
protected:
    // Initialise has to run before any lookup; the first test shows that a table never initialised
    // has no library entries, so LibrarySlot reports an error and returns 0.
    SymbolTableTest() { symbols.Initialise(); }

    // Opens `name` as a function with the given parameters ("&" marks a
    // reference parameter), as the parser does while reading a header.
    SymbolEntry& Open(const std::string& name, const std::vector<std::string>& parameters = {},
                      std::int32_t codeOffset = 0) {
        // The name goes through LookUpOrInsert before OpenFunction, so a name already used as a
        // variable reaches OpenFunction as an existing entry, which is the case the "must be
        // defined before its name is used" test depends on.
        SymbolEntry& function = *symbols.LookUpOrInsert(name);
        symbols.OpenFunction(function, codeOffset);
        for (const std::string& parameter : parameters) {
            // A leading '&' selects a reference parameter, and the name declared is the rest of
            // the string after it.
            if (parameter[0] == '&') {
                symbols.DeclareReferenceParameter(*symbols.LookUpOrInsert(parameter.substr(1)));
            } else {
                symbols.DeclareValueParameter(*symbols.LookUpOrInsert(parameter));
            }
        }
        return function;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const CompileMessage& message : messages.Messages()) {
            // Drops everything up to and including the first ": ", so the expected texts hold only
            // the message body and not its prefix.
            texts.push_back(message.text.substr(message.text.find(": ") + 2));
        }
        return texts;
    }

    CompileMessages messages;
    // The table keeps hold of `messages`, which is declared first so that it is constructed before
    // the table that reports into it.
    SymbolTable symbols{messages};
};

using Texts = std::vector<std::string>;

// Each of the 80 library entries takes one four-byte slot at 4 * i, so Array2Index, the 16th, sits
// at 60, and the last sits at 316. User names then take consecutive slots: "Rain" gets 320 and
// "rain" gets 324, because case keeps them apart.
TEST_F(SymbolTableTest, LibraryEntriesComeFirstAndUserSlotsStartAt320) {
    const std::vector<const SymbolEntry*> entries = symbols.Entries();
    ASSERT_EQ(entries.size(), 80u);
    EXPECT_EQ(entries.front()->name, "##fnAssign");
    EXPECT_EQ(entries.back()->name, "##fnZeroValues");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->address, static_cast<std::int32_t>(4 * i));
        EXPECT_EQ(entries[i]->flags, symbol_flag::Function);
    }
    EXPECT_EQ(symbols.LibrarySlot(LibraryEntry::Array2Index), 60);
    EXPECT_EQ(symbols.LibrarySlot(LibraryEntry::ZeroValues), 316);
    EXPECT_EQ(symbols.LookUpOrInsert("Rain")->address, 320);
    EXPECT_EQ(symbols.LookUpOrInsert("rain")->address, 324);
    EXPECT_TRUE(messages.Empty());

    // This second table is never initialised, so looking up Mean fails with a message and yields
    // slot 0.
    SymbolTable uninitialised{messages};
    EXPECT_EQ(uninitialised.LibrarySlot(LibraryEntry::Mean), 0);
    EXPECT_EQ(MessageTexts(), Texts{"Function ##fnMean not found!"});
}

TEST_F(SymbolTableTest, SpellingDecidesGlobalOrLocal) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"Rainfall", true}, {"rainFall", true}, {"_Total", true}, {"rainfall", false}, {"rain_2", false},
        {"_x", false},
    };
    // In these cases a name counts as global when it has an upper-case letter anywhere, as
    // rainFall does, and local when it has none, as rain_2 and _x.
    for (const auto& [name, global] : names) EXPECT_EQ(IsGlobalSpelling(name), global) << name;

    SymbolEntry& mainFunction = Open("Main");
    SymbolEntry* mainX = symbols.LookUpOrInsert("x");
    SymbolEntry* mainRain = symbols.LookUpOrInsert("Rain");
    // Inside Main a lower-case name becomes a Local owned by Main, while a global spelling is
    // owned by the model and is marked Global.
    EXPECT_EQ(mainX->owner, &mainFunction);
    EXPECT_EQ(mainX->flags, symbol_flag::Local);
    EXPECT_TRUE(mainRain->OwnedByModel());
    EXPECT_EQ(mainRain->flags, symbol_flag::Global);
    EXPECT_EQ(symbols.LookUpOrInsert("x"), mainX);
    symbols.CloseFunction();

    Open("Initialisation");
    // The same local spelling in another function is a separate entry with its own slot, while
    // "Rain" resolves to the one shared global.
    SymbolEntry* initX = symbols.LookUpOrInsert("x");
    EXPECT_NE(initX, mainX);
    EXPECT_NE(initX->address, mainX->address);
    EXPECT_EQ(symbols.LookUpOrInsert("Rain"), mainRain);
    symbols.CloseFunction();

    // Outside functions a lower-case name has no owner and is its own entry.
    SymbolEntry* outside = symbols.LookUpOrInsert("x");
    EXPECT_NE(outside, mainX);
    EXPECT_NE(outside, initX);
    EXPECT_EQ(outside->owner, nullptr);
    EXPECT_EQ(outside->flags, symbol_flag::Global);
    EXPECT_EQ(symbols.LookUpOrInsert("x"), outside);
}

// Only the first 32 characters are kept, so two names that agree that far become one entry.
TEST_F(SymbolTableTest, NamesAreCutTo32Characters) {
    const std::string stem(32, 'q');
    SymbolEntry* entry = symbols.LookUpOrInsert(stem + "first");
    EXPECT_EQ(entry->name, stem);
    EXPECT_EQ(symbols.LookUpOrInsert(stem + "second"), entry);
}

// Parameters take frame offsets from 8 upward in steps of 4 (a 8, b 12, c 16) rather than data
// slots. NextSlotAddress is therefore unchanged, and the first local, "v", takes the slot that was
// next before the function opened.
TEST_F(SymbolTableTest, ParametersLiveInTheFrameUntilTheFunctionCloses) {
    const std::int32_t before = symbols.NextSlotAddress();
    SymbolEntry& function = Open("f", {"a", "&b", "c"}, 48);
    EXPECT_EQ(function.flags, symbol_flag::Function);
    // A function entry is its own owner, and its address is the code offset given when it was
    // opened.
    EXPECT_EQ(function.owner, &function);
    EXPECT_EQ(function.address, 48);
    // parameterKinds has one element per parameter, in order: value parameters give 2 and the
    // reference parameter gives 18.
    EXPECT_EQ(function.parameterKinds, (std::vector<std::uint16_t>{2, 18, 2}));
    const std::vector<std::pair<std::string, std::int32_t>> offsets = {{"a", 8}, {"b", 12}, {"c", 16}};
    for (const auto& [name, offset] : offsets) {
        const SymbolEntry* parameter = symbols.Find(name);
        ASSERT_NE(parameter, nullptr) << name;
        EXPECT_EQ(parameter->address, offset) << name;
        EXPECT_EQ(parameter->owner, &function) << name;
    }
    EXPECT_EQ(symbols.Find("b")->flags, symbol_flag::Parameter | symbol_flag::Reference);
    // Neither the function nor its parameters keep a data slot.
    EXPECT_EQ(symbols.NextSlotAddress(), before);

    SymbolEntry* local = symbols.LookUpOrInsert("v");
    EXPECT_EQ(local->address, before);
    // Closing the function removes its parameters from Find but leaves them in Entries with their
    // offsets. Reopening "f" brings its earlier local "v" back into lookup.
    symbols.CloseFunction();
    EXPECT_EQ(symbols.OpenFunctionEntry(), nullptr);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(symbols.Find(name), nullptr) << name;
    }
    // Out of lookup, yet still listed with their frame offsets.
    std::vector<std::pair<std::string, std::int32_t>> listed;
    for (const SymbolEntry* entry : symbols.Entries()) {
        if (entry->Is(symbol_flag::Parameter)) listed.emplace_back(entry->name, entry->address);
    }
    EXPECT_EQ(listed, offsets);
    // The function and its locals stay.
    EXPECT_EQ(symbols.Find("f"), &function);
    Open("f");
    EXPECT_EQ(symbols.Find("v"), local);
    EXPECT_TRUE(messages.Empty());
}

// Each global-spelled parameter is refused with one message. The value parameter "Rate" draws the
// hint, and both reference parameters draw the other text, whether their name was declared before
// ("Known") or not ("Fresh"). Refused parameters add nothing to parameterKinds and keep their
// entries free of the Parameter flag.
TEST_F(SymbolTableTest, GlobalParametersAreRefused) {
    symbols.LookUpOrInsert("Known");
    SymbolEntry& function = Open("f", {"Rate", "&Known", "&Fresh"});
    EXPECT_TRUE(function.parameterKinds.empty());
    EXPECT_EQ(MessageTexts(),
              (Texts{"Cannot pass global variables into a function.  Hint: Retype this variable with all lower "
                     "case characters to make it local.",
                     "Cannot pass global variables into a function once they have been declared.",
                     "Cannot pass global variables into a function once they have been declared."}));
    EXPECT_FALSE(symbols.Find("Rate")->Is(symbol_flag::Parameter));
}

TEST_F(SymbolTableTest, FunctionScopeMistakesAreReportedWithoutCorruptingSlots) {
    Open("f");
    // Opening g while f is still open reports nesting, yet g still becomes the open function, so
    // the CloseFunction that follows closes g.
    Open("g");
    EXPECT_EQ(MessageTexts(), Texts{"Cannot nest functions"});
    EXPECT_EQ(symbols.OpenFunctionEntry(), symbols.Find("g"));
    symbols.CloseFunction();

    messages.Clear();
    SymbolEntry* variable = symbols.LookUpOrInsert("Rate");
    symbols.LookUpOrInsert("Other");
    const std::int32_t slot = variable->address;
    // "Rate" already holds a data slot as a variable, so opening it as a function is an error. The
    // slot is not freed, so "Next" cannot be given the same address.
    Open("Rate");
    EXPECT_EQ(MessageTexts(), Texts{"Function \"Rate\" must be defined before its name is used"});
    symbols.CloseFunction();
    // No slot is handed out twice.
    EXPECT_NE(symbols.LookUpOrInsert("Next")->address, slot);
}

TEST_F(SymbolTableTest, RedefinedFunctionKeepsItsOldLocalsSlots) {
    Open("f");
    SymbolEntry* oldLocal = symbols.LookUpOrInsert("a");
    const std::int32_t oldSlot = oldLocal->address;
    symbols.LookUpOrInsert("b");
    symbols.CloseFunction();

    // Redefining f with a parameter named like its old local makes a new parameter entry at offset
    // 8; the old local keeps its slot and its Local flag.
    Open("f", {"a"});
    SymbolEntry* parameter = symbols.Find("a");
    EXPECT_NE(parameter, oldLocal);
    EXPECT_EQ(parameter->address, 8);
    symbols.CloseFunction();
    EXPECT_EQ(oldLocal->address, oldSlot);
    EXPECT_EQ(oldLocal->flags, symbol_flag::Local);
}

// Constants are keyed on value and token kind, so integer 1 and real 1 are separate entries, named
// ##CONST0 and ##CONST1. They take data slots in turn with other globals: 1 at 320, real 1 at 324,
// X at 328 and 0.5 at 332.
TEST_F(SymbolTableTest, ConstantsAreSharedByValueAndKind) {
    SymbolEntry* one = symbols.MakeConstant(1, token::IntegerLiteral);
    EXPECT_EQ(one->name, "##CONST0");
    EXPECT_EQ(one->address, 320);
    EXPECT_EQ(one->flags, symbol_flag::Global);
    EXPECT_EQ(symbols.MakeConstant(1, token::IntegerLiteral), one);
    SymbolEntry* oneReal = symbols.MakeConstant(1, token::RealLiteral);
    EXPECT_NE(oneReal, one);
    EXPECT_EQ(oneReal->name, "##CONST1");
    symbols.LookUpOrInsert("X");
    SymbolEntry* half = symbols.MakeConstant(0.5, token::RealLiteral);
    EXPECT_EQ(half->address, 332);
    EXPECT_EQ(symbols.MakeConstant(0.5, token::RealLiteral), half);

    ASSERT_EQ(symbols.Constants().size(), 3u);
    EXPECT_EQ(symbols.Constants()[2].kind, token::RealLiteral);
    EXPECT_EQ(symbols.Constants()[2].address, 332);
    EXPECT_EQ(symbols.Constants()[2].value, 0.5);
}

TEST_F(SymbolTableTest, TemporariesAreReusedWithinAFunctionButNotShared) {
    SymbolEntry& f = Open("f");
    symbols.BeginTemporaries(f);
    // Temporary numbers count up from 1 while the function's currentTemporary is not reset.
    EXPECT_EQ(symbols.NextTemporary(f), 1);
    EXPECT_EQ(symbols.NextTemporary(f), 2);
    // Resetting currentTemporary reuses number 1 without creating a third entry, so f leaves
    // temporariesCreated at 2.
    f.currentTemporary = 0;  // the next statement starts again
    EXPECT_EQ(symbols.NextTemporary(f), 1);
    EXPECT_EQ(symbols.Temporaries().size(), 2u);
    symbols.EndTemporaries(f);
    EXPECT_EQ(f.temporariesCreated, 2);
    symbols.CloseFunction();

    SymbolEntry& g = Open("g");
    symbols.BeginTemporaries(g);
    // Temporary numbers run across the whole table, so g's first temporary is 3 rather than 1.
    EXPECT_EQ(symbols.NextTemporary(g), 3);
    symbols.EndTemporaries(g);

    const SymbolEntry* third = symbols.TemporaryEntry(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->name, "##TEMP3");
    EXPECT_EQ(third->flags, symbol_flag::Global);
    // Temporaries are global entries in consecutive slots, and TemporaryEntry returns null past
    // the last one created.
    EXPECT_EQ(third->address, symbols.TemporaryEntry(2)->address + 4);
    EXPECT_EQ(symbols.TemporaryEntry(4), nullptr);
}

TEST_F(SymbolTableTest, DataSlotSymbolsListEverySlotInOrder) {
    Open("Main", {"p"});
    symbols.LookUpOrInsert("v");
    symbols.LookUpOrInsert("Rain");
    symbols.MakeConstant(2, token::IntegerLiteral);
    symbols.CloseFunction();

    const std::vector<const SymbolEntry*> slots = symbols.DataSlotSymbols();
    // The 80 library slots come first, then v, Rain and ##CONST0 in slot order. Main and its
    // parameter p hold no data slot, so they are not listed.
    ASSERT_EQ(slots.size(), 83u);
    EXPECT_EQ(slots[0]->name, "##fnAssign");
    EXPECT_EQ(slots[80]->name, "v");
    EXPECT_EQ(slots[81]->name, "Rain");
    EXPECT_EQ(slots[82]->name, "##CONST0");
}

// Initialise drops every user entry, the open function and all constants; the slot counter returns
// to 320 and constant numbering restarts at ##CONST0.
TEST_F(SymbolTableTest, InitialiseStartsAFreshCompile) {
    Open("f", {"a"});
    symbols.LookUpOrInsert("Rain");
    symbols.MakeConstant(3, token::IntegerLiteral);
    symbols.Initialise();
    EXPECT_EQ(symbols.Entries().size(), 80u);
    EXPECT_EQ(symbols.OpenFunctionEntry(), nullptr);
    EXPECT_TRUE(symbols.Constants().empty());
    EXPECT_EQ(symbols.NextSlotAddress(), 320);
    EXPECT_EQ(symbols.MakeConstant(3, token::IntegerLiteral)->name, "##CONST0");
}

}  // namespace
}  // namespace dorirav
