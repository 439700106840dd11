/*
 * Checks the executor on small images assembled by hand, running each TEST_P once with the
 * interpreter and once as machine code. SetUp stores the kind in the file-wide kindUnderTest, and
 * RunImage reads it there. RunImage decodes an image and runs it from its entry against fresh slot
 * words. It answers library calls through a ScriptedDispatch wrapped in a TracingDispatch, and it
 * returns the outcome, the traced calls and the current-line cell. The tests cover argument order
 * and recorded lines, branching on Test's answers, user functions and recursion, what a library
 * call reads when it is made, stop requests, reuse after an error, refused reentry, and faults
 * that must name their code offset. Three dispatches of the file's own stand in for the usual one:
 * DirectEntryDispatch reaches the direct entries, StoppingDispatch asks to stop, and
 * ThrowingDispatch throws.
 */
#include "execution/executor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <utility>

#include "executor_test_images.h"

namespace dorirav {
namespace {

using testing::AssembledImages;
using testing::ImageAssembler;
using testing::Parameter;
using testing::ScriptedDispatch;
using testing::Slot;
using testing::TestImage;
using testing::ValueHandle;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using E = LibraryEntry;

// Decodes with a single entry point, the image's own, which is the only one these tests run from.
ModelProgram DecodeImage(const TestImage& image) {
    return ModelProgram::Decode(image.bytes, image.slotCount, std::span(&image.entry, 1));
}

// The outcome, traced calls and line cell of one run. The Executor and the TracingDispatch both
// hold a reference to line, so after the run it holds the last line the code recorded.
struct TracedRun {
    RunOutcome outcome;
    std::vector<LibraryCallRecord> calls;
    std::int32_t line = 0;

