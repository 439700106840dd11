/*
 * Checks the code generator's output for small models in two ways. Golden tests match the whole
 * listing byte for byte against text written out by hand. Condensed tests match only the order of
 * pushes, line records and library calls in one function's body. Each test compiles source text
 * with Compile, then reads the listing, the compile messages or the parse result, and MainBody and
 * BodyOf cut a single function's body out of the full listing. The golden tests fix every offset,
 * slot address and jump displacement, so a change in instruction size or slot order shows up there
 * first. The optimiser tests run OptimiseListing on the generator's own listing after compiling,
 * which rewrites that listing in place.
 */
#include "compiler/codegen.h"

#include <gtest/gtest.h>

#include "codegen_test_support.h"
#include "compiler/optimiser.h"
#include "listing_test_checks.h"

namespace dorirav {
namespace {

using Lines = std::vector<std::string>;
using testing::BodyOf;
using testing::Compile;
using testing::CompiledModel;
using testing::ListingIsConsistent;

// "offset: bytes|text" per instruction, then the closing offset line.
Lines Annotated(const Listing& listing) {
    // The loop pairs byte and text lines only as far as the text lines go; the extra byte line,
    // the offset just past the last instruction (like "003e: " below), is appended on its own
    // after the loop.
    Lines lines;
    for (std::size_t line = 0; line < listing.TextLines().size(); ++line) {
        lines.push_back(listing.ByteLines()[line] + "|" + listing.TextLines()[line]);
    }
    lines.push_back(listing.ByteLines().back());
    return lines;
}

// Main's condensed body for a body text on the lines after "function Main() {".
Lines MainBody(const std::string& body, const Lines& messages = {"No return from function Main"}) {
    const auto model = Compile("function Main() {\n" + body + "\n}");
    EXPECT_EQ(model->parseResult, 0) << body;
    // By default Main is expected to lack a return and to draw only that one message; bodies that
    // do return pass an empty list instead.
    EXPECT_EQ(model->MessageTexts(), messages) << body;
    EXPECT_TRUE(ListingIsConsistent(model->listing())) << body;
    return BodyOf(*model, "Main");
}

// Written out by hand from the code templates and the slot layout: locals
// from 320 in order of first use, constants and temporaries as they are made.
TEST(CodegenGolden, AssignmentAndReturn) {
    // x is used first, so it takes slot 320 and y takes 324. @Assign pushes the source (y) before
    // the result (x), and the return reads x back from 320. Each push [edi+n] is six bytes, so the
    // offsets step by 6 from 000f.
    const auto model = Compile("function Main() {\n x = y;\n return x;\n}");
    EXPECT_TRUE(model->messages.Empty());
    // The jmp L0 carries a zero displacement because L0 is the very next instruction at 003a,
    // where the shared exit code begins.
    EXPECT_EQ(Annotated(model->listing()), (Lines{
        "0000: $55 |Main: push ebp",
        "0001: $89 $E5 | mov ebp, esp",
        "0003: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "0009: $C7 $00 $02 $00 $00 $00 | mov [eax], 2",
        "000f: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "0015: $FF $B7 $40 $01 $00 $00 | push [edi+320] ",
        "001b: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "0021: $FF $D0 | call eax - no optimisation",
        "0023: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "0029: $C7 $00 $03 $00 $00 $00 | mov [eax], 3",
        "002f: $8B $87 $40 $01 $00 $00 | mov eax, [edi+320] ",
        "0035: $E9 $00 $00 $00 $00 | jmp L0",
        "003a: $89 $EC |L0: mov esp, ebp",
        "003c: $5D | pop ebp",
        "003d: $C3 | ret",
        "003e: ",
    }));
}

TEST(CodegenGolden, IfWithoutElseStillJumpsOverTheEmptyElse) {
    // Slots here are a at 320, constant 1 at 324, b at 328, constant 2 at 332 and the comparison's
    // temporary at 336, after all of them; the assignment pushes 332 then 328, source before
    // result.
    const auto model = Compile("function Main() {\nif (a < 1) b = 2;\nreturn b;\n}");
    EXPECT_TRUE(model->messages.Empty());
    // The jz at 0039 is six bytes long, so its displacement counts from 003f: L0 sits at 0064, and
    // 0x64 - 0x3f = 0x25, the $25 in its bytes. The jmp to L1 at 005f has displacement zero
    // because L0 and L1 label the same next instruction.
    EXPECT_EQ(Annotated(model->listing()), (Lines{
        "0000: $55 |Main: push ebp",
        "0001: $89 $E5 | mov ebp, esp",
        "0003: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "0009: $C7 $00 $02 $00 $00 $00 | mov [eax], 2",
        "000f: $FF $B7 $40 $01 $00 $00 | push [edi+320] ",
        "0015: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "001b: $FF $B7 $50 $01 $00 $00 | push [edi+336] ",
        "0021: $8B $87 $14 $00 $00 $00 | mov eax, @LT(a,b,res)",
        "0027: $FF $D0 | call eax",
        "0029: $FF $B7 $50 $01 $00 $00 | push [edi+336] ",
        "002f: $8B $87 $34 $00 $00 $00 | mov eax, @Test(num)",
        "0035: $FF $D0 | call eax",
        "0037: $0A $C0 | or al, al",
        "0039: $0F $84 $25 $00 $00 $00 | jz L0",
        "003f: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "0045: $C7 $00 $02 $00 $00 $00 | mov [eax], 2",
        "004b: $FF $B7 $4C $01 $00 $00 | push [edi+332] ",
        "0051: $FF $B7 $48 $01 $00 $00 | push [edi+328] ",
        "0057: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "005d: $FF $D0 | call eax - no optimisation",
        "005f: $E9 $00 $00 $00 $00 | jmp L1",
        "0064: $8B $87 $CC $00 $00 $00 |L0:L1: mov eax, @LineNumber",
        "006a: $C7 $00 $03 $00 $00 $00 | mov [eax], 3",
        "0070: $8B $87 $48 $01 $00 $00 | mov eax, [edi+328] ",
        "0076: $E9 $00 $00 $00 $00 | jmp L2",
        "007b: $89 $EC |L2: mov esp, ebp",
        "007d: $5D | pop ebp",
        "007e: $C3 | ret",
        "007f: ",
    }));
}

constexpr const char* kCallModel =
    "function f(p, &q) {\n"
    "return p + q;\n"
    "}\n"
    "function Main() {\n"
    "x = f(y, x);\n"
    "return x;\n"
    "}";

const Lines kCallModelFunctionF = {
    "0000: $55 |f: push ebp",
    "0001: $89 $E5 | mov ebp, esp",
    "0003: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
    "0009: $C7 $00 $02 $00 $00 $00 | mov [eax], 2",
    "000f: $FF $B5 $08 $00 $00 $00 | push [ebp+8] ",
    "0015: $FF $B5 $0C $00 $00 $00 | push [ebp+12] ",
    "001b: $FF $B7 $40 $01 $00 $00 | push [edi+320] ",
    "0021: $8B $87 $04 $00 $00 $00 | mov eax, @Add(a,b,res)",
    "0027: $FF $D0 | call eax",
    "0029: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
    "002f: $C7 $00 $02 $00 $00 $00 | mov [eax], 2",
    "0035: $8B $87 $40 $01 $00 $00 | mov eax, [edi+320] ",
    "003b: $E9 $00 $00 $00 $00 | jmp L0",
    "0040: $89 $EC |L0: mov esp, ebp",
    "0042: $5D | pop ebp",
    "0043: $C3 | ret",
};

// Main starts right after f at 0044 and its slots go on from 324: x, then y at 328, the copy of y
// at 332 and the result temporary at 340.
TEST(CodegenGolden, UserCallWithValueAndReferenceArguments) {
    const auto model = Compile(kCallModel);
    EXPECT_TRUE(model->messages.Empty());
    Lines expected = kCallModelFunctionF;
    // The reference argument x (324) is pushed first because it is the last argument, then y is
    // copied into 332 and that copy is pushed. The call's displacement $7C $FF $FF $FF is -0x84,
    // counted from the next instruction at 0084, landing on f at 0000. The result goes from eax
    // into 340, one pop eax follows per argument, and 340 is then copied into x.
    expected.insert(expected.end(), {
        "0044: $55 |Main: push ebp",
        "0045: $89 $E5 | mov ebp, esp",
        "0047: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "004d: $C7 $00 $05 $00 $00 $00 | mov [eax], 5",
        "0053: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "0059: $C7 $00 $05 $00 $00 $00 | mov [eax], 5",
        "005f: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "0065: $FF $B7 $48 $01 $00 $00 | push [edi+328] ",
        "006b: $FF $B7 $4C $01 $00 $00 | push [edi+332] ",
        "0071: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "0077: $FF $D0 | call eax",
        "0079: $FF $B7 $4C $01 $00 $00 | push [edi+332] ",
        "007f: $E8 $7C $FF $FF $FF | call f [0]",
        "0084: $50 | push eax",
        "0085: $FF $B7 $54 $01 $00 $00 | push [edi+340] ",
        "008b: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "0091: $FF $D0 | call eax - no optimisation",
        "0093: $58 | pop eax",
        "0094: $58 | pop eax",
        "0095: $FF $B7 $54 $01 $00 $00 | push [edi+340] ",
        "009b: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "00a1: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "00a7: $FF $D0 | call eax - no optimisation",
        "00a9: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "00af: $C7 $00 $06 $00 $00 $00 | mov [eax], 6",
        "00b5: $8B $87 $44 $01 $00 $00 | mov eax, [edi+324] ",
        "00bb: $E9 $00 $00 $00 $00 | jmp L1",
        "00c0: $89 $EC |L1: mov esp, ebp",
        "00c2: $5D | pop ebp",
        "00c3: $C3 | ret",
        "00c4: ",
    });
    EXPECT_EQ(Annotated(model->listing()), expected);
}

// Optimising drops Main's second line-5 record, 12 bytes. Nothing at or before Main's start
// changes, so offset 0x44 maps to itself.
TEST(CodegenGolden, OptimisedCallModelLosesTheRepeatedLineRecord) {
    const auto model = Compile(kCallModel);
    const CodeRelocation relocation = OptimiseListing(model->generator.GetListing(), model->generator.Labels());
    EXPECT_EQ(relocation.Map(0x44), 0x44);
    Lines expected = kCallModelFunctionF;
    // From old offset 005f on, every offset is 0x0c lower (005f becomes 0053, 00c4 becomes 00b8).
    // The call's displacement becomes $88 $FF $FF $FF, which is -0x78 from the next instruction at
    // 0078, so it still lands on f at 0000.
    expected.insert(expected.end(), {
        "0044: $55 |Main: push ebp",
        "0045: $89 $E5 | mov ebp, esp",
        "0047: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "004d: $C7 $00 $05 $00 $00 $00 | mov [eax], 5",
        "0053: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "0059: $FF $B7 $48 $01 $00 $00 | push [edi+328] ",
        "005f: $FF $B7 $4C $01 $00 $00 | push [edi+332] ",
        "0065: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "006b: $FF $D0 | call eax",
        "006d: $FF $B7 $4C $01 $00 $00 | push [edi+332] ",
        "0073: $E8 $88 $FF $FF $FF | call f [0]",
        "0078: $50 | push eax",
        "0079: $FF $B7 $54 $01 $00 $00 | push [edi+340] ",
        "007f: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "0085: $FF $D0 | call eax - no optimisation",
        "0087: $58 | pop eax",
        "0088: $58 | pop eax",
        "0089: $FF $B7 $54 $01 $00 $00 | push [edi+340] ",
        "008f: $FF $B7 $44 $01 $00 $00 | push [edi+324] ",
        "0095: $8B $87 $00 $00 $00 $00 | mov eax, @Assign(src,res)",
        "009b: $FF $D0 | call eax - no optimisation",
        "009d: $8B $87 $CC $00 $00 $00 | mov eax, @LineNumber",
        "00a3: $C7 $00 $06 $00 $00 $00 | mov [eax], 6",
        "00a9: $8B $87 $44 $01 $00 $00 | mov eax, [edi+324] ",
        "00af: $E9 $00 $00 $00 $00 | jmp L1",
        "00b4: $89 $EC |L1: mov esp, ebp",
        "00b6: $5D | pop ebp",
        "00b7: $C3 | ret",
        "00b8: ",
    });
    // The generator's listing is read again here because OptimiseListing changed it in place; the
    // Assign calls marked not to be optimised are still there.
    EXPECT_EQ(Annotated(model->generator.GetListing()), expected);
}

TEST(Codegen, EachConstructFollowsItsTemplate) {
    struct Row {
        std::string body;
        Lines code;
    };
    // In the if row, jz goes to the else at L0 and the then branch ends with jmp L1 over it. The
    // while row tests at L0 and loops back with jmp L0, and the for row runs its initialiser once
    // before L0 and its step after the body. Named options such as MINIMISE, DOUBLE or ROW are
    // pushed as immediates like "push 00h", not as slots. In the last row an expression with no
    // effect, an empty statement and an empty block produce no code at all, not even a line
    // record.
    const Row rows[] = {
        {"if (a) b = 1; else b = 2;",
         {"push [a]", "@Test", "or al, al", "jz L0", "line 2", "push [#1]", "push [b]", "@Assign!", "jmp L1",
          "L0: line 2", "push [#2]", "push [b]", "@Assign!", "L1:"}},
        {"while (i < 3) i++;",
         {"L0: line 2", "push [i]", "push [#3]", "push [T1]", "@LT", "push [T1]", "@Test", "or al, al", "jz L1",
          "line 2", "push [i]", "@Increment", "jmp L0", "L1:"}},
        {"for (i = 0; i < n; i--) s = s + i;",
         {"line 2", "push [#0]", "push [i]", "@Assign!", "L0: line 2", "push [i]", "push [n]", "push [T1]", "@LT",
          "push [T1]", "@Test", "or al, al", "jz L1", "line 2", "line 2", "push [s]", "push [i]", "push [T2]", "@Add",
          "push [T2]", "push [s]", "@Assign!", "line 2", "push [i]", "@Decrement", "jmp L0", "L1:"}},
        // Unary minus subtracts from 0; ! gets its own temporary for a name.
        {"y = -x * !b;",
         {"line 2", "line 2", "push [#0]", "push [x]", "push [T1]", "@Sub", "line 2", "push [b]", "push [T2]", "@Not",
          "line 2", "push [T1]", "push [T2]", "push [T3]", "@Mult", "push [T3]", "push [y]", "@Assign!"}},
        // ! shares the comparison's temporary, computed first.
        {"y = !(a > b);",
         {"line 2", "line 2", "line 2", "push [a]", "push [b]", "push [T1]", "@GT", "push [T1]", "push [T1]", "@Not",
          "push [T1]", "push [y]", "@Assign!"}},
        {"m[i, j] = m[j, i] + 1;",
         {"line 2", "push [T1]", "push [m]", "push [j]", "push [i]", "push 00h", "@Array2Index", "line 2", "push [T1]",
          "push [#1]", "push [T2]", "@Add", "push [T2]", "push [m]", "push [i]", "push [j]", "push 01h",
          "@Array2Index!"}},
        {"y = a && b || c != d;",
         {"line 2", "line 2", "push [a]", "push [b]", "push [T1]", "@And", "line 2", "push [c]", "push [d]", "push [T2]", "@NE",
          "line 2", "push [T1]", "push [T2]", "push [T3]", "@Or", "push [T3]", "push [y]", "@Assign!"}},
        {"y = sin(b);\ny = power(a, 2);\ny = GridProd(a, b, c);\ny = CurrentWeek;",
         {"line 2", "line 2", "push [T1]", "push [b]", "@Sin", "push [T1]", "push [y]", "@Assign!",
          "line 3", "line 3", "push [T1]", "push [a]", "push [#2]", "@Power", "push [T1]", "push [y]", "@Assign!",
          "line 4", "line 4", "push [T1]", "push [a]", "push [b]", "push [c]", "@GridProd", "push [T1]", "push [y]",
          "@Assign!",
          "line 5", "line 5", "push [T1]", "@CurrentWeek", "push [T1]", "push [y]", "@Assign!"}},
        {"ok = SimplexLP(c, a, MINIMISE, cost, x);",
         {"line 2", "line 2", "push [T1]", "push [c]", "push [a]", "push 00h", "push [cost]", "push [x]", "@SimplexLP",
          "push [T1]", "push [ok]", "@Assign!"}},
        {"y = byte(x) + div(x, 2);",
         {"line 2", "line 2", "push [T1]", "push [x]", "@Byte", "line 2", "push [T2]", "push [x]", "push [#2]",
          "@Dividend", "line 2", "push [T1]", "push [T2]", "push [T3]", "@Add", "push [T3]", "push [y]", "@Assign!"}},
        {"CreateMatrix(m, w, h, DOUBLE, ERASE);\nInitialiseMatrix(m, SINGLE, 0);\nIdentity(m, 3, 3);\n"
         "WhereTo(tx, ty, x, y, fd);\nShowMessage(x + 1);\nQuickSort(m, 1, DESCENDING, ROW);\n"
         "InitialiseTemporal(m, BYTEPRECISION, NOERASE);\nRefreshScreen",
         {"line 2", "push [m]", "push [w]", "push [h]", "push 03h", "push 01h", "@CreateMatrix",
          "line 3", "push [m]", "push 02h", "push [#0]", "@InitMatrix",
          "line 4", "push [m]", "push [#3]", "push [#3]", "@Identity",
          "line 5", "push [tx]", "push [ty]", "push [x]", "push [y]", "push [fd]", "@WhereTo",
          "line 6", "line 6", "push [x]", "push [#1]", "push [T1]", "@Add", "push [T1]", "@ShowMessage",
          "line 7", "push [m]", "push [#1]", "push 00h", "push 01h", "@QuickSort",
          "line 8", "push [m]", "push 00h", "push 00h", "@InitTemporal",
          "@RefreshScreen"}},
        {"x;\n;\n{ }\nx++;",
         {"line 5", "push [x]", "@Increment"}},
    };
    // None of these bodies returns, so each row expects only the default message.
    for (const Row& row : rows) EXPECT_EQ(MainBody(row.body), row.code) << row.body;
}

// The step is emitted before the return loads x, so eax holds the incremented value; BodyOf keeps
// the exit label L0 as a line of its own.
TEST(Codegen, ReturnedStepIsTheVariableAfterTheStep) {
    EXPECT_EQ(MainBody("return x++;", {}),
              (Lines{"line 2", "push [x]", "@Increment", "line 2", "mov eax, [x]", "jmp L0", "L0:"}));
}

// Each case compares its constant with k into its own temporary, and a failed test jumps to the
// next case's label (L0, then L2). Each case body except the last ends with a jump to its own end
// label, so L1 and L3 both land after the switch. The default has no test, and -2 is a single
// constant #-2 rather than a subtraction from 0.
TEST(Codegen, SwitchComparesEachCaseAndJumpsToItsEnd) {
    EXPECT_EQ(MainBody("switch (k) {\ncase 1: y = 1;\ncase -2: y = 2;\ndefault: y = 3;\n}"),
              (Lines{"push [#1]", "push [k]", "push [T1]", "@EQ", "push [T1]", "@Test", "or al, al", "jz L0",
                     "line 3", "push [#1]", "push [y]", "@Assign!", "jmp L1",
                     "L0: push [#-2]", "push [k]", "push [T2]", "@EQ", "push [T2]", "@Test", "or al, al", "jz L2",
                     "line 4", "push [#2]", "push [y]", "@Assign!", "jmp L3",
                     "L2: line 5", "push [#3]", "push [y]", "@Assign!", "L1:L3:"}));
}

// With depth 2 the text is "switch (k) {\ncase 1: switch (k) {\ncase 1: y = 1;\n}\n}\n", which
// puts the assignment in the innermost case.
std::string NestedSwitches(int depth) {
    std::string text;
    for (int level = 0; level < depth; ++level) text += "switch (k) {\ncase 1: ";
    text += "y = 1;\n";
    for (int level = 0; level < depth; ++level) text += "}\n";
    return text;
}

TEST(Codegen, SwitchesNestTenDeep) {
    // Ten levels is within the limit, so there is one @EQ per switch and the innermost assignment
    // is still generated.
    const Lines tenDeep = MainBody(NestedSwitches(10));
    EXPECT_EQ(std::count(tenDeep.begin(), tenDeep.end(), "@EQ"), 10);
    EXPECT_NE(std::find(tenDeep.begin(), tenDeep.end(), "@Assign!"), tenDeep.end());

    // The eleventh switch keeps its selector's code but gets no cases.
    const Lines elevenDeep =
        MainBody(NestedSwitches(11), {"Too many switches (max 10)!", "No return from function Main"});
    // Only the ten accepted switches compare; the eleventh switch's case, which holds the
    // assignment, produces no code.
    EXPECT_EQ(std::count(elevenDeep.begin(), elevenDeep.end(), "@EQ"), 10);
    EXPECT_EQ(std::find(elevenDeep.begin(), elevenDeep.end(), "@Assign!"), elevenDeep.end());

    // A later switch at the same depth as a finished one is fine.
    const Lines twice = MainBody(NestedSwitches(10) + NestedSwitches(10));
    // The nesting count falls back as each switch closes, so a second ten-deep nest after the
    // first is accepted and both assignments appear.
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "@Assign!"), 2);
}

