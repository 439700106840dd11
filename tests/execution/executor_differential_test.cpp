// Compiled models run through the interpreter and as machine code must end
// alike: the same EAX, current line, error, data values and slot words, and,
// through a tracing dispatch, the same library calls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "compiler/compile_driver.h"
#include "execution/executor.h"
#include "execution/model_loader.h"
#include "model/value.h"
#include "project/value_text.h"
#include "runtime/run_messages.h"

#include "executor_test_images.h"

namespace dorirav {
namespace {

constexpr std::string_view kLibraryPrefix = "##fn";

struct ModelCase {
    const char* name;
    const char* source;
    // Data symbols and the scalars they start with; the others start at 0.
    std::vector<std::pair<std::string, double>> inputs;
};

// How a run ended.
struct RunEnd {
    std::uint32_t eax = 0;
    std::int32_t line = 0;
    std::string error;
    std::vector<std::string> data;  // name = value text, one per data symbol
    std::vector<std::uint32_t> slots;
    std::vector<LibraryCallRecord> calls;
    std::vector<std::string> messages;  // the run messages the library reported
    friend bool operator==(const RunEnd&, const RunEnd&) = default;
};

void PrintTo(const RunEnd& end, std::ostream* out) {
    *out << "eax " << end.eax << ", line " << end.line << ", error \"" << end.error << "\", " << end.calls.size()
         << " calls";
    for (const std::string& data : end.data) *out << "\n  " << data;
    for (const std::string& message : end.messages) *out << "\n  message " << message;
}

// A compiled model bound as the loader binds it: library slots to the
// library, constants and temporaries to double scalars, data symbols to
// scalars of one precision.
class BoundModel {
public:
    BoundModel(const CompileResult& compiled, ValuePrecType precision, const ModelCase& model)
        : compiled_(compiled) {
        for (const ImageSlot& slot : compiled.imageSlots) {
            if ((slot.flags & 1) != 0) {
                const auto entry = FindLibraryEntry(std::string_view(slot.name).substr(kLibraryPrefix.size()));
                EXPECT_TRUE(entry.has_value()) << slot.name;
                words_.push_back(*entry == LibraryEntry::LineNumber ? kLineCellAddress : LibrarySlotWord(*entry));
                continue;
            }
            const bool constant = slot.name.find("##CONST") != std::string::npos;
            const bool data = !constant && slot.name.find("##TEMP") == std::string::npos &&
                              slot.name.find("##LOCAL") == std::string::npos;
            auto& value = owned_.emplace_back(
                std::make_unique<TOMEValue>(1, data ? precision : VP_DOUBLE, VF_SCALAR, 1));
            double initial = constant ? slot.num : 0;
            for (const auto& [name, start] : model.inputs)
                if (data && name == slot.name) initial = start;
            value->StoreElementAt(0, initial);
            if (data) data_.emplace_back(slot.name, value.get());
            words_.push_back(kFirstValueHandle + static_cast<std::uint32_t>(table_.size()));
            table_.push_back(value.get());
        }
    }

    ModelProgram Program() const {
        const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(compiled_.image.data()),
                                                  compiled_.image.size());
        ModelProgram program = ModelProgram::Decode(image, words_.size(), std::span(&compiled_.mainEntry, 1));
        program.BindLibrary(words_);
        return program;
    }

