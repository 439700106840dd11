#include "compiler/listing.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "compiler/x86_encoder.h"
#include "listing_test_checks.h"

namespace dorirav {
namespace {

using Lines = std::vector<std::string>;

TEST(X86Encoder, EveryFormHasItsTextAndBytes) {
    const Operand data{OperandBase::Edi, 320};
    const Operand parameter{OperandBase::Ebp, 12};
    struct Row {
        Instruction instruction;
        std::string text;
        std::string bytes;
    };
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
        EXPECT_EQ(row.instruction.text, row.text);
        EXPECT_EQ(ByteGroups(row.instruction.bytes), row.bytes) << row.text;
    }
}

TEST(Listing, CompleteAddsOneLinePerInstructionAndKeepsTheNextOffsetOpen) {
    Listing listing;
    EXPECT_EQ(listing.ByteLines(), Lines{"0000: "});
    listing.Complete(x86::FunctionEntry("Main"));
    listing.Complete(x86::MovEbpEsp());
    listing.Begin("L0:");
    listing.Begin(x86::CallEax());
    listing.Complete(" - no optimisation");
    listing.Complete(x86::Ret());
    EXPECT_EQ(listing.TextLines(), (Lines{"Main: push ebp", " mov ebp, esp", "L0: call eax - no optimisation", " ret"}));
    EXPECT_EQ(listing.ByteLines(), (Lines{"0000: $55 ", "0001: $89 $E5 ", "0003: $FF $D0 ", "0005: $C3 ", "0006: "}));
    EXPECT_EQ(listing.CodeOffset(), 6);
    EXPECT_EQ(listing.OpenByteLine(), 4u);
}

TEST(Listing, OffsetsBeyondFourDigitsKeepGrowing) {
    Listing listing;
    const std::vector<std::uint8_t> filler(0x10000, 0x90);
    listing.Complete(" filler", filler);
    listing.Complete(x86::Ret());
    EXPECT_EQ(listing.ByteLines()[1], "10000: $C3 ");
    EXPECT_EQ(ByteLineOffset(listing.ByteLines()[2]), 0x10001);
}

TEST(Listing, PatchRewritesTheTrailingField) {
    Listing listing;
    listing.Complete(x86::Jz(0, 0));
    listing.Complete(x86::Ret());
    listing.PatchTrailing32(0, 1);
    listing.PatchTrailing32(0, -2);
    EXPECT_EQ(listing.ByteLines()[0], "0000: $0F $84 $FE $FF $FF $FF ");
    EXPECT_THROW(listing.PatchTrailing32(1, 5), std::invalid_argument);
    EXPECT_THROW(listing.PatchTrailing32(9, 5), std::out_of_range);
    EXPECT_EQ(listing.ByteLines()[1], "0006: $C3 ");
}

TEST(Listing, AdoptedLinesContinueAtTheirLastOffset) {
    Listing listing(Lines{" ret"}, Lines{"0000: $C3 ", "0001: "});
    listing.Complete(x86::PushEax());
    EXPECT_EQ(listing.ByteLines(), (Lines{"0000: $C3 ", "0001: $50 ", "0002: "}));
}

TEST(ByteLines, ReadBackOffsetsAndBytes) {
    struct Row {
        std::string line;
        std::optional<std::int32_t> offset;
        std::vector<std::uint8_t> bytes;
    };
    const Row rows[] = {
        {"0000: ", 0, {}},
        {"00ff: $55 $0a ", 255, {0x55, 0x0A}},
        {"1a2b3: $C3 ", 0x1A2B3, {0xC3}},
        {"0004: $G1 $1", 4, {0x01, 0x10}},  // foreign digits count as 0
        {"zz: $C3 ", std::nullopt, {0xC3}},
        {": $C3 ", std::nullopt, {0xC3}},
        {"no prefix", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"123456789: ", std::nullopt, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ByteLineOffset(row.line), row.offset) << row.line;
        EXPECT_EQ(ByteLineBytes(row.line), row.bytes) << row.line;
        EXPECT_EQ(ByteLineSize(row.line), row.bytes.size()) << row.line;
    }
}

}  // namespace
}  // namespace dorirav