    // Keeps only the routine of each call, in call order, for tests that check which routines ran
    // but not their arguments.
    std::vector<LibraryEntry> Entries() const {
        std::vector<LibraryEntry> entries;
        for (const LibraryCallRecord& call : calls) entries.push_back(call.entry);
        return entries;
    }
};

// Every test runs with both executors, the interpreter being the reference
// the machine code must match; the fixture sets the one under test.
ExecutorKind kindUnderTest = ExecutorKind::Interpret;

class ExecutorTest : public ::testing::TestWithParam<ExecutorKind> {
protected:
    // Runs before each test body, so RunImage, which has no kind parameter, picks up this
    // instance's kind.
    void SetUp() override { kindUnderTest = GetParam(); }
};

// Answers go to library calls in the order the calls are made. Calls left over when the script
// runs out get testing::UnscriptedAnswer for their routine, as the expectations below show.
// stackBytes lets the fault tests shrink the stack so that overflows come quickly.
TracedRun RunImage(const TestImage& image, std::vector<std::uint32_t> testAnswers = {},
                   std::size_t stackBytes = kDefaultStackBytes) {
    TracedRun run;
    Executor executor(run.line, stackBytes, kindUnderTest);
    // Forces translation even of images with no loops, so the native kind really runs machine code
    // on these small images.
    executor.TranslateEveryProgram(true);
    const ModelProgram program = DecodeImage(image);
    // Each run gets new slot words, so stores made by one run never reach the next.
    std::vector<std::uint32_t> slots = testing::SlotWords(image.slotCount);
    ScriptedDispatch scripted(std::move(testAnswers));
    TracingDispatch tracing(scripted, run.line);
    run.outcome = executor.Run(program, image.entry, slots, tracing);
    run.calls = tracing.Calls();
    return run;
}

// Formats at least four zero-padded lowercase hex digits, as the faults write their code offset:
// 28 gives "001c" and 0x12345 gives "12345".
std::string Hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4x", value);
    return text;
}

// Each call carries its words in the order they were pushed and the line recorded before it. The
// last line record, 4, is also what remains in the cell afterwards. No answers are scripted, so
// every result is the unscripted one.
TEST_P(ExecutorTest, PassesArgumentsInPushedOrderWithTheRecordedLine) {
    const TracedRun run = RunImage(testing::StraightLineImage());

    const std::uint32_t h80 = ValueHandle(80), h81 = ValueHandle(81), h82 = ValueHandle(82), h83 = ValueHandle(83);
    EXPECT_THAT(run.calls,
                ElementsAre(LibraryCallRecord{E::Add, 3, {h80, h81, h82}, testing::UnscriptedAnswer(E::Add)},
                            LibraryCallRecord{E::Assign, 4, {h82, h83}, testing::UnscriptedAnswer(E::Assign)},
                            LibraryCallRecord{E::InitialiseMatrix, 4, {ValueHandle(84), 2, ValueHandle(85)},
                                              testing::UnscriptedAnswer(E::InitialiseMatrix)}));
    EXPECT_EQ(run.outcome.eax, h83);
    EXPECT_FALSE(run.outcome.stopped);
    EXPECT_EQ(run.line, 4) << "line records go to the caller's current-line cell";
}

// Each row names an image in AssembledImages and runs it with that image's own answers. The loop
// rows show how many Tests and Increments happen; for example, LoopThreeTimes makes three
// Increments before a fourth Test ends the loop.
TEST_P(ExecutorTest, FollowsConditionsOnTheLowByteOfTest) {
    const struct {
        const char* name;
        std::vector<LibraryEntry> entries;
        std::uint32_t eax;
    } cases[] = {
        {"LoopThreeTimes", {E::Test, E::Increment, E::Test, E::Increment, E::Test, E::Increment, E::Test},
         ValueHandle(81)},
        {"LoopNever", {E::Test}, ValueHandle(81)},
        {"LoopEndsOnZeroLowByte", {E::Test, E::Increment, E::Test}, ValueHandle(81)},
        {"InnerThen", {E::Test, E::Test, E::Add}, ValueHandle(82)},
        {"InnerElse", {E::Test, E::Test, E::Sub}, ValueHandle(82)},
        {"OuterElse", {E::Test, E::Mult}, ValueHandle(82)},
    };
    const auto images = AssembledImages();
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        // The ASSERT fails the test at once if a row names an image the table does not have.
        const auto image = std::find_if(images.begin(), images.end(),
                                        [&](const auto& candidate) { return candidate.name == expected.name; });
        ASSERT_NE(image, images.end());
        const TracedRun run = RunImage(image->image, image->testAnswers);
        EXPECT_THAT(run.Entries(), ElementsAreArray(expected.entries));
        EXPECT_EQ(run.outcome.eax, expected.eax);
    }
}

TEST_P(ExecutorTest, UserFunctionsSeeTheirParametersAndReturnInEax) {
    const TracedRun run = RunImage(testing::UserFunctionImage());

    // Asserting the count first means the indexed checks below never read past the end of the
    // calls.
    ASSERT_EQ(run.calls.size(), 4u);
    // The first parameter is the word pushed last.
    EXPECT_EQ(run.calls[0], (LibraryCallRecord{E::Add, 10, {ValueHandle(80), ValueHandle(81), ValueHandle(85)},
                                               testing::UnscriptedAnswer(E::Add)}));
    // The function overwrote its first parameter with its second.
    EXPECT_EQ(run.calls[1].arguments, (std::vector{ValueHandle(81), ValueHandle(84)}));
    // Its result came back in EAX and was stored into a slot.
    EXPECT_EQ(run.calls[2].arguments, (std::vector{ValueHandle(85), ValueHandle(86)}));
    EXPECT_EQ(run.calls[3].arguments, (std::vector{ValueHandle(85), ValueHandle(88)}));
    EXPECT_EQ(run.outcome.eax, testing::UnscriptedAnswer(E::Assign));
}