    RunEnd Run(ExecutorKind kind, bool traced) {
        const ModelProgram program = Program();
        RunEnd end;
        end.slots = words_;
        Executor executor(end.line, kDefaultStackBytes, kind);
        executor.TranslateEveryProgram(true);
        ValueTableDispatch dispatch;
        dispatch.Bind(table_);
        TracingDispatch tracing(dispatch, end.line);
        TheRunState().ClearMessages();
        try {
            end.eax = executor.Run(program, compiled_.mainEntry, end.slots, traced ? static_cast<LibraryDispatch&>(tracing)
                                                                                    : dispatch).eax;
        } catch (const std::exception& error) {
            end.error = std::string(typeid(error).name()) + ": " + error.what();
        }
        for (const auto& [name, value] : data_) end.data.push_back(name + " = " + ValueToText(value));
        end.calls = tracing.Calls();
        for (const RunMessage& message : TheRunState().Messages()) end.messages.push_back(message.type + ": " + message.text);
        TheRunState().ClearMessages();
        return end;
    }

private:
    const CompileResult& compiled_;
    std::vector<std::uint32_t> words_;
    std::vector<std::unique_ptr<TOMEValue>> owned_;
    std::vector<TOMEValue*> table_;
    std::vector<std::pair<std::string, TOMEValue*>> data_;
};

// Capitalised names are data symbols, at the precision under test; the
// others are locals, always double.
const ModelCase kModels[] = {
    {"ScalarLoop", "function Main() {\nwhile (i < 200) {\n S = S + i * 2;\n i = i + 1;\n}\nreturn S;\n}", {}},
    {"ForLoopWithSteps", "function Main() {\nfor (i = 0; i < 40; i++) { S = S + i / 4; D--; }\nreturn S;\n}",
     {{"D", 100}}},
    {"NestedIfs",
     "function Main() {\nif (A < B) {\n if (C >= A) X = 1; else X = 2;\n} else {\n if (A == B) X = 3; else X = -3;\n}\n"
     "return X;\n}",
     {{"A", 1}, {"B", 2}, {"C", 2}}},
    {"NestedIfsOtherWay", "function Main() {\nif (A > B) { if (C <= A) X = 1; else X = 2; } else X = 5 - A;\nreturn X;\n}",
     {{"A", 7}, {"B", 2}, {"C", 9}}},
    {"Switch",
     "function Main() {\nfor (k = 0; k < 4; k++) {\nswitch (k) {\ncase 1: Y = Y + 2;\ncase 2: Y = Y * 3;\n"
     "default: Y = Y - 1;\n}\n}\nreturn Y;\n}",
     {{"Y", 5}}},
    {"ValueAndReferenceParameters",
     "function f(p, &q) {\nq = q + p;\nreturn p * 2;\n}\n"
     "function Main() {\nX = f(Y, X);\nZ = f(X + 1, Y);\nreturn X;\n}",
     {{"X", 3}, {"Y", 4}}},
    {"CallChainAndLogic",
     "function sq(n) {\nreturn n * n;\n}\nfunction f(n) {\nif (n <= 1) return 1;\nreturn sq(n) + sq(n - 1);\n}\n"
     "function Main() {\nR = f(N);\nB = (R > 10) && !(N == 3) || (R != 6);\nreturn R;\n}",
     {{"N", 5}}},
    {"Matrices",
     "function Main() {\nCreateMatrix(M, 3, 3, DOUBLE, ERASE);\nCreateMatrix(V, 1, 4, INTEGER, ERASE);\n"
     "for (i = 1; i <= 3; i++) { for (j = 1; j <= 3; j++) { M[i, j] = i * j + X; } }\n"
     "for (i = 1; i <= 4; i++) { V[1, i] = i * 2 + M[2, 3]; }\n"
     "Y = V[1, 3] + M[3, 3];\nN = M + M;\nreturn Y;\n}",
     {{"X", 1.5}}},
    {"Maths", "function Main() {\nY = sqrt(X) + power(X, 3) - Abs(0 - X);\nreturn Y;\n}", {{"X", 7}}},
    {"NaNsAndInfinities",
     "function Main() {\nI = X * X;\nJ = I - I;\nK = I * 0;\nif (J == J) L = 1;\nreturn I;\n}", {{"X", 1e200}}},
    {"Overflow", "function Main() {\nY = X;\nfor (i = 0; i < 40; i++) { Y = Y * Y; }\nreturn Y;\n}", {{"X", 10}}},
    {"DivisionByZero", "function Main() {\nY = X / Z;\nreturn Y;\n}", {{"X", 1}}},
    {"IndexOutOfRange", "function Main() {\nCreateMatrix(V, 1, 3, DOUBLE, ERASE);\nY = V[1, X];\nreturn Y;\n}",
     {{"X", 9}}},
    {"NarrowResults", "function Main() {\nY = X * 100;\nZ = Y - 70000;\nW = Z / 3;\nQ = W + 0.5;\nreturn Y;\n}",
     {{"X", 300}}},
    // Loops, where machine code does the common calls in place, meeting
    // what only the library may handle, part way through.
    {"FaultsWithinALoop",
     "function Main() {\nfor (i = 0; i < 5; i++) { Y = Y + X / (3 - i); K = K + (Y > 1); }\nreturn Y;\n}", {{"X", 6}}},
    {"InfinitiesWithinALoop",
     "function Main() {\nfor (i = 0; i < 4; i++) { I = I * X; J = I - I; if (J != J) L = L + 1; }\nreturn L;\n}",
     {{"X", 1e120}, {"I", 1}}},
    {"ReferenceParameterWithinALoop",
     "function g(&q, p) {\nfor (k = 0; k < 3; k++) { q = q + p; p = p * 2; }\nreturn q;\n}\n"
     "function Main() {\nfor (n = 0; n < 2; n++) { X = g(X, X); Y = g(Y, X) - 1; }\nreturn X;\n}",
     {{"X", 1}, {"Y", 2}}},
    {"MoreTestsThanBetweenStopChecks",
     "function Main() {\nwhile (i < 12000) { i = i + 1; if (i > 11990) S = S + 1; }\nreturn S;\n}", {}},
    {"PrecisionsChangingWithinALoop",
     "function Main() {\nfor (i = 0; i < 300; i++) { B = B + 1; C = (B > 100) + (B < 50); D = D + C * 2; }\n"
     "return B;\n}",
     {{"B", 10}}},
    // Straight code long enough for machine code to run it as one stretch
    // that trusts its cells, and the same meeting what only the library may
    // handle, or a value that is not a plain scalar.
    {"LongStraightStretch",
     "function Main() {\nA = X + 1;\nB = A * 2;\nC = B - X;\nD = (A > B) + (C < X);\nE = D * A + B / 4;\n"
     "if (E > 10) F = E - 10; else F = 10 - E;\nG = F * F + A - B;\nH = (G >= 0) * G;\nI = H / 3 + E;\n"
     "J = I - A * B;\nreturn J;\n}",
     {{"X", 3}}},
    {"StraightStretchMeetingFaults",
     "function Main() {\nA = X + 1;\nB = A * 2;\nC = B - X;\nD = C / Z;\nE = D + 1;\nF = X * X;\nF = F * F;\n"
     "G = F * F;\nH = G + A;\nI = H - B;\nJ = I * 2;\nreturn J;\n}",
     {{"X", 1e100}}},
    {"StraightStretchBesideAMatrix",
     "function Main() {\nCreateMatrix(M, 1, 2, DOUBLE, ERASE);\nA = X + 1;\nB = A * 2;\nN = M + A;\nC = B - X;\n"
     "D = C * A;\nE = D + B;\nF = E - A;\nG = F * 2;\nH = G + C;\nreturn H;\n}",
     {{"X", 2}}},
};

void PrintTo(const ModelCase& model, std::ostream* out) { *out << model.name; }

class ExecutorDifferentialTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ExecutorDifferentialTest, InterpreterAndMachineCodeEndAlike) {
    const ModelCase& model = GetParam();
    for (const bool optimise : {false, true}) {
        CompileOptions options;
        options.optimise = optimise;
        const CompileResult compiled = CompileFormula(SplitFormulaLines(model.source), options);
        ASSERT_TRUE(compiled.converted && compiled.messages.empty())
            << (compiled.messages.empty() ? std::string() : compiled.messages.front().text) << "\n" << model.source;
        for (const ValuePrecType precision : {VP_BYTE, VP_INTEGER, VP_SINGLE, VP_DOUBLE}) {
            for (const bool traced : {false, true}) {
                SCOPED_TRACE(std::string(optimise ? "optimised" : "plain") + ", precision " +
                             std::to_string(precision) + (traced ? ", traced" : ""));
                const RunEnd interpreted = BoundModel(compiled, precision, model).Run(ExecutorKind::Interpret, traced);
                const RunEnd native = BoundModel(compiled, precision, model).Run(ExecutorKind::Native, traced);
                EXPECT_EQ(native, interpreted);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ExecutorDifferentialTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// The range faults must be met at all (as errors or as run messages, by the
// levels in force), or the table would not test them.
TEST(ExecutorDifferentialFaults, RangeFaultModelsRaiseTheirErrors) {
    for (const ModelCase& model : kModels) {
        const std::string name = model.name;
        if (name != "Overflow" && name != "DivisionByZero" && name != "IndexOutOfRange" && name != "NaNsAndInfinities")
            continue;
        SCOPED_TRACE(name);
        const CompileResult compiled = CompileFormula(SplitFormulaLines(model.source));
        const RunEnd end = BoundModel(compiled, VP_DOUBLE, model).Run(ExecutorKind::Native, false);
        EXPECT_TRUE(!end.error.empty() || !end.messages.empty()) << ::testing::PrintToString(end);
        EXPECT_GT(end.line, 0);
    }
}

// Native runs translate only programs that loop; the others run through
// the interpreter, so that finding loops decides which way a model runs.
TEST(ExecutorDifferentialLoops, ProgramsLoopWhenAJumpGoesBack) {
    const std::pair<const char*, bool> expected[] = {
        {"ScalarLoop", true}, {"Switch", true},  {"MoreTestsThanBetweenStopChecks", true},
        {"NestedIfs", false}, {"Maths", false}, {"CallChainAndLogic", false}, {"ValueAndReferenceParameters", false},
    };
    for (const auto& [name, loops] : expected) {
        const ModelCase* model = nullptr;
        for (const ModelCase& candidate : kModels)
            if (std::string_view(candidate.name) == name) model = &candidate;
        ASSERT_NE(model, nullptr) << name;
        for (const bool optimise : {false, true}) {
            CompileOptions options;
            options.optimise = optimise;
            const CompileResult compiled = CompileFormula(SplitFormulaLines(model->source), options);
            const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(compiled.image.data()),
                                                      compiled.image.size());
            const ModelProgram program =
                ModelProgram::Decode(image, compiled.imageSlots.size(), std::span(&compiled.mainEntry, 1));
            EXPECT_EQ(program.HasLoops(), loops) << name << (optimise ? ", optimised" : "");
        }
    }
}

// Code that gives a slot another value while a loop does its calls in
// place: by a store to the slot, or by a store through EBP pointed into the
// slot table. Each turn adds the slot's value to v82; the slot names v81
// first, then what slot 84 names.
testing::TestImage RenamingLoopImage(bool throughFrame) {
    testing::ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Place(1);
    code.SetLine(2);
    code.Library(LibraryEntry::Add, {testing::Slot(81), testing::Slot(82), testing::Slot(83)});
    code.Library(LibraryEntry::Add, {testing::Slot(87), testing::Slot(83), testing::Slot(87)});
    if (throughFrame) {
        code.Emit(x86::FunctionEntry("f"));  // push ebp
        code.Emit(x86::LoadEax(testing::Slot(89)));
        code.Emit(x86::PushEax());
        code.Emit(x86::PopEbp());
        code.Emit(x86::LoadEax(testing::Slot(84)));
        code.Emit(x86::StoreEax(testing::Parameter(0)));
        code.Emit(x86::PopEbp());
    } else {
        code.Emit(x86::LoadEax(testing::Slot(84)));
        code.Emit(x86::StoreEax(testing::Slot(81)));
    }
    code.Library(LibraryEntry::Sub, {testing::Slot(85), testing::Slot(86), testing::Slot(85)});
    code.Library(LibraryEntry::GT, {testing::Slot(85), testing::Slot(88), testing::Slot(88)});
    code.TestJz(testing::Slot(88), 2);
    code.Jmp(1);
    code.Place(2);
    code.Leave();
    return code.Finish(0);
}

TEST(ExecutorDifferentialLoops, ProgramsRepayTranslationWhenTheyLoopOrNameValuesAgain) {
    const ModelCase cases[] = {
        {"ValuesNamedOnce", "function Main() {\nY = X * 0.5 + 1;\nif (Y > 100) Y = 100;\nreturn 0;\n}", {}},
        {"ValuesNamedAgain", "function Main() {\nY = X + X;\nY = Y + X;\nY = Y * X;\nY = Y - X;\nreturn 0;\n}", {}},
        {"Loop", "function Main() {\nfor (i = 0; i < 3; i++) Y = X;\nreturn 0;\n}", {}},
    };
    const bool repays[] = {false, true, true};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        for (const bool optimise : {false, true}) {
            CompileOptions options;
            options.optimise = optimise;
            const CompileResult compiled = CompileFormula(SplitFormulaLines(cases[index].source), options);
            const BoundModel bound(compiled, VP_DOUBLE, cases[index]);
            EXPECT_EQ(bound.Program().RepaysTranslation(), repays[index])
                << cases[index].name << (optimise ? ", optimised" : "");
        }
    }
}

// What a run of a test image left: the slot words, the line, and the text
// of each value followed by ", ".
struct ImageEnd {
    std::vector<std::uint32_t> words;
    std::int32_t line = 0;
    std::string values;
};

// Runs `image` through `kind`, translating every program, with double
// scalars of `starts` named by slots 81 on; `nameMore` may set more slots.
ImageEnd RunImage(const testing::TestImage& image, ExecutorKind kind, std::span<const double> starts,
                  const std::function<void(std::vector<std::uint32_t>&)>& nameMore = {}) {
    std::vector<std::unique_ptr<TOMEValue>> values;
    std::vector<TOMEValue*> table;
    for (const double start : starts) {
        values.push_back(std::make_unique<TOMEValue>(1, VP_DOUBLE, VF_SCALAR, 1));
        values.back()->StoreElementAt(0, start);
        table.push_back(values.back().get());
    }
    ImageEnd end;
    end.words = testing::SlotWords(testing::kTestSlotCount);
    for (std::size_t index = 0; index < starts.size(); ++index)
        end.words[81 + index] = kFirstValueHandle + static_cast<std::uint32_t>(index);
    if (nameMore) nameMore(end.words);
    ModelProgram program = ModelProgram::Decode(std::span<const std::uint8_t>(image.bytes), image.slotCount,
                                                std::span(&image.entry, 1));
    program.BindLibrary(end.words);
    Executor executor(end.line, kDefaultStackBytes, kind);
    executor.TranslateEveryProgram(true);
    ValueTableDispatch dispatch;
    dispatch.Bind(table);
    executor.Run(program, image.entry, end.words, dispatch);
    for (const auto& value : values) end.values += ValueToText(value.get()) + ", ";
    return end;
}

TEST(ExecutorDifferentialImages, SlotsNamingOtherValuesWithinALoop) {
    for (const bool throughFrame : {false, true}) {
        SCOPED_TRACE(throughFrame ? "through the frame" : "to the slot");
        const testing::TestImage image = RenamingLoopImage(throughFrame);
        std::vector<std::string> ends;
        for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
            // v81, v82, v83, W (named by slot 84), counter, 1, sum, and the
            // comparison's result, which it also compares with: three turns.
            const double starts[] = {1, 2, 0, 100, 4, 1, 0, 0};
            const ImageEnd end = RunImage(image, kind, starts, [](std::vector<std::uint32_t>& words) {
                words[89] = kSlotTableAddress + 4 * 81 - 8;  // EBP for which [EBP + 8] is slot 81
            });
            ends.push_back("slot 81 " + std::to_string(end.words[81]) + ", " + end.values);
        }
        EXPECT_EQ(ends[1], ends[0]);
        // 1 + 2, then two turns of 100 + 2.
        EXPECT_NE(ends[0].find(" 207.00000,"), std::string::npos) << ends[0];
    }
}

// A loop of calls done in place that leaves right after a line record,
// whose load of the line slot is the last EAX; the exit keeps EAX in slot
// 85 and the three words below ESP, which the comparison and the test
// pushed, in slots 86 to 88. The test's jump goes on to the next
// instruction either way, so that the plain jz after the line record sees
// the zero flag of the test.
TEST(ExecutorDifferentialImages, ALoopLeftAfterALineRecordLeavesItsEaxAndItsPushes) {
    testing::ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Place(1);
    code.SetLine(2);
    code.Library(LibraryEntry::GT, {testing::Slot(81), testing::Slot(83), testing::Slot(84)});
    code.TestJz(testing::Slot(84), 3);
    code.Place(3);
    code.SetLine(4);
    code.Jz(2);
    // Pushes other words than those the exit finds.
    code.Library(LibraryEntry::Sub, {testing::Slot(81), testing::Slot(82), testing::Slot(81)});
    code.Jmp(1);
    code.Place(2);
    code.Emit(x86::StoreEax(testing::Slot(85)));
    for (int word = 1; word <= 3; ++word) {
        code.Emit(x86::LoadEax(Operand{OperandBase::Ebp, -4 * word}));
        code.Emit(x86::StoreEax(testing::Slot(85 + word)));
    }
    code.Leave();
    const testing::TestImage image = code.Finish(0);

    std::vector<std::string> ends;
    for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
        // A counter, 1, 0 and the comparison's result: three turns.
        const double starts[] = {3, 1, 0, 0};
        const ImageEnd end = RunImage(image, kind, starts);
        ends.push_back("eax " + std::to_string(end.words[85]) + ", line " + std::to_string(end.line) + ", pushed " +
                       std::to_string(end.words[86]) + " " + std::to_string(end.words[87]) + " " +
                       std::to_string(end.words[88]) + ", " + end.values);
    }
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_NE(ends[0].find("eax " + std::to_string(kLineCellAddress) + ","), std::string::npos) << ends[0];
}

