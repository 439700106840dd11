/*
 * Tests the x86 instruction records and the Listing that collects them. It checks each encoder
 * form's text and bytes, and that records compare equal exactly when their texts do. It also
 * covers how Listing builds paired text and byte lines, patches trailing 32-bit fields, rewrites
 * call addresses and tracks which lines hold relative jumps and calls. A Listing keeps one more
 * byte line than text lines, the open line at the next free offset. Begin starts a line that later
 * calls extend, and Complete closes it.
 */
#include "compiler/listing.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "compiler/x86_encoder.h"
#include "listing_test_checks.h"

namespace dorirav {
namespace {

using Lines = std::vector<std::string>;

TEST(X86Encoder, EveryFormHasItsTextAndBytes) {
    // Displacements are written as four little-endian bytes: 320 is 0x140, giving $40 $01 $00 $00,
    // and 12 gives $0C $00 $00 $00.
    const Operand data{OperandBase::Edi, 320};
    const Operand parameter{OperandBase::Ebp, 12};
    struct Row {
        Instruction instruction;
        std::string text;
        std::string bytes;
    };
    // Relative and immediate fields are little-endian two's complement: Jmp's -20 becomes $EC $FF
    // $FF $FF, CallFunction's -70000 becomes $90 $EE $FE $FF, and StoreLine's 70000, 0x11170,
    // becomes $70 $11 $01 $00. LoadLibrary's text comes from the table and leaves out the address,
    // which shows only in the bytes, 204 as $CC.
    const Row rows[] = {
        {x86::FunctionEntry("Main"), "Main: push ebp", "$55 "},
        {x86::MovEbpEsp(), " mov ebp, esp", "$89 $E5 "},
        {x86::MovEspEbp(), " mov esp, ebp", "$89 $EC "},
        {x86::PopEbp(), " pop ebp", "$5D "},
        {x86::Ret(), " ret", "$C3 "},
        {x86::PushEax(), " push eax", "$50 "},
        {x86::PopEax(), " pop eax", "$58 "},
        {x86::Push(data), " push [edi+320] ", "$FF $B7 $40 $01 $00 $00 "},
        {x86::Push(parameter), " push [ebp+12] ", "$FF $B5 $0C $00 $00 $00 "},
        {x86::LoadEax(data), " mov eax, [edi+320] ", "$8B $87 $40 $01 $00 $00 "},
        {x86::LoadEax(parameter), " mov eax, [ebp+12] ", "$8B $85 $0C $00 $00 $00 "},
        {x86::StoreEax(data), " mov [edi+320] , eax", "$89 $87 $40 $01 $00 $00 "},
        {x86::StoreEax(parameter), " mov [ebp+12] , eax", "$89 $85 $0C $00 $00 $00 "},
        {x86::PushSmallConstant(3), " push 03h", "$6A $03 "},
        {x86::LoadLibrary(LibraryEntry::Add, 4), " mov eax, @Add(a,b,res)", "$8B $87 $04 $00 $00 $00 "},
        {x86::LoadLibrary(LibraryEntry::LineNumber, 204), " mov eax, @LineNumber", "$8B $87 $CC $00 $00 $00 "},
        {x86::CallEax(), " call eax", "$FF $D0 "},
        {x86::OrAlAl(), " or al, al", "$0A $C0 "},
        {x86::Jz(2, 0x1234), " jz L2", "$0F $84 $34 $12 $00 $00 "},
        {x86::Jmp(7, -20), " jmp L7", "$E9 $EC $FF $FF $FF "},
        {x86::CallFunction("f", 0, -70000), " call f [0]", "$E8 $90 $EE $FE $FF "},
        {x86::StoreLine(70000), " mov [eax], 70000", "$C7 $00 $70 $11 $01 $00 "},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.instruction.Text(), row.text);
        EXPECT_EQ(ByteGroups(row.instruction.bytes), row.bytes) << row.text;
    }
}

// The optimiser compares instruction records where it would compare texts;
// that is only sound while equal records and equal texts go together.
TEST(X86Encoder, RecordsAreEqualExactlyWhenTheirTextsAre) {
    std::vector<Instruction> instructions = {
        x86::FunctionEntry("Main"), x86::FunctionEntry("f"), x86::MovEbpEsp(), x86::MovEspEbp(), x86::PopEbp(),
        x86::Ret(), x86::PushEax(), x86::PopEax(), x86::CallEax(), x86::CallEaxNoOptimisation(), x86::OrAlAl(),
        x86::Push({OperandBase::Edi, 8}), x86::Push({OperandBase::Ebp, 8}), x86::Push({OperandBase::Edi, 12}),
        x86::LoadEax({OperandBase::Edi, 8}), x86::LoadEax({OperandBase::Ebp, 8}),
        x86::StoreEax({OperandBase::Edi, 8}), x86::PushSmallConstant(0), x86::PushSmallConstant(1),
        x86::Jz(1, 0), x86::Jz(1, 40), x86::Jz(2, 0), x86::Jmp(1, 0), x86::CallFunction("f", 8, 0),
        x86::CallFunction("f", 8, -9), x86::CallFunction("f", 9, 0), x86::CallFunction("g", 8, 0),
        x86::StoreLine(1), x86::StoreLine(10),
    };
    // Each library entry gets a load at its real address and one at zero. Their texts match, so
    // their records must compare equal too.
    for (const LibraryEntryInfo& info : LibraryTable()) {
        instructions.push_back(x86::LoadLibrary(info.entry, LibraryAddress(info.entry)));
        instructions.push_back(x86::LoadLibrary(info.entry, 0));
    }
    // Every ordered pair, each record with itself included, so the equivalence is checked in both
    // directions.
    for (const Instruction& a : instructions) {
        for (const Instruction& b : instructions) {
            EXPECT_EQ(a.text == b.text, a.Text() == b.Text()) << a.Text() << " / " << b.Text();
        }
    }
}

TEST(Listing, CompleteAddsOneLinePerInstructionAndKeepsTheNextOffsetOpen) {
    Listing listing;
    EXPECT_EQ(listing.ByteLines(), Lines{"0000: "});
    listing.Complete(x86::FunctionEntry("Main"));
    listing.Complete(x86::MovEbpEsp());
    // A label string, then an instruction, then a completing remark all build one line, which
    // joins into "L0: call eax - no optimisation".
    listing.Begin("L0:");
    listing.Begin(x86::CallEax());
    listing.Complete(" - no optimisation");
    listing.Complete(x86::Ret());
    EXPECT_EQ(listing.TextLines(), (Lines{"Main: push ebp", " mov ebp, esp", "L0: call eax - no optimisation", " ret"}));
    // Offsets add up the byte counts: 1 for push ebp, 2 each for mov and call eax, 1 for ret. The
    // lines therefore start at 0, 1, 3 and 5, and the open line at 6.
    EXPECT_EQ(listing.ByteLines(), (Lines{"0000: $55 ", "0001: $89 $E5 ", "0003: $FF $D0 ", "0005: $C3 ", "0006: "}));
    EXPECT_EQ(listing.CodeOffset(), 6);
    // The open byte line's index equals the number of finished text lines, here 4.
    EXPECT_EQ(listing.OpenByteLine(), 4u);
}

TEST(Listing, OffsetsBeyondFourDigitsKeepGrowing) {
    Listing listing;
    const std::vector<std::uint8_t> filler(0x10000, 0x90);
    listing.Complete(" filler", filler);
    listing.Complete(x86::Ret());
    // 0x10000 filler bytes push the next offset past four hex digits, and the prefix widens to
    // 10000 instead of wrapping.
    EXPECT_EQ(listing.ByteLines()[1], "10000: $C3 ");
    EXPECT_EQ(ByteLineOffset(listing.ByteLines()[2]), 0x10001);
}

TEST(Listing, PatchRewritesTheTrailingField) {
    Listing listing;
    listing.Complete(x86::Jz(0, 0));
    listing.Complete(x86::Ret());
    listing.PatchTrailing32(0, 1);
    // The second patch overwrites the first, so only -2, as $FE $FF $FF $FF, stays in the last
    // four bytes.
    listing.PatchTrailing32(0, -2);
    EXPECT_EQ(listing.ByteLines()[0], "0000: $0F $84 $FE $FF $FF $FF ");
    EXPECT_THROW(listing.PatchTrailing32(1, 5), std::invalid_argument);
    EXPECT_THROW(listing.PatchTrailing32(9, 5), std::out_of_range);
    EXPECT_EQ(listing.ByteLines()[1], "0006: $C3 ");
}

TEST(Listing, CallAddressReplacesTheTextAfterTheLastBracket) {
    const std::vector<std::uint8_t> call{0xE8, 0, 0, 0, 0};
    struct Row {
        std::string name;
        void (*write)(Listing&, std::span<const std::uint8_t>);
        std::string text;
    };
    // The same five call bytes are written four ways. The address replaces everything after the
    // last " [" with "[12]", so a remark's bracket wins over the call's own and the text after it
    // is dropped. A line with no bracket keeps its text.
    const Row rows[] = {
        {"labelled call",
         [](Listing& l, std::span<const std::uint8_t>) {
             l.BeginLabel(3);
             l.Complete(x86::CallFunction("f", 0, 0));
         },
         "L3: call f [12]"},
        {"literal call", [](Listing& l, std::span<const std::uint8_t> bytes) { l.Complete(" call g [0]", bytes); },
         " call g [12]"},
        {"call with a remark",
         [](Listing& l, std::span<const std::uint8_t>) {
             l.Begin(x86::CallFunction("f", 0, 0));
             l.Complete(" ; [old] tail");
         },
         " call f [0] ; [12]"},
        {"no bracket", [](Listing& l, std::span<const std::uint8_t> bytes) { l.Complete(" call h", bytes); },
         " call h"},
    };
    for (const Row& row : rows) {
        Listing listing;
        row.write(listing, call);
        listing.SetCallAddress(0, 12);
        EXPECT_EQ(listing.TextLines(), Lines{row.text}) << row.name;
        EXPECT_EQ(listing.ByteLines()[0], "0000: $E8 $00 $00 $00 $00 ") << row.name;
    }
}

// The lines a jump or call needs re-aiming on are known by their bytes, however
// the line was written, and keep their places when other lines go.
TEST(Listing, RelativeLinesFollowTheBytesAndSurviveRemovals) {
    const std::vector<std::uint8_t> jmp{0xE9, 1, 0, 0, 0};
    const std::vector<std::uint8_t> jzHead{0x0F, 0x84};
    const std::vector<std::uint8_t> jzTail{2, 0, 0, 0};
    const std::vector<std::uint8_t> jnz{0x0F, 0x85, 0, 0, 0, 0};
    const std::vector<std::uint8_t> longJmp{0xE9, 0, 0, 0, 0, 0};
    Listing listing;
    // Only the 5-byte E9 jmp, the 6-byte 0F 84 jz and the call count. The jnz with 0F 85 and the
    // 6-byte line starting E9 do not, so both opcode and length decide.
    listing.Complete(x86::Jz(0, 0));                 // 0: yes
    listing.Complete(" jnz L1", jnz);                // 1: no
    listing.Complete(" jmp L2", jmp);                // 2: yes
    listing.Complete(x86::PushEax());                // 3: no
    listing.Begin(" jz L3", jzHead);                 // 4: yes, bytes from two pieces
    listing.Complete("", jzTail);
    listing.Complete(" jmp far", longJmp);           // 5: no
    listing.Complete(x86::CallFunction("f", 0, 0));  // 6: yes
    listing.Begin(x86::Jmp(4, 0));                   // open line: not yet
    EXPECT_EQ(std::vector(listing.RelativeLines().begin(), listing.RelativeLines().end()),
              (std::vector<std::uint32_t>{0, 2, 4, 6}));

    const std::size_t removed[] = {1, 2, 5};
    listing.RemoveLines(removed);
    EXPECT_EQ(std::vector(listing.RelativeLines().begin(), listing.RelativeLines().end()),
              (std::vector<std::uint32_t>{0, 2, 3}));
    // The open jmp line is listed only once it is completed, here at index 4.
    listing.Complete("");
    EXPECT_EQ(listing.RelativeLines().back(), 4u);
    for (const std::uint32_t line : listing.RelativeLines()) {
        EXPECT_TRUE(listing.LineText(line).starts_with(" j") || listing.LineText(line).starts_with(" call"))
            << listing.LineText(line);
    }
}

}  // namespace
}  // namespace dorirav
