// Runs model images both on the processor (through a 32-bit helper program)
// and in the executor, and compares the library calls they make and the
// final EAX.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "execution/executor.h"
#include "executor_test_compile.h"
#include "executor_test_images.h"

namespace dorirav {
namespace {

using testing::ImageAssembler;
using testing::ImageCase;
using testing::TestImage;

// Builds the text the helper program reads. It holds the entry offset; one number per library
// routine, which is the routine's argument count or -1 for a data entry; the answer count followed
// by the answers; the slot and byte counts; every image byte in decimal; and the starting slot
// words.
std::string Script(const TestImage& image, const std::vector<std::uint32_t>& testAnswers) {
    std::ostringstream script;
    script << "entry " << image.entry << "\narguments";
    for (const LibraryEntryInfo& info : LibraryTable()) {
        script << ' ' << (info.isData ? -1 : static_cast<int>(info.arguments.size()));
    }
    script << "\nanswers " << testAnswers.size();
    for (const std::uint32_t answer : testAnswers) script << ' ' << answer;
    script << "\nimage " << image.slotCount << ' ' << image.bytes.size() << '\n';
    for (const std::uint8_t byte : image.bytes) script << int(byte) << ' ';
    script << "\nvalues";
    const std::vector<std::uint32_t> words = testing::SlotWords(image.slotCount);
    // Only slots from kLibraryEntryCount on are written; the library slots below them are left out
    // of the script.
    for (std::size_t slot = kLibraryEntryCount; slot < words.size(); ++slot) script << ' ' << words[slot];
    script << '\n';
    return script.str();
}

// The runner's output lines; nullopt when it could not be run or failed.
std::optional<std::vector<std::string>> RunNatively(const TestImage& image,
                                                    const std::vector<std::uint32_t>& testAnswers) {
    // Per process: the tests of this file may run side by side.
    const std::filesystem::path scriptPath =
        std::filesystem::path(::testing::TempDir()) / ("executor_native_" + std::to_string(getpid()) + ".txt");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the helper opens it.
    std::ofstream(scriptPath) << Script(image, testAnswers);
    // Both paths go to the shell in single quotes, so a path containing spaces stays one argument.
    const std::string command = std::string("'") + DORIRAV_EXECUTOR_NATIVE_RUNNER + "' '" + scriptPath.string() + "'";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return std::nullopt;
    std::vector<std::string> lines;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
        std::string line = buffer;
        // The newline that fgets keeps is dropped so these lines compare equal to those
        // RunInExecutor builds.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    // pclose waits for the helper and returns its exit status. The script file is deleted before
    // that status is checked, so a failed run also leaves no file behind.
    const int status = pclose(output);
    std::filesystem::remove(scriptPath);
    if (status != 0) return std::nullopt;
    return lines;
}

// Writes a run in the helper's format: one "call <routine number> <line> <arguments>" line per
// traced call, then "eax <value>". ExpectSameAsProcessor compares the two lists line by line.
std::vector<std::string> RunInExecutor(const TestImage& image, const std::vector<std::uint32_t>& testAnswers) {
    std::int32_t line = 0;
    // Only the line cell is given, so the stack size and the executor kind take their defaults.
    // The tracer reads the same cell to stamp each call with its line.
    Executor executor(line);
    executor.TranslateEveryProgram(true);
    const ModelProgram program = ModelProgram::Decode(image.bytes, image.slotCount, std::span(&image.entry, 1));
    // These are the same starting slot words Script gives the helper, so both runs start from one
    // state.
    std::vector<std::uint32_t> slots = testing::SlotWords(image.slotCount);
    testing::ScriptedDispatch scripted(testAnswers);
    TracingDispatch tracing(scripted, line);
    const RunOutcome outcome = executor.Run(program, image.entry, slots, tracing);
    std::vector<std::string> lines;
    for (const LibraryCallRecord& call : tracing.Calls()) {
        std::string text = "call " + std::to_string(static_cast<int>(call.entry)) + ' ' + std::to_string(call.line);
        for (const std::uint32_t argument : call.arguments) text += ' ' + std::to_string(argument);
        lines.push_back(text);
    }
    lines.push_back("eax " + std::to_string(outcome.eax));
    return lines;
}

// Skips the calling test when 32-bit code cannot be built or run here.
bool NativeRunsAvailable(std::string& reason) {
    // An empty runner path means the build could not make 32-bit programs.
    if (std::string(DORIRAV_EXECUTOR_NATIVE_RUNNER).empty()) {
        reason = "the C compiler cannot build 32-bit programs (-m32)";
        return false;
    }
    // The smallest possible image, entering and leaving with no calls, so a failure can only come
    // from running 32-bit code at all.
    ImageAssembler probe(testing::kTestSlotCount);
    probe.Place(0);
    probe.Enter();
    probe.Leave();
    if (!RunNatively(probe.Finish(0), {})) {
        reason = "32-bit programs do not run on this machine";
        return false;
    }
    return true;
}

// ASSERT_TRUE returns from this function, so one failed processor run skips every case after it.
void ExpectSameAsProcessor(const std::vector<ImageCase>& cases) {
    for (const ImageCase& model : cases) {
        SCOPED_TRACE(model.name);
        const auto native = RunNatively(model.image, model.testAnswers);
        ASSERT_TRUE(native.has_value()) << "the processor run failed";
        EXPECT_EQ(RunInExecutor(model.image, model.testAnswers), *native);
    }
}

TEST(ExecutorNativeTest, AssembledImagesRunAsOnTheProcessor) {
    std::string reason;
    if (!NativeRunsAvailable(reason)) GTEST_SKIP() << reason;
    ExpectSameAsProcessor(testing::AssembledImages());
}

struct CompiledCase {
    std::string name;
    std::string source;
    // Each model is compiled both plain and optimised, and every script runs on both. A model with
    // two scripts therefore gives four cases.
    std::vector<std::vector<std::uint32_t>> testAnswers;  // one run per script
};

const CompiledCase kCompiledModels[] = {
    {"ForLoop", "function Main() {\nfor (i = 0; i < 10; i++) { s = s + i; }\nreturn s;\n}", {{1, 1, 1, 0}, {0}}},
    {"NestedIfs",
     "function Main() {\nif (a < b) {\n if (c) x = 1; else x = 2;\n} else {\n x = -3;\n}\nreturn x;\n}",
     {{1, 1}, {1, 0}, {0}}},
    {"Switch", "function Main() {\nswitch (k + 1) {\ncase 1: y = 2;\ncase 2: y = 3;\ndefault: y = 4;\n}\nreturn y;\n}",
     {{1}, {0, 1}, {0, 0}}},
    {"ValueAndReferenceParameters",
     "function f(p, &q) {\nq = q + p;\nreturn p * 2;\n}\n"
     "function Main() {\nx = f(y, x);\nz = f(x + 1, y);\nreturn x;\n}",
     {{}}},
    {"CallsInsideCalls",
     "function g(a, b) {\nif (a < b) return a; else return -b;\n}\n"
     "function h(n) {\nwhile (n > 0) { n--; }\nreturn g(n, g(1, n));\n}\n"
     "function Main() {\nw = h(g(u, v));\nreturn !w;\n}",
     {{1, 1, 1, 0, 1, 0}, {0, 0, 1, 1}}},
    {"CallChain",
     "function c(n) {\nreturn n * n;\n}\nfunction b(n, &m) {\nm = c(n) + c(m);\nreturn c(m);\n}\n"
     "function a(n) {\nreturn b(n, n) + b(2, n);\n}\nfunction Main() {\nreturn a(a(N));\n}",
     {{}}},
    {"EveryConstruct",
     "function g(a, b) {\nif (a < b) return a; else return -b;\n}\n"
     "function Main() {\n"
     "for (i = 0; i < 10; i++) { s = s + g(i, 2); m[i, 1] = !m[1, i]; }\n"
     "while (s > 100) s--;\n"
     "switch (k) {\ncase 1: y = sin(s) * power(s, 2);\ncase -1: y = GridSum(m, m, 0);\ndefault: y = pi;\n}\n"
     "CreateMatrix(m, 3, 3, DOUBLE, ERASE);\nQuickSort(m, 1, ASCENDING, COL);\nRefreshScreen\n"
     "z = SimplexLP(m, m, MAXIMISE, c, d);\nreturn g(s++, y);\n}",
     {{1, 1, 0, 1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0}}},
};

TEST(ExecutorNativeTest, CompiledModelsRunAsOnTheProcessor) {
    std::string reason;
    if (!NativeRunsAvailable(reason)) GTEST_SKIP() << reason;
    std::vector<ImageCase> cases;
    for (const CompiledCase& model : kCompiledModels) {
        for (const bool optimise : {false, true}) {
            const TestImage image = testing::CompileImage(model.source, optimise);
            for (std::size_t script = 0; script < model.testAnswers.size(); ++script) {
                // Names each case after its model, its compilation and its script, for example
                // "ForLoop optimised script 1".
                cases.push_back({model.name + (optimise ? " optimised" : "") + " script " + std::to_string(script),
                                 image, model.testAnswers[script]});
            }
        }
    }
    ExpectSameAsProcessor(cases);
}

}  // namespace
}  // namespace dorirav
