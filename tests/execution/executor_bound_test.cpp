// Programs bound to their library slots call the common entries straight on
// the values; whatever the code does to its slots, a bound run must end
// exactly as the same run through the dispatch does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "execution/executor.h"
#include "execution/model_loader.h"
#include "executor_test_images.h"
#include "model/value.h"

namespace dorirav {
namespace {

using testing::ImageAssembler;
using testing::Slot;
using testing::TestImage;
using ::testing::HasSubstr;
using E = LibraryEntry;

// Value slots follow the library slots, and the images address the first of them as Slot(80).
constexpr std::size_t kFirstValueSlot = kLibraryEntryCount;

// Scalar values for the value slots of the test images, with the slot
// words a loader gives them: library words, then handles of the values.
class ValueSlots {
public:
    // Each value slot gets its own scalar double, taken in order from `initial`, or 0 once
    // `initial` runs out. Its slot word is kFirstValueHandle plus its index, so slot 80 holds
    // kFirstValueHandle and slot 81 holds kFirstValueHandle + 1, matching the position of the
    // value in table_.
    explicit ValueSlots(const std::vector<double>& initial) {
        words_ = testing::SlotWords(testing::kTestSlotCount);
        for (std::size_t slot = kFirstValueSlot; slot < testing::kTestSlotCount; ++slot) {
            const std::size_t index = slot - kFirstValueSlot;
            auto& value = owned_.emplace_back(std::make_unique<TOMEValue>(1, VP_DOUBLE, VF_SCALAR, 1));
            value->SetScalar(index < initial.size() ? initial[index] : 0);
            table_.push_back(value.get());
            words_[slot] = kFirstValueHandle + static_cast<std::uint32_t>(index);
        }
    }