TEST(Codegen, UserCallArgumentsGoLastFirstByValueOrByReference) {
    struct Row {
        std::string source;
        Lines main;
        Lines messages;
    };
    // In row one, q's copy is made first into T2 and p's into T1, the call's result goes to T3,
    // and one pop eax follows the call for each argument.
    const Row rows[] = {
        // Value parameters get private copies; the first argument is pushed last.
        {"function f(p, q) {\nreturn p;\n}\nfunction Main() {\nx = f(a, 2);\nreturn x;\n}",
         {"line 5", "line 5", "push [#2]", "push [T2]", "@Assign", "push [T2]", "push [a]", "push [T1]", "@Assign",
          "push [T1]", "call f [0]", "push eax", "push [T3]", "@Assign!", "pop eax", "pop eax", "push [T3]",
          "push [x]", "@Assign!", "line 6", "mov eax, [x]", "jmp L1", "L1:"},
         {}},
        // An expression is passed in its own temporary, which the call then reuses.
        {"function f(p) {\nreturn p;\n}\nfunction Main() {\nx = f(a + 1);\nreturn x;\n}",
         {"line 5", "line 5", "line 5", "push [a]", "push [#1]", "push [T1]", "@Add", "push [T1]", "call f [0]",
          "push eax", "push [T1]", "@Assign!", "pop eax", "push [T1]", "push [x]", "@Assign!", "line 6",
          "mov eax, [x]", "jmp L1", "L1:"},
         {}},
        // A stepped variable passed by value is stepped, then copied.
        {"function f(p) {\nreturn p;\n}\nfunction Main() {\nf(i++)\nreturn 0;\n}",
         {"line 5", "line 5", "push [i]", "@Increment", "push [i]", "push [T1]", "@Assign", "push [T1]",
          "call f [0]", "push eax", "push [T1]", "@Assign!", "pop eax", "line 6", "mov eax, [#0]", "jmp L1", "L1:"},
         {}},
        // A reference parameter gets the caller's own object, a parameter included.
        {"function f(&p) {\nreturn p;\n}\nfunction g(v) {\nf(v)\nreturn v;\n}\nfunction Main() {\nreturn 0;\n}",
         {"line 9", "mov eax, [#0]", "jmp L2", "L2:"},
         {}},
    };
    for (const Row& row : rows) {
        const auto model = Compile(row.source);
        EXPECT_EQ(model->MessageTexts(), row.messages) << row.source;
        EXPECT_TRUE(ListingIsConsistent(model->listing()));
        EXPECT_EQ(BodyOf(*model, "Main"), row.main) << row.source;
    }
    // This is row four again, now looking at g: g's parameter v, read as [ebp+8], is pushed
    // directly for f's reference parameter with no copy.
    const auto byReference = Compile(rows[3].source);
    EXPECT_EQ(BodyOf(*byReference, "g"),
              (Lines{"line 5", "push [ebp+8]", "call f [0]", "push eax", "push [T1]", "@Assign!", "pop eax",
                     "line 6", "mov eax, [ebp+8]", "jmp L1", "L1:"}));
}

