// Executor overhead: a model of many scalar statements run by the executor,
// against a C++ driver that makes the same library calls in the same order.
// Both use a dispatch that does almost nothing, so the difference is what the
// executor adds per statement.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "compiler/x86_encoder.h"
#include "execution/executor.h"

namespace dorirav {
namespace {

constexpr int kStatements = 1000;
constexpr std::size_t kSlotCount = 84;

class CheapDispatch : public LibraryDispatch {
public:
    // Out of line, so that the driver pays for a real call as the executor does.
    [[gnu::noinline]] std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override {
        sum_ += static_cast<std::uint32_t>(entry) + arguments.back();
        return 0;
    }
    std::uint32_t Sum() const { return sum_; }

private:
    std::uint32_t sum_ = 0;
};

Operand Slot(int slot) { return {OperandBase::Edi, 4 * slot}; }

// Statement i alternates between c = a + b and a = c, each with its line record.
std::vector<std::uint8_t> StatementsImage() {
    std::vector<std::uint8_t> image(4 * kSlotCount);
    const auto emit = [&](const Instruction& instruction) {
        image.insert(image.end(), instruction.bytes.begin(), instruction.bytes.end());
    };
    emit(x86::FunctionEntry("Main"));
    emit(x86::MovEbpEsp());
    for (int statement = 0; statement < kStatements; ++statement) {
        emit(x86::LoadLibrary(LibraryEntry::LineNumber, LibraryAddress(LibraryEntry::LineNumber)));
        emit(x86::StoreLine(statement + 1));
        if (statement % 2 == 0) {
            emit(x86::Push(Slot(80)));
            emit(x86::Push(Slot(81)));
            emit(x86::Push(Slot(82)));
            emit(x86::LoadLibrary(LibraryEntry::Add, LibraryAddress(LibraryEntry::Add)));
        } else {
            emit(x86::Push(Slot(82)));
            emit(x86::Push(Slot(80)));
            emit(x86::LoadLibrary(LibraryEntry::Assign, LibraryAddress(LibraryEntry::Assign)));
        }
        emit(x86::CallEax());
    }
    emit(x86::MovEspEbp());
    emit(x86::PopEbp());
    emit(x86::Ret());
    image.insert(image.end(), {0x01, 0x05});
    return image;
}

std::vector<std::uint32_t> SlotWords() {
    std::vector<std::uint32_t> words(kSlotCount);
    for (std::size_t slot = 0; slot < 80; ++slot) words[slot] = LibrarySlotWord(static_cast<LibraryEntry>(slot));
    words[static_cast<std::size_t>(LibraryEntry::LineNumber)] = kLineCellAddress;
    for (std::size_t slot = 80; slot < kSlotCount; ++slot) words[slot] = static_cast<std::uint32_t>(0x1000 + 4 * slot);
    return words;
}

void BM_Executor(benchmark::State& state) {
    const std::vector<std::uint8_t> image = StatementsImage();
    const std::int32_t entry = 0;
    const ModelProgram program = ModelProgram::Decode(image, kSlotCount, std::span(&entry, 1));
    std::int32_t line = 0;
    Executor executor(line, kDefaultStackBytes, static_cast<ExecutorKind>(state.range(0)));
    CheapDispatch dispatch;
    std::vector<std::uint32_t> slots = SlotWords();
    for (auto _ : state) benchmark::DoNotOptimize(executor.Run(program, entry, slots, dispatch));
    benchmark::DoNotOptimize(dispatch.Sum());
    state.SetItemsProcessed(state.iterations() * kStatements);
}
// Argument: 0 interpreted, 1 machine code.
BENCHMARK(BM_Executor)->ArgName("native")->Arg(0)->Arg(1);

// The same calls made directly, each with its line record and its arguments
// read from the slot words.
[[gnu::noinline]] void Drive(LibraryDispatch& dispatch, const std::vector<std::uint32_t>& slots,
                             volatile std::int32_t& line) {
    for (int statement = 0; statement < kStatements; ++statement) {
        line = statement + 1;
        if (statement % 2 == 0) {
            const std::array<std::uint32_t, 3> arguments = {slots[80], slots[81], slots[82]};
            dispatch.Call(LibraryEntry::Add, arguments);
        } else {
            const std::array<std::uint32_t, 2> arguments = {slots[82], slots[80]};
            dispatch.Call(LibraryEntry::Assign, arguments);
        }
    }
}

void BM_Driver(benchmark::State& state) {
    CheapDispatch dispatch;
    LibraryDispatch& library = dispatch;
    const std::vector<std::uint32_t> slots = SlotWords();
    volatile std::int32_t line = 0;
    for (auto _ : state) Drive(library, slots, line);
    benchmark::DoNotOptimize(dispatch.Sum());
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_Driver);

}  // namespace
}  // namespace dorirav