// The four answers go to the four Tests in order, and the final 0 stops the descent. The three
// Decrements of h82 and then the one of h81 show each call returning to its own caller, innermost
// first.
TEST_P(ExecutorTest, NestedAndRecursiveCallsReturnToTheirCallers) {
    const TracedRun run = RunImage(testing::NestedCallsImage(), {1, 1, 1, 0});

    const std::uint32_t h81 = ValueHandle(81), h82 = ValueHandle(82);
    std::vector<std::pair<LibraryEntry, std::vector<std::uint32_t>>> expected = {
        {E::Mult, {ValueHandle(83), ValueHandle(84), ValueHandle(85)}},
        {E::Test, {h81}}, {E::Increment, {h81}},
        {E::Test, {h82}}, {E::Increment, {h82}},
        {E::Test, {h82}}, {E::Increment, {h82}},
        {E::Test, {h82}},
        {E::Decrement, {h82}}, {E::Decrement, {h82}}, {E::Decrement, {h82}}, {E::Decrement, {h81}},
    };
    std::vector<std::pair<LibraryEntry, std::vector<std::uint32_t>>> actual;
    for (const LibraryCallRecord& call : run.calls) actual.emplace_back(call.entry, call.arguments);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(run.outcome.eax, ValueHandle(89));
}

