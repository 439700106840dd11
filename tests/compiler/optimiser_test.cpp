/*
 * Exercises OptimiseListing on listings built by a small Writer that emits x86 instructions,
 * labels, jumps and calls with matching byte offsets and displacements. Each test writes a listing
 * and optimises it together with the writer's labels. It then compares the text lines or the
 * returned CodeRelocation and checks ListingIsConsistent. The cases cover collapsing repeated line
 * records, dropping a copy through a temporary, repairing jumps, calls and function addresses
 * after bytes are removed, leaving pattern-free or still-open listings alone, relocation lookups
 * from any starting hint, and progress reports.
 */
#include "compiler/optimiser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "compiler/x86_encoder.h"
#include "listing_test_checks.h"

namespace dorirav {
namespace {

using Lines = std::vector<std::string>;
using testing::ListingIsConsistent;

// Slot passed with every line-number library load, so two records for the same line emit identical
// instruction pairs.
constexpr std::int32_t kLineSlot = 204;
// Three distinct slots off Edi, four bytes apart; the copy test moves a value from kSource through
// kTemporary into kDestination.
const Operand kSource{OperandBase::Edi, 320};
const Operand kTemporary{OperandBase::Edi, 324};
const Operand kDestination{OperandBase::Edi, 328};

// Writes listings the way the code generator does, labels included.
class Writer {
public:
    // Each instruction becomes one finished listing line; Begin and Complete are used apart only
    // where Call appends a marker.
    void Emit(const Instruction& instruction) { listing.Complete(instruction); }
    // A line record is two lines: a load of the line-number entry, then a store of the line, which
    // StoreLines reads back.
    void LineRecord(int line) {
        Emit(x86::LoadLibrary(LibraryEntry::LineNumber, kLineSlot));
        Emit(x86::StoreLine(line));
    }
    // With noOptimisation the call line gets the suffix " - no optimisation", and the copy test
    // shows this stops the optimiser from changing the pattern around it.
    void Call(bool noOptimisation) {
        Emit(x86::LoadLibrary(LibraryEntry::Assign, 0));
        if (noOptimisation) {
            listing.Begin(x86::CallEax());
            listing.Complete(" - no optimisation");
        } else {
            Emit(x86::CallEax());
        }
    }
    // The offset is taken before the entry instruction so CallFunction aims at the function's
    // first byte.
    void Function(const std::string& name) {
        functions[name] = listing.CodeOffset();
        Emit(x86::FunctionEntry(name));
        Emit(x86::MovEbpEsp());
    }
    void Exit() {
        Emit(x86::MovEspEbp());
        Emit(x86::PopEbp());
        Emit(x86::Ret());
    }
    void CallFunction(const std::string& name) {
        const std::int32_t address = functions.at(name);
        // The displacement is measured from the end of the 5-byte call: a function at 0 called
        // from offset 30 gives 0 - 35 = -35.
        Emit(x86::CallFunction(name, address, address - (listing.CodeOffset() + 5)));
    }
    // A label's number equals its index in labels, which Place and Jump rely on for lookup.
    int NewLabel() {
        labels.push_back(Label{static_cast<int>(labels.size())});
        return labels.back().number;
    }
    void Place(int number) {
        Label& label = labels[static_cast<std::size_t>(number)];
        listing.Begin("L" + std::to_string(number) + ":");
        label.target = listing.CodeOffset();
        // A forward jump was emitted before its label was placed, with displacement 0; now that
        // the target is known its trailing 32 bits are patched to target - jumpEnd. Each label
        // remembers only its latest jump.
        if (label.jumpEnd != 0) listing.PatchTrailing32(label.jumpByteLine, label.target - label.jumpEnd);
    }
    void Jump(int number, bool conditional) {
        Label& label = labels[static_cast<std::size_t>(number)];
        // Remember which byte line holds the jump so Place can patch it later.
        label.jumpByteLine = listing.OpenByteLine();
        const std::int32_t size = conditional ? 6 : 5;
        // A negative target means the label is not placed yet, so 0 is written for now; a backward
        // jump gets its displacement from the end of the instruction, 6 bytes for jz and 5 for
        // jmp.
        const std::int32_t relative = label.target < 0 ? 0 : label.target - (listing.CodeOffset() + size);
        Emit(conditional ? x86::Jz(number, relative) : x86::Jmp(number, relative));
        label.jumpEnd = listing.CodeOffset();
    }