// Each row must still parse (parseResult 0) and draw exactly its one message. The twelve-deep row
// shows that two switches past the limit still give one message.
TEST(Codegen, ReportsEveryMisuseAndGoesOn) {
    // f has one value parameter and one reference parameter, so rows can pass a constant or an
    // expression where a variable is required, or the wrong number of arguments.
    const std::string f = "function f(p, &q) {\nreturn p;\n}\n";
    struct Row {
        std::string source;
        Lines messages;
    };
    const Row rows[] = {
        {"function f() {\nx = 1;\n}\nfunction Main() {\nreturn 0;\n}", {"No return from function f"}},
        {f + "function Main() {\nf(1, 2)\nreturn 0;\n}",
         {"Reference parameter in call to function f must be a variable!"}},
        {f + "function Main() {\nf(1, a + b)\nreturn 0;\n}",
         {"Reference parameter in call to function f must be a variable!"}},
        {f + "function Main() {\nf(1)\nreturn 0;\n}", {"Not enough parameters in call to function f"}},
        {f + "function Main() {\nf(1, a, b)\nreturn 0;\n}", {"Too many parameters in call to function f"}},
        {"function Main() {\nv = 1;\nx = v(2);\nreturn x;\n}", {"\"v\" not a function"}},
        {"function Main() {\n" + NestedSwitches(12) + "return 0;\n}", {"Too many switches (max 10)!"}},
    };
    for (const Row& row : rows) {
        const auto model = Compile(row.source);
        EXPECT_EQ(model->parseResult, 0) << row.source;
        EXPECT_EQ(model->MessageTexts(), row.messages) << row.source;
        // Generation carried on: Main is complete after the message.
        EXPECT_TRUE(model->listing().TextLines().back() == " ret") << row.source;
    }
}

