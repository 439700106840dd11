// Compile speed: a generated 20,000-line model through the whole compile
// driver (scanner, parser, code generation, optimiser, conversion), reported
// as formula lines per second, beside a plain read of the same text, the
// decoding of the compiled image that both executors do before a model first
// runs, and the translation of the decoded program to machine code, which
// native runs add once per model per system run and so must cost less than
// compiling it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "execution/executor.h"
#include "execution/native_program.h"

namespace {

using dorirav::CompileFormula;
using dorirav::CompileOptions;
using dorirav::CompileResult;

constexpr int kLines = 20000;
constexpr int kLinesPerFunction = 100;

// Functions of straight-line arithmetic, conditions and loops over a few
// globals and locals, then a Main calling some of them.
std::vector<std::string> GeneratedModel() {
    std::vector<std::string> lines;
    lines.reserve(kLines);
    int function = 0;
    while (static_cast<int>(lines.size()) + kLinesPerFunction + 8 < kLines) {
        const std::string index = std::to_string(function);
        lines.push_back("function step" + index + "(p) {");
        lines.push_back("  v = p * 0.5 + Rain" + std::to_string(function % 7) + ";");
        for (int line = 0; static_cast<int>(lines.size()) % kLinesPerFunction != kLinesPerFunction - 2; ++line) {
            switch (line % 4) {
                case 0: lines.push_back("  v = v + " + std::to_string(line) + " * Storage - p / 3;"); break;
                case 1: lines.push_back("  if (v > 100) v = v - 1; else Storage = Storage + v;"); break;
                case 2: lines.push_back("  while (v > " + std::to_string(line) + ") v--;"); break;
                default: lines.push_back("  Flow = min(Flow, v) + sqrt(Abs(v)); // keep it positive"); break;
            }
        }
        lines.push_back("  return v;");
        lines.push_back("}");
        ++function;
    }
    lines.push_back("function Main() {");
    while (static_cast<int>(lines.size()) < kLines - 2) {
        const int callee = static_cast<int>(lines.size()) % function;
        lines.push_back("  Flow = step" + std::to_string(callee) + "(Flow);");
    }
    lines.push_back("  return 0;");
    lines.push_back("}");
    return lines;
}

void CompileGeneratedModel(benchmark::State& state) {
    const std::vector<std::string> model = GeneratedModel();
    CompileOptions options;
    options.optimise = state.range(0) != 0;
    for (auto _ : state) {
        CompileResult result = CompileFormula(model, options);
        if (!result.converted) {
            state.SkipWithError(result.messages.empty() ? "not converted" : result.messages.front().text.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.image.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(model.size()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(model.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Baseline: the least any compiler does with the same model, reading its
// lines in place (as CompileFormula does) and splitting them into words,
// numbers and other characters, with nothing looked up or generated.
void ReadGeneratedModel(benchmark::State& state) {
    const std::vector<std::string> model = GeneratedModel();
    const auto isWordCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    };
    for (auto _ : state) {
        std::int64_t tokens = 0;
        for (const std::string& line : model) {
            for (std::size_t at = 0; at < line.size();) {
                if (line[at] == ' ') {
                    ++at;
                    continue;
                }
                ++tokens;
                if (!isWordCharacter(line[at])) {
                    ++at;
                    continue;
                }
                while (at < line.size() && isWordCharacter(line[at])) ++at;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(model.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Decoding the compiled image and translating it to machine code, with the
// slot words a loader gives it.
// The image of the generated model, with slot words as the loader binds them.
struct GeneratedImage {
    GeneratedImage() : model(GeneratedModel()), compiled(CompileFormula(model)) {
        slots.resize(compiled.imageSlots.size());
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            slots[slot] = slot < dorirav::kLibraryEntryCount
                              ? dorirav::LibrarySlotWord(static_cast<dorirav::LibraryEntry>(slot))
                              : dorirav::kFirstValueHandle + static_cast<std::uint32_t>(slot);
        }
    }
    std::span<const std::uint8_t> Image() const {
        return {reinterpret_cast<const std::uint8_t*>(compiled.image.data()), compiled.image.size()};
    }
    dorirav::ModelProgram Decode() const {
        dorirav::ModelProgram program =
            dorirav::ModelProgram::Decode(Image(), slots.size(), std::span(&compiled.mainEntry, 1));
        program.BindLibrary(slots);
        return program;
    }

    std::vector<std::string> model;
    CompileResult compiled;
    std::vector<std::uint32_t> slots;
};

void CountLines(benchmark::State& state, std::size_t lines) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

// Decoding is what both executors do before a model first runs.
void DecodeGeneratedModel(benchmark::State& state) {
    const GeneratedImage generated;
    if (!generated.compiled.converted) return state.SkipWithError("not converted");
    for (auto _ : state) benchmark::DoNotOptimize(generated.Decode().Ops().size());
    CountLines(state, generated.model.size());
}

// Translating a decoded program to machine code, which native runs add.
void TranslateGeneratedModel(benchmark::State& state) {
    const GeneratedImage generated;
    if (!generated.compiled.converted) return state.SkipWithError("not converted");
    const dorirav::ModelProgram program = generated.Decode();
    std::size_t codeBytes = 0;
    for (auto _ : state) codeBytes = dorirav::NativeProgram::Translate(program, generated.slots)->CodeBytes();
    CountLines(state, generated.model.size());
    state.counters["machine_code_bytes"] = static_cast<double>(codeBytes);
}

BENCHMARK(ReadGeneratedModel)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileGeneratedModel)->ArgName("optimise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeGeneratedModel)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslateGeneratedModel)->Unit(benchmark::kMillisecond);

}  // namespace