// A loop whose temporary (slot 83) holds a comparison's byte and then a
// sum's double, while slot 87 names the same value and is read as a double
// operand: a loop version that trusted slot 87's cell to stay a double
// would read the byte's storage as one.
TEST(ExecutorDifferentialImages, ACellNamingAValueOfChangingPrecisionKeepsItsChecks) {
    testing::ImageAssembler code(testing::kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Place(1);
    code.Library(LibraryEntry::LT, {testing::Slot(81), testing::Slot(82), testing::Slot(83)});
    code.TestJz(testing::Slot(83), 2);
    code.Library(LibraryEntry::Add, {testing::Slot(87), testing::Slot(85), testing::Slot(86)});
    code.Library(LibraryEntry::Add, {testing::Slot(81), testing::Slot(84), testing::Slot(83)});
    code.Library(LibraryEntry::Assign, {testing::Slot(83), testing::Slot(81)});
    code.Jmp(1);
    code.Place(2);
    code.Leave();
    const testing::TestImage image = code.Finish(0);

    std::vector<std::string> ends;
    for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
        // A counter, its limit, the temporary, 1, 0 and the copy of slot 87.
        const double starts[] = {0, 5, 0, 1, 0, 0};
        ends.push_back(RunImage(image, kind, starts, [](std::vector<std::uint32_t>& words) {
                           words[87] = words[83];
                       }).values);
    }
    EXPECT_EQ(ends[1], ends[0]);
    // The copy is the comparison's 1, and the counter ran to its limit.
    EXPECT_EQ(ends[0].find("DOUBLE SCALAR 0 1 1 5.00000, "), 0u) << ends[0];
    EXPECT_NE(ends[0].find("DOUBLE SCALAR 0 1 1 1.00000, DOUBLE SCALAR 0 1 1 0.00000, DOUBLE SCALAR 0 1 1 1.00000, "),
              std::string::npos)
        << ends[0];
}

}  // namespace
}  // namespace dorirav