    const std::vector<std::uint32_t>& Words() const { return words_; }
    const std::vector<TOMEValue*>& Table() const { return table_; }
    std::vector<double> Scalars() const {
        std::vector<double> scalars;
        for (const TOMEValue* value : table_) scalars.push_back(value->GetScalar());
        return scalars;
    }

private:
    // owned_ keeps the values alive as long as this object exists; table_ hands the dispatch plain
    // pointers in the same order as the handles.
    std::vector<std::unique_ptr<TOMEValue>> owned_;
    std::vector<TOMEValue*> table_;
    std::vector<std::uint32_t> words_;
};

// How a run ended: its EAX, slot words and values, or the error it raised.
struct RunEnd {
    std::uint32_t eax = 0;
    std::vector<std::uint32_t> slots;
    std::vector<double> values;
    std::string error;
    // The defaulted comparison covers every field, so a bound run and a dispatched run must agree
    // on EAX, on every slot word, on every value and on the error text.
    friend bool operator==(const RunEnd&, const RunEnd&) = default;
};

// gtest uses this to print a RunEnd when a comparison fails. Only the value slot words are
// printed, in hex, and not the library words before them.
void PrintTo(const RunEnd& end, std::ostream* out) {
    *out << "eax " << end.eax << ", values";
    for (const double value : end.values) *out << ' ' << value;
    *out << ", value slot words" << std::hex;
    for (std::size_t slot = kFirstValueSlot; slot < end.slots.size(); ++slot) *out << ' ' << end.slots[slot];
    *out << std::dec;
    if (!end.error.empty()) *out << ", error \"" << end.error << '"';
}

// Every test runs with both executors; the fixture sets the one under test.
ExecutorKind kindUnderTest = ExecutorKind::Interpret;

class BoundProgramTest : public ::testing::TestWithParam<ExecutorKind> {
protected:
    void SetUp() override { kindUnderTest = GetParam(); }
};

RunEnd RunOnValues(const TestImage& image, bool bound, const std::vector<double>& initial) {
    // Decodes the image with its single entry point and binds it only when asked. Binding reads
    // the library words from the same initial slot words that the run starts with.
    ModelProgram program = ModelProgram::Decode(image.bytes, image.slotCount, std::span(&image.entry, 1));
    const ValueSlots values(initial);
    if (bound) program.BindLibrary(values.Words());
    std::int32_t line = 0;
    Executor executor(line, kDefaultStackBytes, kindUnderTest);
    ValueTableDispatch dispatch;
    dispatch.Bind(values.Table());
    RunEnd end;
    // The run works on end.slots, so every store the code makes into a slot ends up in the
    // compared result.
    end.slots = values.Words();
    try {
        end.eax = executor.Run(program, image.entry, end.slots, dispatch).eax;
    } catch (const EModelRunError& error) {
        end.error = error.what();
    }
    // Values are read after the catch, so whatever a failing run changed before its error is
    // compared as well.
    end.values = values.Scalars();
    return end;
}

// True when binding the image's program to the library gives it an op of `code`.
bool BindingMakes(const TestImage& image, OpCode code) {
    ModelProgram program = ModelProgram::Decode(image.bytes, image.slotCount, std::span(&image.entry, 1));
    // Binds against the default slot words of an empty ValueSlots, then looks for an op with the
    // wanted code among the decoded ops.
    program.BindLibrary(ValueSlots({}).Words());
    return std::ranges::any_of(program.Ops(), [code](const Op& op) { return op.code == code; });
}

// The entry called on the first value slots, then the pushed words, read
// back from below the stack pointer, stored into the last slots.
TestImage CallImage(LibraryEntry entry) {
    ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    // Entries taking 1 or 2 arguments get the first value slots; every other count gets three.
    switch (LibraryInfo(entry).arguments.size()) {
        case 1: code.Library(entry, {Slot(80)}); break;
        case 2: code.Library(entry, {Slot(80), Slot(81)}); break;
        default: code.Library(entry, {Slot(80), Slot(81), Slot(82)}); break;
    }
    // Copies the three words below the frame pointer (ebp-4, ebp-8, ebp-12) into slots 88, 87 and
    // 86, so whatever the call left pushed there is compared too.
    for (int word = 1; word <= 3; ++word) {
        code.Emit(x86::LoadEax({OperandBase::Ebp, -4 * word}));
        code.Emit(x86::StoreEax(Slot(89 - word)));
    }
    code.Leave();
    return code.Finish(0);
}

TEST_P(BoundProgramTest, EachBoundEntryEndsAsTheCallThroughTheDispatch) {
    const struct {
        LibraryEntry entry;
        OpCode boundOp;
    } entries[] = {
        {E::Assign, OpCode::CallAssign}, {E::Add, OpCode::CallAdd},   {E::Sub, OpCode::CallSub},
        {E::Mult, OpCode::CallMult},     {E::Div, OpCode::CallDiv},   {E::LT, OpCode::CallLT},
        {E::GT, OpCode::CallGT},         {E::GE, OpCode::CallGE},     {E::LE, OpCode::CallLE},
        {E::NE, OpCode::CallNE},         {E::EQ, OpCode::CallEQ},     {E::And, OpCode::CallAnd},
        {E::Or, OpCode::CallOr},         {E::Not, OpCode::CallNot},   {E::Test, OpCode::CallTest},
        {E::Increment, OpCode::CallIncrement}, {E::Decrement, OpCode::CallDecrement},
    };
    for (const auto& row : entries) {
        SCOPED_TRACE(LibraryInfo(row.entry).name);
        const TestImage image = CallImage(row.entry);
        // Binding must first turn the plain library call into its bound op, or the runs that
        // follow would not test the bound path at all.
        EXPECT_TRUE(BindingMakes(image, row.boundOp));

        // Two sets of inputs, the second with a zero first operand. The dispatched run must end
        // without error, and the bound run must end exactly like it.
        for (const std::vector<double>& initial : {std::vector<double>{6, 4, 9}, std::vector<double>{0, 3, 1}}) {
            const RunEnd expected = RunOnValues(image, false, initial);
            EXPECT_EQ(RunOnValues(image, true, initial), expected);
            EXPECT_EQ(expected.error, "");
        }
    }
}

TEST_P(BoundProgramTest, ABoundConditionJumpsAsTheCallThroughTheDispatchDoes) {
    // if (Test(v80)) v81++; v82--
    ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    // When the test of v80 is false the code jumps to label 1, skipping the increment. So v81
    // stays 5 for condition 0 and becomes 6 for condition 1, while v82 is decremented either way.
    code.TestJz(Slot(80), 1);
    code.Library(E::Increment, {Slot(81)});
    code.Place(1);
    code.Library(E::Decrement, {Slot(82)});
    code.Leave();
    const TestImage image = code.Finish(0);
    EXPECT_TRUE(BindingMakes(image, OpCode::CallTestJz));
    for (const double condition : {0.0, 1.0}) {
        SCOPED_TRACE(condition);
        const RunEnd expected = RunOnValues(image, false, {condition, 5, 5});
        EXPECT_EQ(RunOnValues(image, true, {condition, 5, 5}), expected);
        EXPECT_EQ(expected.values[1], condition != 0 ? 6 : 5);
    }
}

// Each case overwrites a slot before Add(v80, v81, v82), and the bound run must follow what was
// stored just as the dispatch does, error text included. Putting Sub's word in Add's routine slot
// gives 6 - 4 = 2. A value handle in the routine slot, or a library word in an argument slot, ends
// the run with an error.
TEST_P(BoundProgramTest, ABoundCallFollowsWhatTheCodeStoredIntoItsSlots) {
    const struct {
        const char* name;
        std::function<void(ImageAssembler&)> before;  // runs before Add(v80, v81, v82)
        std::optional<double> sum;                     // v82 after the run, when it succeeds
        const char* error;
    } cases[] = {
        {"RoutineSlotHoldsAnotherEntry",
         [](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(static_cast<int>(E::Sub))));
             code.Emit(x86::StoreEax(Slot(static_cast<int>(E::Add))));
         },
         2, ""},
        {"RoutineSlotHoldsAValueHandle",
         [](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(80)));
             code.Emit(x86::StoreEax(Slot(static_cast<int>(E::Add))));
         },
         std::nullopt, "Call to address 10000000 outside the library at code offset"},
        {"ArgumentSlotHoldsALibraryWord",
         [](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(static_cast<int>(E::Add))));
             code.Emit(x86::StoreEax(Slot(81)));
         },
         std::nullopt, "Invalid value reference"},
        {"ArgumentSlotHoldsAHandleOutsideTheTable",
         [](ImageAssembler& code) {
             code.Emit(x86::LoadEax(Slot(static_cast<int>(E::LineNumber))));
             code.Emit(x86::StoreEax(Slot(82)));
         },
         std::nullopt, "Invalid value reference"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ImageAssembler code(testing::kTestSlotCount);
        code.Place(0);
        code.Enter();
        row.before(code);
        code.Library(E::Add, {Slot(80), Slot(81), Slot(82)});
        code.Leave();
        const TestImage image = code.Finish(0);

        const RunEnd bound = RunOnValues(image, true, {6, 4, 0});
        EXPECT_EQ(bound, RunOnValues(image, false, {6, 4, 0}));
        // The empty text of the first case matches any error, so that case's success is checked
        // through the sum instead.
        EXPECT_THAT(bound.error, HasSubstr(row.error));
        if (row.sum) {
            EXPECT_EQ(bound.values[2], *row.sum);
        }
    }
}