    Listing listing;
    std::vector<Label> labels;
    std::map<std::string, std::int32_t> functions;
};

// Collects the operand of each " mov [eax], " store, cutting off its 12-character prefix, so each
// line record shows up as its line number.
Lines StoreLines(const Listing& listing) {
    Lines stores;
    for (const std::string& text : listing.TextLines()) {
        if (text.starts_with(" mov [eax], ")) stores.push_back(text.substr(12));
    }
    return stores;
}

TEST(Optimiser, RepeatedLineRecordsCollapse) {
    struct Row {
        std::vector<int> recorded;
        Lines kept;
    };
    // A record is dropped only when it repeats the one right before it; 5, 6, 5 keeps all three
    // because the two 5s are not adjacent.
    const Row rows[] = {
        {{5, 5}, {"5"}},
        {{5, 5, 5}, {"5"}},
        {{5, 6}, {"5", "6"}},
        {{5, 6, 5}, {"5", "6", "5"}},
        {{5, 5, 6, 6, 7}, {"5", "6", "7"}},
    };
    for (const Row& row : rows) {
        Writer writer;
        writer.Function("Main");
        for (const int line : row.recorded) writer.LineRecord(line);
        writer.Exit();
        OptimiseListing(writer.listing, writer.labels);
        EXPECT_EQ(StoreLines(writer.listing), row.kept) << ::testing::PrintToString(row.recorded);
        EXPECT_TRUE(ListingIsConsistent(writer.listing));
    }
}

TEST(Optimiser, CopyThroughATemporaryGoesOnlyWhenNothingElseCanSeeIt) {
    enum class Variant { Plain, NoOptimisationOnFirstCall, LabelOnDestinationPush };
    // Plain must lose the second push of the temporary and the Assign call between, leaving the
    // source pushed straight before the destination; a no-optimisation marker on the first call or
    // a label before the destination push must leave the listing exactly as written.
    for (const Variant variant : {Variant::Plain, Variant::NoOptimisationOnFirstCall, Variant::LabelOnDestinationPush}) {
        Writer writer;
        writer.Function("Main");
        writer.Emit(x86::Push(kSource));
        writer.Emit(x86::Push(kTemporary));
        writer.Call(variant == Variant::NoOptimisationOnFirstCall);
        writer.Emit(x86::Push(kTemporary));
        if (variant == Variant::LabelOnDestinationPush) writer.Place(writer.NewLabel());
        writer.Emit(x86::Push(kDestination));
        writer.Call(true);
        writer.Exit();
        // Snapshot for the two variants whose listing must not change.
        const Lines before = writer.listing.TextLines();
        OptimiseListing(writer.listing, writer.labels);
        if (variant == Variant::Plain) {
            EXPECT_EQ(writer.listing.TextLines(),
                      (Lines{"Main: push ebp", " mov ebp, esp", " push [edi+320] ", " push [edi+328] ",
                             " mov eax, @Assign(src,res)", " call eax - no optimisation", " mov esp, ebp", " pop ebp",
                             " ret"}));
        } else {
            EXPECT_EQ(writer.listing.TextLines(), before);
        }
        EXPECT_TRUE(ListingIsConsistent(writer.listing));
    }
}

// f; Main jumps forward over, and loops back across, a removed line record,
// and calls f from after it; g lies wholly after it and h calls g.
TEST(Optimiser, RepairsJumpsCallsLabelsAndFunctionsAroundARemoval) {
    Writer writer;
    writer.Function("f");
    writer.Exit();
    writer.Function("Main");
    const int over = writer.NewLabel();
    // Forward jump over the records: emitted with displacement 0 and patched when over is placed.
    writer.Jump(over, false);
    const int top = writer.NewLabel();
    writer.Place(top);
    writer.Emit(x86::Push(kSource));
    writer.LineRecord(3);
    writer.LineRecord(3);
    writer.Place(over);
    writer.Emit(x86::Push(kSource));
    writer.CallFunction("f");
    const int done = writer.NewLabel();
    writer.Jump(done, true);
    // Backward jump to top, whose displacement is fixed at emission and spans the bytes that get
    // removed.
    writer.Jump(top, false);
    writer.Place(done);
    writer.Exit();
    writer.Function("g");
    writer.Exit();
    writer.Function("h");
    writer.CallFunction("g");
    writer.Exit();
    // Checked before optimising so a later inconsistency points at OptimiseListing.
    ASSERT_TRUE(ListingIsConsistent(writer.listing));
    const std::size_t linesBefore = writer.listing.TextLines().size();

    const CodeRelocation relocation = OptimiseListing(writer.listing, writer.labels);

    const Listing& listing = writer.listing;
    EXPECT_EQ(listing.TextLines().size(), linesBefore - 2);
    EXPECT_EQ(StoreLines(listing), Lines{"3"});
    EXPECT_TRUE(ListingIsConsistent(listing));
    // f and Main start before the removal and keep their addresses; g lies after it and moves down
    // by 12, and the call to g in h must name the new address.
    EXPECT_EQ(relocation.Map(writer.functions["f"]), writer.functions["f"]);
    EXPECT_EQ(relocation.Map(writer.functions["Main"]), writer.functions["Main"]);
    EXPECT_EQ(relocation.Map(writer.functions["g"]), writer.functions["g"] - 12);
    const std::string callOfG = " call g [" + std::to_string(writer.functions["g"] - 12) + "]";
    EXPECT_NE(std::find(listing.TextLines().begin(), listing.TextLines().end(), callOfG), listing.TextLines().end());
    // OptimiseListing updated writer.labels: each label's jump line must still name it, jumpEnd
    // must be that line's offset plus its byte count, and its displacement must still reach
    // target.
    for (const Label& label : writer.labels) {
        const std::string& jumpText = listing.TextLines().at(label.jumpByteLine);
        EXPECT_TRUE(jumpText.ends_with(" L" + std::to_string(label.number))) << jumpText;
        const std::vector<std::uint8_t> jump = ByteLineBytes(listing.ByteLines()[label.jumpByteLine]);
        EXPECT_EQ(label.jumpEnd, *ByteLineOffset(listing.ByteLines()[label.jumpByteLine]) +
                                     static_cast<std::int32_t>(jump.size()));
        EXPECT_EQ(label.target, label.jumpEnd + testing::Trailing32(jump)) << "L" << label.number;
    }
}

TEST(Optimiser, ListingWithoutPatternsStaysExactlyAsWritten) {
    Writer writer;
    writer.Function("Main");
    writer.LineRecord(1);
    writer.Emit(x86::Push(kSource));
    writer.LineRecord(1);
    writer.Exit();
    const Listing before = writer.listing;
    const CodeRelocation relocation = OptimiseListing(writer.listing, writer.labels);
    EXPECT_TRUE(relocation.Empty());
    EXPECT_EQ(writer.listing.TextLines(), before.TextLines());
    EXPECT_EQ(writer.listing.ByteLines(), before.ByteLines());
}

TEST(Optimiser, ListingWithAnOpenLineIsLeftUntouched) {
    Writer writer;
    writer.Function("Main");
    writer.LineRecord(1);
    writer.LineRecord(1);
    // Begin without Complete leaves the last line open; OptimiseListing must throw
    // invalid_argument without changing the listing or the label's target of 6.
    writer.listing.Begin(x86::PushEax());
    const Listing before = writer.listing;
    std::vector<Label> labels{Label{0, 6, 12, 1}};
    EXPECT_THROW(OptimiseListing(writer.listing, labels), std::invalid_argument);
    EXPECT_EQ(writer.listing.TextLines(), before.TextLines());
    EXPECT_EQ(writer.listing.ByteLines(), before.ByteLines());
    EXPECT_EQ(labels[0].target, 6);
}

TEST(CodeRelocation, SearchFromAnyStartFindsWhatAFullSearchFinds) {
    CodeRelocation relocation;
    // Each removal shifts only offsets strictly after its start: Map(6) stays 6, Map(31) = 31 - 2
    // - 6 - 12 = 11 because the removal at 31 itself does not count, and anything past 80 loses
    // all 27 bytes.
    for (const auto& [offset, bytes] : {std::pair{6, 2}, {10, 6}, {30, 12}, {31, 1}, {80, 6}}) {
        relocation.AddRemoval(offset, bytes);
    }
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {0, 0}, {6, 6}, {7, 5}, {10, 8}, {11, 3}, {30, 22}, {31, 11}, {32, 11}, {80, 59}, {81, 54}, {500, 473}};
    for (const auto& [offset, moved] : expected) {
        EXPECT_EQ(relocation.Map(offset), moved) << offset;
        // Map with a hint index must agree with the full search for hints 0 to 7, some past the
        // five removals, and again when given back the hint it left behind.
        for (std::size_t start = 0; start <= 7; ++start) {
            std::size_t near = start;
            EXPECT_EQ(relocation.Map(offset, near), moved) << offset << " from " << start;
            std::size_t again = near;
            EXPECT_EQ(relocation.Map(offset, again), moved) << offset << " again from " << near;
        }
    }
}

TEST(Optimiser, ProgressMovesFromHalfwayTowardsTheEnd) {
    Writer writer;
    writer.Function("Main");
    for (int line = 1; line <= 20; ++line) writer.LineRecord(line);
    writer.Exit();
    std::vector<int> positions;
    // The callback's reports must start at 50, never go down, and end between 65 and 100.
    OptimiseListing(writer.listing, writer.labels, [&](int position) { positions.push_back(position); });
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 50);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), 100);
    EXPECT_GE(positions.back(), 65);
}

}  // namespace
}  // namespace dorirav
