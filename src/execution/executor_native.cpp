// Native runs of the executor: the program's translation run in the model's
// own address space, with the faults and outcomes the interpreter reports.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "execution/address_space.h"
#include "execution/executor.h"
#include "execution/native_program.h"

namespace dorirav {
namespace {

// Gives at least four lowercase hex digits, zero-padded: 0x1a gives "001a" and 0x12345 gives
// "12345"; the buffer holds any 32-bit value's eight digits.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4x", value);
    return text;
}

// The text the interpreter gives the same fault.
std::string FaultText(const ModelProgram& program, const NativeFrame& frame) {
    const std::uint32_t address = frame.faultAddress;
    switch (static_cast<NativeFault>(frame.faultKind)) {
    case NativeFault::StackPush:
    case NativeFault::StackPop:
        // The subtraction is unsigned, so an address below stackLow wraps to a large number and
        // fails the same test as one above; with stackLow 0x1000 and 0x400 bytes, 0x0ff0 and
        // 0x1404 are both outside, while 0x1200 gets the overflow or underflow text.
        if (address - frame.stackLow > frame.stackBytes) return "Stack pointer " + Hex(address) + " outside the stack";
        return frame.faultKind == static_cast<std::uint32_t>(NativeFault::StackPush) ? "Stack overflow"
                                                                                    : "Stack underflow";
    case NativeFault::Access: return "Access to address " + Hex(address) + " outside the model's data";
    case NativeFault::OutsideLibrary: return "Call to address " + Hex(address) + " outside the library";
    case NativeFault::LibraryUnderflow: return "Stack underflow in a library call";
    case NativeFault::Return: return "Return to address " + Hex(address) + " outside the code";
    // Here the fault address carries a code, passed to the program as a signed number.
    case NativeFault::Decoded: return program.FaultText(static_cast<std::int32_t>(address));
    }
    return "Unknown fault";
}

}  // namespace

bool NativeExecutionAvailable() {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

ExecutorKind DefaultExecutorKind() {
    return NativeExecutionAvailable() ? ExecutorKind::Native : ExecutorKind::Interpret;
}

std::optional<ExecutorKind> ParseExecutorKind(std::string_view name) {
    if (name == "interpret") return ExecutorKind::Interpret;
    // Where native execution is unavailable, "native" is refused like an unknown name.
    if (name == "native" && NativeExecutionAvailable()) return ExecutorKind::Native;
    return std::nullopt;
}

std::string_view ExecutorKindName(ExecutorKind kind) {
    return kind == ExecutorKind::Native ? "native" : "interpret";
}

const NativeProgram& ModelProgram::Native(std::span<const std::uint32_t> slotWords) const {
    // Translated once and kept in native_; later calls answer that translation whatever slotWords
    // they pass.
    if (!native_) native_ = NativeProgram::Translate(*this, slotWords);
    return *native_;
}

Executor::~Executor() = default;

void Executor::SetKind(ExecutorKind kind) {
    if (kind == ExecutorKind::Native && !NativeExecutionAvailable())
        throw std::invalid_argument("Native execution is not available on this processor");
    kind_ = kind;
}

RunOutcome Executor::RunNative(const ModelProgram& program, std::uint32_t entry, std::span<std::uint32_t> slots,
                               LibraryDispatch& dispatch) {
    const NativeProgram& native = program.Native(slots);
    // Made on the first native run, sized by the stack, and reused by later runs.
    if (!space_) space_ = std::make_unique<ModelAddressSpace>(stack_.size());
    std::uint8_t* const base = space_->Base();
    space_->EnsureSlotTable(slots.size_bytes());
    // The translated code reads the slot table and current line from model memory, so both are
    // copied in first; an empty span skips the copy.
    if (!slots.empty()) std::memcpy(base + kSlotTableAddress, slots.data(), slots.size_bytes());
    std::memcpy(base + kLineCellAddress, &currentLine_, 4);

    const auto stackBytes = static_cast<std::uint32_t>(stack_.size());
    NativeFrame frame;
    // The stack lies just below kStackTopAddress; ESP starts one word below the top, where the
    // return sentinel is written, and stackLimit is the byte count less that word: with 0x10000
    // bytes, stackLow is the top less 0x10000 and ESP the top less 4.
    frame.stackLow = kStackTopAddress - stackBytes;
    frame.stackLimit = stackBytes - 4;
    frame.stackBytes = stackBytes;
    frame.esp = kStackTopAddress - 4;
    std::memcpy(base + frame.esp, &kReturnSentinelAddress, 4);
    frame.base = base;
    frame.valueTable = dispatch.ValueTableCell();
    NativeCalls calls;
    calls.dispatch = &dispatch;
    calls.directEntries = dispatch.DirectEntries();
    calls.currentLine = &currentLine_;
    calls.noticesMayChangeProject = NoticesMayChangeProject();
    frame.calls = &calls;
    // The vector only grows, and is sized before data() is taken, so the pointer stays valid for
    // the run.
    const std::size_t cellCount = std::max(slots.size(), program.SlotCount());
    if (cells_.size() < cellCount) cells_.resize(cellCount);
    frame.cells = cells_.data();
    frame.filledCells = &filledCells_;
    // Cells filled by an earlier run are emptied before this run starts.
    EmptyCells(&frame);

    const NativeStatus status = native.Run(frame, entry);
    // The code works on copies of the slot table and the line cell; they go
    // back however the run ended, as the interpreter writes in place.
    if (!slots.empty()) std::memcpy(slots.data(), base + kSlotTableAddress, slots.size_bytes());
    std::memcpy(&currentLine_, base + kLineCellAddress, 4);
    // Returned and Stopped answer EAX, the latter flagged as stopped; Threw rethrows what a
    // library call left in calls.error; Faulted reports the interpreter's text at the faulting
    // code offset.
    switch (status) {
    case NativeStatus::Returned: return RunOutcome{frame.eax, false};
    case NativeStatus::Stopped: return RunOutcome{frame.eax, true};
    case NativeStatus::Threw: std::rethrow_exception(calls.error);
    case NativeStatus::Faulted: throw EModelCodeFault(FaultText(program, frame), frame.faultOffset);
    case NativeStatus::Running: break;
    }
    throw std::logic_error("Translated code ended in an unknown state");
}

}  // namespace dorirav