// Every assembled image runs both bound and unbound, with a scripted dispatch answering its tests
// and a tracing wrapper recording each call. The recorded calls and the final EAX must be the
// same.
TEST_P(BoundProgramTest, ADispatchWithoutValuesSeesEveryCallOfABoundProgram) {
    for (const testing::ImageCase& image : testing::AssembledImages()) {
        SCOPED_TRACE(image.name);
        const auto calls = [&](bool bound) {
            ModelProgram program =
                ModelProgram::Decode(image.image.bytes, image.image.slotCount, std::span(&image.image.entry, 1));
            std::vector<std::uint32_t> slots = testing::SlotWords(image.image.slotCount);
            if (bound) program.BindLibrary(slots);
            std::int32_t line = 0;
            Executor executor(line, kDefaultStackBytes, kindUnderTest);
            testing::ScriptedDispatch scripted(image.testAnswers);
            TracingDispatch tracing(scripted, line);
            const std::uint32_t eax = executor.Run(program, image.image.entry, slots, tracing).eax;
            return std::pair(tracing.Calls(), eax);
        };
        EXPECT_EQ(calls(true), calls(false));
    }
}

// Runs every test once with the interpreter and once with the native executor, naming each
// instance after its executor kind.
INSTANTIATE_TEST_SUITE_P(Executors, BoundProgramTest,
                         ::testing::Values(ExecutorKind::Interpret, ExecutorKind::Native),
                         [](const ::testing::TestParamInfo<ExecutorKind>& info) {
                             return std::string(ExecutorKindName(info.param));
                         });

}  // namespace
}  // namespace dorirav