// f's temporaries are T1 and T2; Main's numbering starts after them at T3 and returns to T3 at
// each statement. main[4] follows two line records and the two operand pushes of a + b; main[13]
// and main[25] are likewise the first temporary push of the next two statements.
TEST(Codegen, TemporariesAreReusedAcrossStatementsButNeverAcrossFunctions) {
    const auto model = Compile(
        "function f(p) {\nreturn p * 2 + 1;\n}\n"
        "function Main() {\nx = a + b;\ny = a * b - c;\nreturn f(x);\n}");
    EXPECT_TRUE(model->messages.Empty());
    const Lines f = BodyOf(*model, "f");
    const Lines main = BodyOf(*model, "Main");
    // Counts lines that end in the operand, so "[T1]" matches only that temporary and never
    // "[T10]".
    const auto uses = [](const Lines& body, const std::string& operand) {
        return std::count_if(body.begin(), body.end(), [&](const std::string& line) { return line.ends_with(operand); });
    };
    EXPECT_GT(uses(f, "[T1]"), 0);
    EXPECT_GT(uses(f, "[T2]"), 0);
    EXPECT_EQ(uses(main, "[T1]") + uses(main, "[T2]"), 0);
    // Each of Main's statements starts again from T3; the longest needs T4.
    EXPECT_EQ(main[4], "push [T3]");   // a + b
    EXPECT_EQ(main[13], "push [T3]");  // a * b
    EXPECT_EQ(main[25], "push [T3]");  // the copy of x for f
    EXPECT_GT(uses(main, "[T4]"), 0);
    EXPECT_EQ(uses(main, "[T5]"), 0);
}

// A thousand assignments and loops plus a 1501-operand sum push the code past offset 0x10000. The
// listing must stay consistent both as generated and after OptimiseListing rewrites it in place.
TEST(Codegen, LargeModelsStayConsistent) {
    std::string body;
    for (int statement = 0; statement < 1000; ++statement) body += "x = x + 1;\nwhile (x > 1) x--;\n";
    std::string sum = "y = a";
    for (int term = 0; term < 1500; ++term) sum += " + a";
    const auto model = Compile("function Main() {\n" + body + sum + ";\nreturn y;\n}");
    EXPECT_TRUE(model->messages.Empty());
    EXPECT_GT(model->listing().CodeOffset(), 0x10000);
    EXPECT_TRUE(ListingIsConsistent(model->listing()));
    OptimiseListing(model->generator.GetListing(), model->generator.Labels());
    EXPECT_TRUE(ListingIsConsistent(model->listing()));
}

}  // namespace
}  // namespace dorirav
