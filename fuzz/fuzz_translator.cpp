// Runs fuzzed model images through the interpreter and as machine code; any
// difference in how they end is a finding. An input is four header bytes
// and the code: the number of value slots after the library slots, the
// entry offset (two bytes, taken modulo the code size) and a byte choosing
// the stack size. Each image runs twice: once against a scripted dispatch
// whose library calls are compared one by one, once against scalar and
// matrix values through the run-time library's common entries, whose final
// contents are compared.
//
// Code may loop without calling the library, which neither executor stops;
// a run that outlasts a timer of processor time (not libFuzzer's alarm, and
// not wall time, which a busy machine stretches) is abandoned by a jump out
// of the signal handler. The interpreter running that long skips the input;
// machine code running far longer where the interpreter ended is a finding.

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include <sys/time.h>

#include "execution/executor.h"
#include "execution/model_loader.h"
#include "model/value.h"
#include "runtime/run_messages.h"

namespace {

using namespace dorirav;

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kMaxValueSlots = 63;
constexpr int kCallsBeforeStop = 200;
constexpr long kInterpreterMicroseconds = 20000;
constexpr long kNativeMicroseconds = 2000000;

sigjmp_buf timedOut;

void OnTimer(int) { siglongjmp(timedOut, 1); }

void ArmTimer(long microseconds) {
    itimerval timer{};
    timer.it_value.tv_sec = microseconds / 1000000;
    timer.it_value.tv_usec = microseconds % 1000000;
    setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

// Answers every call from its entry and arguments, and asks to stop after
// so many calls, so that loops through the library end.
class ScriptedDispatch : public LibraryDispatch {
public:
    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override {
        std::uint32_t answer = 2654435761u * (static_cast<std::uint32_t>(entry) + 1);
        for (const std::uint32_t word : arguments) answer = answer * 31 + word;
        if (++calls_ >= kCallsBeforeStop) RequestStop();
        return answer;
    }

private:
    int calls_ = 0;
};

// The run-time library on a fixed set of values, for the entries that work
// on values alone; the others answer as the scripted dispatch does.
class ValueDispatch : public LibraryDispatch {
public:
    explicit ValueDispatch(std::span<TOMEValue* const> values) {
        SetValueTable(values);
        library_.Bind(values);
    }
    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override {
        using E = LibraryEntry;
        // Only the scripted calls count towards the stop: the interpreter
        // calls the common value entries without the dispatch.
        switch (entry) {
        case E::Assign: case E::Add: case E::Sub: case E::Mult: case E::Div: case E::LT: case E::GT:
        case E::GE: case E::LE: case E::NE: case E::EQ: case E::And: case E::Or: case E::Not: case E::Test:
        case E::Increment: case E::Decrement: case E::ArrayIndex: case E::Array2Index:
            return library_.Call(entry, arguments);
        default: break;
        }
        const std::uint32_t answer = scripted_.Call(entry, arguments);
        if (scripted_.StopRequested()) RequestStop();
        return answer;
    }

private:
    ValueTableDispatch library_;
    ScriptedDispatch scripted_;
};

// Scalars of every precision (with the awkward numbers among them) and
// matrices, made afresh for each run.
std::vector<std::unique_ptr<TOMEValue>> MakeValues() {
    std::vector<std::unique_ptr<TOMEValue>> values;
    const auto scalar = [&](ValuePrecType precision, double v) {
        values.push_back(std::make_unique<TOMEValue>(1, precision, VF_SCALAR, 1));
        values.back()->StoreElementAt(0, v);
    };
    for (const double v : {0.0, 1.0, -2.5, 3.0, 1e308, 2.0, 255.0, 7.0}) scalar(VP_DOUBLE, v);
    scalar(VP_BYTE, 7);
    scalar(VP_BYTE, 200);
    scalar(VP_INTEGER, -300);
    scalar(VP_INTEGER, 32000);
    scalar(VP_SINGLE, 2.5);
    scalar(VP_SINGLE, 3e38);
    for (const auto& [width, height, precision] : {std::tuple{4, 1, VP_DOUBLE}, std::tuple{1, 3, VP_BYTE},
                                                   std::tuple{3, 3, VP_INTEGER}}) {
        values.push_back(std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height));
        for (int offset = 0; offset < width * height; ++offset)
            values.back()->StoreElementAt(static_cast<std::size_t>(offset), offset * 1.5);
    }
    return values;
}

struct RunEnd {
    bool timedOut = false;
    std::uint32_t eax = 0;
    bool stopped = false;
    std::string error;
    std::vector<std::uint32_t> slots;
    std::int32_t line = 0;
    std::vector<LibraryCallRecord> calls;
    std::vector<std::string> values;  // precision, shape and element bytes
    bool operator==(const RunEnd&) const = default;
};

std::string Contents(const TOMEValue& value) {
    std::string text = std::to_string(value.Precision()) + ' ' + std::to_string(value.Flags()) + ' ' +
                       std::to_string(value.Width()) + 'x' + std::to_string(value.Height()) + ':';
    if (value.HasData()) text.append(reinterpret_cast<const char*>(value.Data()), static_cast<std::size_t>(value.DataSize()));
    return text;
}

void Print(const char* title, const RunEnd& end) {
    std::fprintf(stderr, "%s: timed out %d, eax %08x, stopped %d, line %d, error \"%s\", %zu calls\n", title,
                 end.timedOut, end.eax, end.stopped, end.line, end.error.c_str(), end.calls.size());
    for (std::size_t slot = kLibraryEntryCount; slot < end.slots.size(); ++slot)
        std::fprintf(stderr, " %08x", end.slots[slot]);
    std::fprintf(stderr, "\n");
    for (const LibraryCallRecord& call : end.calls) {
        std::fprintf(stderr, "  call %d line %d ->%08x:", static_cast<int>(call.entry), call.line, call.result);
        for (const std::uint32_t word : call.arguments) std::fprintf(stderr, " %08x", word);
        std::fprintf(stderr, "\n");
    }
}

struct Image {
    std::vector<std::uint8_t> bytes;
    std::size_t slotCount;
    std::int32_t entry;
    std::size_t stackBytes;
};

RunEnd Run(const Image& image, ExecutorKind kind, bool withValues) {
    RunEnd end;
    std::vector<std::unique_ptr<TOMEValue>> owned = MakeValues();
    std::vector<TOMEValue*> values;
    for (const auto& value : owned) values.push_back(value.get());
    // Library slots as the loader fills them, then handles of the values.
    end.slots.resize(image.slotCount);
    for (std::size_t slot = 0; slot < image.slotCount; ++slot) {
        const auto entry = static_cast<LibraryEntry>(slot);
        if (slot >= kLibraryEntryCount) {
            end.slots[slot] = kFirstValueHandle + static_cast<std::uint32_t>((slot - kLibraryEntryCount) % values.size());
        } else {
            end.slots[slot] = entry == LibraryEntry::LineNumber ? kLineCellAddress : LibrarySlotWord(entry);
        }
    }
    ModelProgram program = ModelProgram::Decode(image.bytes, image.slotCount, std::span(&image.entry, 1));
    program.BindLibrary(end.slots);
    Executor executor(end.line, image.stackBytes, kind);
    executor.TranslateEveryProgram(true);
    ScriptedDispatch scripted;
    TracingDispatch tracing(scripted, end.line);
    ValueDispatch valued(values);
    LibraryDispatch& dispatch = withValues ? static_cast<LibraryDispatch&>(valued) : tracing;
    TheRunState().ClearMessages();
    if (sigsetjmp(timedOut, 1) != 0) {
        end.timedOut = true;
        return end;
    }
    ArmTimer(kind == ExecutorKind::Interpret ? kInterpreterMicroseconds : kNativeMicroseconds);
    try {
        const RunOutcome outcome = executor.Run(program, image.entry, end.slots, dispatch);
        end.eax = outcome.eax;
        end.stopped = outcome.stopped;
    } catch (const std::exception& error) {
        end.error = std::string(typeid(error).name()) + ": " + error.what();
    }
    ArmTimer(0);
    end.calls = tracing.Calls();
    for (const TOMEValue* value : values) end.values.push_back(Contents(*value));
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::signal(SIGVTALRM, OnTimer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size <= kHeaderBytes) return 0;
    Image image;
    image.slotCount = kLibraryEntryCount + data[0] % (kMaxValueSlots + 1);
    const std::size_t codeBytes = size - kHeaderBytes;
    image.entry = static_cast<std::int32_t>((data[1] | data[2] << 8) % codeBytes);
    const std::size_t stackChoices[] = {16, 64, 4096, kDefaultStackBytes};
    image.stackBytes = stackChoices[data[3] % 4];
    image.bytes.assign(4 * image.slotCount, 0);
    image.bytes.insert(image.bytes.end(), data + kHeaderBytes, data + size);

    for (const bool withValues : {false, true}) {
        const RunEnd interpreted = Run(image, ExecutorKind::Interpret, withValues);
        if (interpreted.timedOut) return 0;
        const RunEnd native = Run(image, ExecutorKind::Native, withValues);
        if (native != interpreted) {
            Print("interpreted", interpreted);
            Print("native", native);
            for (std::size_t index = 0; index < native.values.size(); ++index)
                if (native.values[index] != interpreted.values[index]) std::fprintf(stderr, "value %zu differs\n", index);
            __builtin_trap();
        }
    }
    return 0;
}