TEST_P(ExecutorTest, ALibraryCallTakesWhatTheStackAndTheRoutineSlotHoldWhenItIsMade) {
    const std::uint32_t h80 = ValueHandle(80), h81 = ValueHandle(81), h82 = ValueHandle(82);
    const struct {
        const char* name;
        std::function<void(ImageAssembler&)> body;
        LibraryCallRecord expected;
    } cases[] = {
        {"RoutineSlotRewrittenByTheCode",
         [](ImageAssembler& code) {
             // Copying Sub's slot word into Add's slot makes the call written through Add's slot
             // reach Sub instead.
             code.Emit(x86::LoadEax(Slot(static_cast<int>(E::Sub))));
             code.Emit(x86::StoreEax(Slot(static_cast<int>(E::Add))));
             code.Library(E::Add, {Slot(80), Slot(81), Slot(82)});
         },
         {E::Sub, 0, {h80, h81, h82}, testing::UnscriptedAnswer(E::Sub)}},
        {"FewerSlotPushesThanArguments",
         [](ImageAssembler& code) {
             // Add takes three arguments, so the 7 pushed before the two slot pushes becomes its
             // first argument.
             code.Emit(x86::PushSmallConstant(7));
             code.Library(E::Add, {Slot(80), Slot(81)});
         },
         {E::Add, 0, {7, h80, h81}, testing::UnscriptedAnswer(E::Add)}},
        {"MoreSlotPushesThanArguments",
         [](ImageAssembler& code) {
             // Assign takes two, so the push of slot 80 stays on the stack below them, and the
             // PopEax takes it off.
             code.Library(E::Assign, {Slot(80), Slot(81), Slot(82)});
             code.Emit(x86::PopEax());
         },
         {E::Assign, 0, {h81, h82}, testing::UnscriptedAnswer(E::Assign)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ImageAssembler code(testing::kTestSlotCount);
        code.Place(0);
        code.Enter();
        row.body(code);
        code.Leave();
        const TracedRun run = RunImage(code.Finish(0));
        EXPECT_THAT(run.calls, ElementsAre(row.expected));
    }
    // The word left below the arguments is what the last row pops.
    ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Library(E::Assign, {Slot(80), Slot(81), Slot(82)});
    code.Emit(x86::PopEax());
    code.Leave();
    EXPECT_EQ(RunImage(code.Finish(0)).outcome.eax, h80);
}

// Answers as ScriptedDispatch does, but is reached through direct entries:
// stack entries read the words from the stack, slot entries from the slots a
// fused call pushed. Runs with it must see exactly what runs through Call see.
class DirectEntryDispatch : public LibraryDispatch {
public:
    // Hands the base class the table of FromStack and FromSlots entries built in Entries.
    // Whichever way a call arrives, it ends in Call and is recorded by tracing_ against the same
    // line cell the executor writes.
    DirectEntryDispatch(std::vector<std::uint32_t> testAnswers, const std::int32_t& line)
        : LibraryDispatch(Entries()), scripted_(std::move(testAnswers)), tracing_(scripted_, line) {}

    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override {
        return tracing_.Call(entry, arguments);
    }
    // These records are compared directly with those of a run made through Call, so both paths
    // must produce identical records.
    const std::vector<LibraryCallRecord>& Calls() const { return tracing_.Calls(); }
    // Counts only the calls that arrive through FromSlots, the entries the interpreter uses for
    // fused calls.
    int slotEntryCalls = 0;

private:
    // The argument count comes from the routine's library info, so a direct entry reads exactly as
    // many words as Call would receive.
    static std::uint32_t Arity(std::size_t entry) {
        return static_cast<std::uint32_t>(LibraryInfo(static_cast<LibraryEntry>(entry)).arguments.size());
    }
    // Copies Arity(Entry) words, in index order, from the stack top handed over by the executor.
    // It then goes through the virtual Call, so the call is traced.
    template <std::size_t Entry>
    static std::uint32_t FromStack(LibraryDispatch& dispatch, const std::uint8_t* stackTop) {
        const StackArguments arguments(stackTop, Arity(Entry));
        std::vector<std::uint32_t> words;
        for (std::uint32_t index = 0; index < arguments.Count(); ++index) words.push_back(arguments[index]);
        return dispatch.Call(static_cast<LibraryEntry>(Entry), words);
    }
    // run lists the slot index of each argument in turn, and each word is read from the slot
    // table. The static cast relies on this table being installed only by DirectEntryDispatch's
    // own constructor.
    template <std::size_t Entry>
    static std::uint32_t FromSlots(LibraryDispatch& dispatch, const std::uint32_t* slots, const std::int32_t* run) {
        std::vector<std::uint32_t> words;
        for (std::uint32_t index = 0; index < Arity(Entry); ++index) words.push_back(slots[run[index]]);
        ++static_cast<DirectEntryDispatch&>(dispatch).slotEntryCalls;
        return dispatch.Call(static_cast<LibraryEntry>(Entry), words);
    }
    // The pack expansion fills both arrays for every routine from 0 to kLibraryEntryCount - 1 with
    // the instantiation for that routine. The static means the table is built once and then shared
    // by every instance.
    static const DirectEntryTable& Entries() {
        static const DirectEntryTable table = []<std::size_t... Entry>(std::index_sequence<Entry...>) {
            DirectEntryTable entries;
            ((entries.fromStack[Entry] = &FromStack<Entry>, entries.fromSlots[Entry] = &FromSlots<Entry>), ...);
            return entries;
        }(std::make_index_sequence<kLibraryEntryCount>{});
        return table;
    }

    ScriptedDispatch scripted_;
    TracingDispatch tracing_;
};

// The reference run uses RunImage with whatever kindUnderTest holds at the time. Both kinds are
// then run through the direct entries, and each must match the reference in calls, EAX and line.
TEST(ExecutorKindsTest, DirectEntriesSeeWhatCallSees) {
    std::vector<testing::ImageCase> images = AssembledImages();
    // A fused call's arguments stay on the stack below the stack pointer,
    // where a frame read finds them.
    ImageAssembler belowStack(testing::kTestSlotCount);
    belowStack.Place(0);
    belowStack.Enter();
    belowStack.Library(E::Assign, {Slot(80), Slot(81)});
    belowStack.Emit(x86::LoadEax({OperandBase::Ebp, -4}));
    belowStack.Leave();
    images.push_back({"ArgumentsBelowTheStackPointer", belowStack.Finish(0), {}});

    int slotEntryCalls = 0;
    for (const testing::ImageCase& image : images) {
        SCOPED_TRACE(image.name);
        const TracedRun expected = RunImage(image.image, image.testAnswers);
        for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
            SCOPED_TRACE(ExecutorKindName(kind));
            std::int32_t line = 0;
            Executor executor(line, kDefaultStackBytes, kind);
            executor.TranslateEveryProgram(true);
            std::vector<std::uint32_t> slots = testing::SlotWords(image.image.slotCount);
            DirectEntryDispatch direct(image.testAnswers, line);
            const RunOutcome outcome = executor.Run(DecodeImage(image.image), image.image.entry, slots, direct);
            EXPECT_EQ(direct.Calls(), expected.calls);
            EXPECT_EQ(outcome.eax, expected.outcome.eax);
            EXPECT_EQ(line, expected.line);
            // Counted for the interpreter only, because the check below is about the interpreter
            // taking its fused calls through the slot entries.
            if (kind == ExecutorKind::Interpret) slotEntryCalls += direct.slotEntryCalls;
        }
    }
    EXPECT_EQ(RunImage(images.back().image).outcome.eax, ValueHandle(80));
    EXPECT_GT(slotEntryCalls, 0) << "the interpreter's fused calls go through the slot entries";
}

// A dispatch that answers Test with 1 and asks to stop at a given call.
class StoppingDispatch : public LibraryDispatch {
public:
    // Every call answers 1, so a loop whose condition is a Test never ends by itself. Only the
    // stop request made on call stopAt_ ends the run.
    explicit StoppingDispatch(int stopAt) : stopAt_(stopAt) {}
    std::uint32_t Call(LibraryEntry, std::span<const std::uint32_t>) override {
        if (++calls == stopAt_) RequestStop();
        return 1;
    }
    int calls = 0;

private:
    int stopAt_;
};

TEST_P(ExecutorTest, AJumpMayLandBetweenInstructionsThatFollowEachOther) {
    const TestImage image = testing::JumpBetweenPushesImage();
    EXPECT_EQ(RunImage(image, {0}).calls.back().arguments, (std::vector{ValueHandle(83), ValueHandle(82)}));
    EXPECT_EQ(RunImage(image, {1}).calls.back().arguments, (std::vector{ValueHandle(81), ValueHandle(82)}));
}

// Exactly seven calls shows that the run made no further library call after the stop was
// requested.
TEST_P(ExecutorTest, AStopRequestedByTheDispatchEndsAnEndlessLoop) {
    const TestImage image = testing::LoopImage();
    const ModelProgram program = DecodeImage(image);
    std::int32_t line = 0;
    Executor executor(line, kDefaultStackBytes, kindUnderTest);
    executor.TranslateEveryProgram(true);
    std::vector<std::uint32_t> slots = testing::SlotWords(image.slotCount);
    StoppingDispatch dispatch(7);

    const RunOutcome outcome = executor.Run(program, image.entry, slots, dispatch);

    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(dispatch.calls, 7);
}

// Throws from its n-th call, as a halting run message does.
class ThrowingDispatch : public ScriptedDispatch {
public:
    // Calls are counted here, apart from the script, and the throw comes before the script is
    // asked. The throwing call therefore uses up no scripted answer.
    ThrowingDispatch(std::vector<std::uint32_t> answers, int throwAt)
        : ScriptedDispatch(std::move(answers)), throwAt_(throwAt) {}
    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override {
        if (++calls_ == throwAt_) throw ERunError("halted");
        return ScriptedDispatch::Call(entry, arguments);
    }

private:
    int calls_ = 0;
    int throwAt_;
};

// One executor and one decoded program serve three runs in a row. The third run still counts four
// Increments after the second ended by throwing, so the error left no state behind that changes
// later runs.
TEST_P(ExecutorTest, OneDecodedProgramServesManyRunsEvenAfterAnError) {
    const TestImage image = testing::LoopImage();
    const ModelProgram program = DecodeImage(image);
    std::int32_t line = 0;
    Executor executor(line, kDefaultStackBytes, kindUnderTest);
    executor.TranslateEveryProgram(true);

    // Each run gets new slots and a tracer of its own, so the counts never mix calls from
    // different runs.
    const auto incrementsWith = [&](LibraryDispatch& inner) {
        std::vector<std::uint32_t> slots = testing::SlotWords(image.slotCount);
        TracingDispatch tracing(inner, line);
        executor.Run(program, image.entry, slots, tracing);
        return std::count_if(tracing.Calls().begin(), tracing.Calls().end(),
                             [](const LibraryCallRecord& call) { return call.entry == E::Increment; });
    };
    ScriptedDispatch twice({1, 1, 0});
    EXPECT_EQ(incrementsWith(twice), 2);
    ThrowingDispatch halting({1, 1, 1, 1}, 4);
    EXPECT_THROW(incrementsWith(halting), ERunError);
    ScriptedDispatch fourTimes({1, 1, 1, 1, 0});
    EXPECT_EQ(incrementsWith(fourTimes), 4);
}

// The dispatch starts a second Run on the same executor from inside the outer run's first call.
// That inner Run must be refused with logic_error, and a plain run afterwards must still end
// normally.
TEST_P(ExecutorTest, RefusesToRunInsideItsOwnRun) {
    const TestImage image = testing::StraightLineImage();
    const ModelProgram program = DecodeImage(image);
    std::int32_t line = 0;
    Executor executor(line, kDefaultStackBytes, kindUnderTest);
    executor.TranslateEveryProgram(true);
    std::vector<std::uint32_t> outerSlots = testing::SlotWords(image.slotCount);
    std::vector<std::uint32_t> innerSlots = outerSlots;

    class ReenteringDispatch : public LibraryDispatch {
    public:
        explicit ReenteringDispatch(std::function<void()> reenter) : reenter_(std::move(reenter)) {}
        std::uint32_t Call(LibraryEntry, std::span<const std::uint32_t>) override {
            reenter_();
            return 0;
        }

    private:
        std::function<void()> reenter_;
    } dispatch([&] { executor.Run(program, image.entry, innerSlots, dispatch); });

    EXPECT_THROW(executor.Run(program, image.entry, outerSlots, dispatch), std::logic_error);
    ScriptedDispatch plain;
    EXPECT_EQ(executor.Run(program, image.entry, outerSlots, plain).eax, ValueHandle(83));
}

// The two bytes after the conditional jump are not a valid instruction. Decoding them must not
// fail the run; only reaching them may.
TEST_P(ExecutorTest, ABadInstructionOnAPathNotTakenDoesNoHarm) {
    ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.TestJz(Slot(80), 1);
    const std::int32_t badOffset = code.Offset();
    code.Bytes({0x0F, 0x0B});
    code.Place(1);
    code.Emit(x86::LoadEax(Slot(81)));
    code.Leave();
    const TestImage image = code.Finish(0);

    // Answer 0 takes the jump to place 1 and over the bad bytes, so the run ends normally with
    // slot 81's handle in EAX.
    EXPECT_EQ(RunImage(image, {0}).outcome.eax, ValueHandle(81));
    try {
        RunImage(image, {1});
        FAIL() << "the bad instruction was reached";
    } catch (const EModelCodeFault& fault) {
        // Answer 1 falls through into the bad bytes, and the fault must name the offset where they
        // start.
        EXPECT_EQ(fault.CodeOffset(), static_cast<std::uint32_t>(badOffset));
    }
}

struct BadImage {
    TestImage image;
    std::int32_t faultOffset;
};

// Builds a one-function image: `body` writes the code after the function
// entry and answers the offset where the fault is expected.
BadImage Function(const std::function<std::int32_t(ImageAssembler&)>& body, bool banner = true) {
    ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    const std::int32_t offset = body(code);
    return {code.Finish(0, banner), offset};
}

TEST_P(ExecutorTest, FaultsOfTheModelCodeNameTheirOffset) {
    // Takes the offset before emitting, so the expected fault offset is where the faulting
    // instruction begins.
    const auto at = [](ImageAssembler& code, const Instruction& instruction) {
        const std::int32_t offset = code.Offset();
        code.Emit(instruction);
        return offset;
    };
    const struct {
        const char* name;
        BadImage bad;
        const char* message;
    } cases[] = {
        {"UnknownInstruction", Function([](ImageAssembler& code) {
             const std::int32_t offset = code.Offset();
             code.Bytes({0x90, 0x90});
             code.Leave();
             return offset;
         }),
         "Unknown instruction 90 90"},
        {"ClosingBannerReached", Function([](ImageAssembler& code) { return code.Offset(); }),
         "Unknown instruction 01 05"},
        {"TruncatedInstruction", Function([](ImageAssembler& code) {
             const std::int32_t offset = code.Offset();
             code.Bytes({0xFF, 0xB7, 0x50});
             return offset;
         }),
         "Truncated instruction"},
        {"CodeWithoutReturn", Function([](ImageAssembler& code) { return code.Offset(); }, false),
         "runs past its end"},
        {"JzBeyondTheCode", Function([&](ImageAssembler& code) { return at(code, x86::Jz(0, 1000)); }),
         "Jump to offset"},
        {"JmpBeforeTheCode", Function([&](ImageAssembler& code) { return at(code, x86::Jmp(0, -100)); }),
         "Jump to offset -92"},
        {"CallBeyondTheCode",
         Function([&](ImageAssembler& code) { return at(code, x86::CallFunction("f", 0, 5000)); }),
         "Call to offset"},
        {"SlotBeyondTheTable",
         Function([&](ImageAssembler& code) { return at(code, x86::Push(Slot(testing::kTestSlotCount))); }),
         "outside the slot table"},
        {"UnalignedSlot",
         Function([&](ImageAssembler& code) { return at(code, x86::LoadEax({OperandBase::Edi, 322})); }),
         "outside the slot table"},
        {"FrameBeyondTheStack",
         Function([&](ImageAssembler& code) { return at(code, x86::LoadEax({OperandBase::Ebp, 0x100000})); }),
         "Access to address"},
        {"StoreThroughAValueHandle", Function([&](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(80)));
             return at(code, x86::StoreLine(5));
         }),
         "Access to address 1140"},
        {"CallOfAValueHandle", Function([&](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(80)));
             return at(code, x86::CallEax());
         }),
         "Call to address 1140 outside the library"},
        {"CallOfTheLineCell", Function([&](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(static_cast<int>(E::LineNumber))));
             return at(code, x86::CallEax());
         }),
         "outside the library"},
        {"LibraryCallWithoutItsArguments", Function([&](ImageAssembler& code) {
             // Loads Add's routine word and calls it with nothing pushed, so the call finds fewer
             // words on the stack than Add takes.
             code.Emit(x86::LoadLibrary(E::Add, LibraryAddress(E::Add)));
             return at(code, x86::CallEax());
         }),
         "Stack underflow in a library call"},
        {"PopBeyondTheStack", Function([&](ImageAssembler& code) {
             code.Emit(x86::PopEax());
             code.Emit(x86::PopEax());
             // The first two pops take words the entry had already put on the stack; the third
             // finds none.
             return at(code, x86::PopEax());
         }),
         "Stack underflow"},
        {"ReturnToNowhere", Function([&](ImageAssembler& code) {
             code.Emit(x86::Push(Slot(80)));
             // Ret takes the pushed value handle as its return address, which lies outside the
             // code.
             return at(code, x86::Ret());
         }),
         "Return to address 1140 outside the code"},
        {"UnboundedRecursion", Function([&](ImageAssembler& code) { return at(code, x86::CallFunction("f", 0, -8)); }),
         "Stack overflow"},
        {"OverflowInARunOfPushes", Function([&](ImageAssembler& code) {
             // 1023 free words hold 204 frames of five words and three more.
             code.Emit(x86::Push(Slot(80)));
             code.Emit(x86::Push(Slot(81)));
             const std::int32_t offset = at(code, x86::Push(Slot(82)));
             // The relative target is the next instruction's offset, Offset() + 5, plus this
             // displacement, which comes to offset 0. Every call therefore re-enters the function
             // from the start.
             code.Emit(x86::CallFunction("f", 0, -(code.Offset() + 5)));
             return offset;
         }),
         "Stack overflow"},
        {"OverflowInTheArgumentsOfALibraryCall", Function([&](ImageAssembler& code) {
             // Frames of three words (EBP, a pushed word, the return
             // address) fill 1020 of the 1023 free words; the next frame's
             // third argument push finds no room.
             const std::int32_t functionStart = code.Offset() - 3;
             code.Emit(x86::Push(Slot(80)));
             code.Emit(x86::Push(Slot(81)));
             const std::int32_t offset = at(code, x86::Push(Slot(82)));
             code.Emit(x86::LoadLibrary(E::Add, LibraryAddress(E::Add)));
             code.Emit(x86::CallEax());
             code.Emit(x86::PushEax());
             // The displacement makes the call land at functionStart, three bytes before the
             // body's first push, so each frame repeats the same pushes and library call.
             code.Emit(x86::CallFunction("f", 0, functionStart - (code.Offset() + 5)));
             return offset;
         }),
         "Stack overflow"},
        {"StackPointerFromData", Function([&](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(80)));
             // Writes a value handle over the saved EBP. PopEbp and MovEspEbp then carry it into
             // ESP, so the next push finds ESP outside the stack.
             code.Emit(x86::StoreEax(Parameter(-2)));  // the saved EBP
             code.Emit(x86::PopEbp());
             code.Emit(x86::MovEspEbp());
             return at(code, x86::PushEax());
         }),
         "Stack pointer 1140 outside the stack"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            // A 4096-byte stack is 1024 words, the size the overflow rows count their frames
            // against.
            RunImage(row.bad.image, {}, 4096);
            ADD_FAILURE() << "no fault";
        } catch (const EModelCodeFault& fault) {
            const auto offset = static_cast<std::uint32_t>(row.bad.faultOffset);
            EXPECT_EQ(fault.CodeOffset(), offset);
            EXPECT_THAT(fault.what(), HasSubstr(row.message));
            EXPECT_THAT(fault.what(), HasSubstr("at code offset " + Hex4(offset)));
        }
    }
}

TEST_P(ExecutorTest, RefusesEntriesOutsideTheCodeAndImagesShorterThanTheirSlots) {
    TestImage image = testing::StraightLineImage();
    // An entry equal to the byte count is one past the last byte, and running from it must fault.
    image.entry = static_cast<std::int32_t>(image.bytes.size());
    EXPECT_THROW(RunImage(image), EModelCodeFault);

    // Slot words take four bytes each, so 319 bytes cannot hold 80 slots, and Decode refuses the
    // image before any run.
    const std::vector<std::uint8_t> tooShort(4 * 80 - 1);
    EXPECT_THROW(ModelProgram::Decode(tooShort, 80, {}), EModelRunError);
}

// Names each instance after its executor kind, so a failure shows which kind broke.
INSTANTIATE_TEST_SUITE_P(Executors, ExecutorTest, ::testing::Values(ExecutorKind::Interpret, ExecutorKind::Native),
                         [](const ::testing::TestParamInfo<ExecutorKind>& info) {
                             return std::string(ExecutorKindName(info.param));
                         });

}  // namespace
}  // namespace dorirav
