#include "project/executor.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dorirav {
namespace {

constexpr std::size_t kMaxLibraryArguments = 8;

// Stack words each library entry removes; -1 for the entry that is data.
const std::array<std::int8_t, kLibraryEntryCount>& ArgumentCounts() {
    static const auto counts = [] {
        std::array<std::int8_t, kLibraryEntryCount> table{};
        for (const LibraryEntryInfo& info : LibraryTable()) {
            if (info.arguments.size() > kMaxLibraryArguments) {
                throw std::logic_error("Library entry with too many arguments");
            }
            table[static_cast<std::size_t>(info.entry)] =
                info.isData ? std::int8_t{-1} : static_cast<std::int8_t>(info.arguments.size());
        }
        return table;
    }();
    return counts;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4x", value);
    return text;
}

// True when the four bytes at `address` lie inside [base, base + size).
bool HoldsWord(std::uint32_t address, std::uint32_t base, std::size_t size) {
    const std::uint32_t distance = address - base;
    return distance < size && size - distance >= 4;
}

// The registers and regions of one run. Registers are locals of Execute so
// that they stay in machine registers across the dispatch's virtual calls.
class Machine {
public:
    Machine(const ModelProgram& program, std::span<std::uint32_t> slots, std::span<std::uint8_t> stack,
            std::int32_t& currentLine, LibraryDispatch& dispatch)
        : program_(program),
          slots_(slots.data()),
          slotTableBytes_(slots.size_bytes()),
          stack_(stack.data()),
          stackBytes_(static_cast<std::uint32_t>(stack.size())),
          stackLow_(kStackTopAddress - stackBytes_),
          currentLine_(currentLine),
          dispatch_(dispatch) {}

    RunOutcome Execute(std::int32_t startOp) {
        const Op* const ops = program_.Ops().data();
        const std::int32_t* const pushedSlots = program_.PushedSlots().data();
        std::uint32_t* const slots = slots_;
        const std::array<std::int8_t, kLibraryEntryCount>& argumentCounts = ArgumentCounts();
        const std::uint32_t codeAddress = program_.CodeAddress();
        std::uint32_t eax = 0;
        std::uint32_t ebp = 0;
        std::uint32_t esp = kStackTopAddress;
        bool zeroFlag = false;
        std::int32_t pc = startOp;

        // Each takes the code offset of the instruction it stands for. Inlined,
        // so that the registers stay locals of this function.
        const auto push = [&](std::uint32_t offset, std::uint32_t value) __attribute__((always_inline)) {
            const std::uint32_t top = esp - 4;
            if (top - stackLow_ > stackBytes_ - 4) StackFault(offset, esp, true);
            std::memcpy(stack_ + (top - stackLow_), &value, 4);
            esp = top;
        };
        const auto pop = [&](std::uint32_t offset) __attribute__((always_inline)) {
            if (esp - stackLow_ > stackBytes_ - 4) StackFault(offset, esp, false);
            std::uint32_t value;
            std::memcpy(&value, stack_ + (esp - stackLow_), 4);
            esp += 4;
            return value;
        };
        // Calls the library entry EAX addresses; true when the dispatch asked to stop.
        const auto callLibrary = [&](std::uint32_t offset) __attribute__((always_inline)) {
            const std::uint32_t entry = eax - kLibraryBaseAddress;
            if (entry >= kLibraryEntryCount || argumentCounts[entry] < 0) {
                throw EModelCodeFault("Call to address " + Hex(eax) + " outside the library", offset);
            }
            const auto count = static_cast<std::uint32_t>(argumentCounts[entry]);
            const std::uint32_t depth = esp - stackLow_;
            if (depth > stackBytes_ || stackBytes_ - depth < 4 * count) {
                throw EModelCodeFault("Stack underflow in a library call", offset);
            }
            std::array<std::uint32_t, kMaxLibraryArguments> arguments;
            // The last word pushed is on top: reverse into pushed order.
            for (std::uint32_t index = 0; index < count; ++index) {
                std::memcpy(&arguments[count - 1 - index], stack_ + depth + 4 * index, 4);
            }
            esp += 4 * count;
            eax = dispatch_.Call(static_cast<LibraryEntry>(entry), std::span(arguments.data(), count));
            return dispatch_.StopRequested();
        };

        push(ops[pc].offset, kReturnSentinelAddress);
        for (;;) {
            const Op& op = ops[pc];
            switch (op.code) {
            case OpCode::PushEbp: push(op.offset, ebp); break;
            case OpCode::PopEbp: ebp = pop(op.offset); break;
            case OpCode::MovEbpEsp: ebp = esp; break;
            case OpCode::MovEspEbp: esp = ebp; break;
            case OpCode::PushEax: push(op.offset, eax); break;
            case OpCode::PopEax: eax = pop(op.offset); break;
            case OpCode::PushSlot: push(op.offset, slots[op.operand]); break;
            case OpCode::PushSlots: {
                const std::int32_t* const run = pushedSlots + op.extra;
                const auto count = static_cast<std::uint32_t>(op.operand);
                const std::uint32_t depth = esp - stackLow_;
                if (depth <= stackBytes_ && depth >= 4 * count) {
                    for (std::uint32_t index = 0; index < count; ++index) {
                        std::memcpy(stack_ + depth - 4 * (index + 1), &slots[run[index]], 4);
                    }
                    esp -= 4 * count;
                } else {
                    // Not room for all: push one by one to fault at the right push.
                    for (std::uint32_t index = 0; index < count; ++index) {
                        push(op.offset + 6 * index, slots[run[index]]);
                    }
                }
                break;
            }
            case OpCode::LoadSlot: eax = slots[op.operand]; break;
            case OpCode::StoreSlot: slots[op.operand] = eax; break;
            case OpCode::PushFrame:
                push(op.offset, Read(op.offset, ebp + static_cast<std::uint32_t>(op.operand)));
                break;
            case OpCode::LoadFrame: eax = Read(op.offset, ebp + static_cast<std::uint32_t>(op.operand)); break;
            case OpCode::StoreFrame: Write(op.offset, ebp + static_cast<std::uint32_t>(op.operand), eax); break;
            case OpCode::PushImmediate: push(op.offset, static_cast<std::uint32_t>(op.operand)); break;
            case OpCode::StoreThroughEax: Write(op.offset, eax, static_cast<std::uint32_t>(op.operand)); break;
            case OpCode::LineRecord:
                eax = slots[op.operand];
                if (eax == kLineCellAddress) {
                    currentLine_ = op.extra;
                } else {
                    Write(op.offset + 6, eax, static_cast<std::uint32_t>(op.extra));
                }
                break;
            case OpCode::OrAlAl: zeroFlag = (eax & 0xFF) == 0; break;
            case OpCode::Jz:
                if (zeroFlag) {
                    pc = op.operand;
                    continue;
                }
                break;
            case OpCode::Jmp: pc = op.operand; continue;
            case OpCode::Call:
                push(op.offset, codeAddress + op.offset + 5);
                pc = op.operand;
                continue;
            case OpCode::Ret: {
                const std::uint32_t address = pop(op.offset);
                if (address == kReturnSentinelAddress) return RunOutcome{eax, false};
                pc = program_.OpAt(address - codeAddress);
                if (pc < 0) throw EModelCodeFault("Return to address " + Hex(address) + " outside the code", op.offset);
                continue;
            }
            case OpCode::CallEax:
                if (callLibrary(op.offset)) return RunOutcome{eax, true};
                break;
            case OpCode::CallSlot:
                eax = slots[op.operand];
                if (callLibrary(op.offset + 6)) return RunOutcome{eax, true};
                break;
            case OpCode::Fault: throw EModelCodeFault(program_.FaultText(op.operand), op.offset);
            }
            ++pc;
        }
    }

private:
    // The host bytes behind a word of the model's data; null outside every region.
    std::uint8_t* Locate(std::uint32_t address) const {
        if (HoldsWord(address, stackLow_, stackBytes_)) return stack_ + (address - stackLow_);
        if (HoldsWord(address, kSlotTableAddress, slotTableBytes_)) {
            return reinterpret_cast<std::uint8_t*>(slots_) + (address - kSlotTableAddress);
        }
        if (address == kLineCellAddress) return reinterpret_cast<std::uint8_t*>(&currentLine_);
        return nullptr;
    }

    std::uint32_t Read(std::uint32_t offset, std::uint32_t address) const {
        const std::uint8_t* bytes = Locate(address);
        if (bytes == nullptr) AccessFault(offset, address);
        std::uint32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    }

    void Write(std::uint32_t offset, std::uint32_t address, std::uint32_t value) const {
        std::uint8_t* bytes = Locate(address);
        if (bytes == nullptr) AccessFault(offset, address);
        std::memcpy(bytes, &value, 4);
    }

    [[noreturn]] static void AccessFault(std::uint32_t offset, std::uint32_t address) {
        throw EModelCodeFault("Access to address " + Hex(address) + " outside the model's data", offset);
    }

    [[noreturn]] void StackFault(std::uint32_t offset, std::uint32_t esp, bool pushing) const {
        const bool inside = esp - stackLow_ <= stackBytes_;
        if (!inside) throw EModelCodeFault("Stack pointer " + Hex(esp) + " outside the stack", offset);
        throw EModelCodeFault(pushing ? "Stack overflow" : "Stack underflow", offset);
    }

    const ModelProgram& program_;
    std::uint32_t* const slots_;
    const std::size_t slotTableBytes_;
    std::uint8_t* const stack_;
    const std::uint32_t stackBytes_;
    const std::uint32_t stackLow_;
    std::int32_t& currentLine_;
    LibraryDispatch& dispatch_;
};

}  // namespace

EModelCodeFault::EModelCodeFault(const std::string& what, std::uint32_t codeOffset)
    : EModelRunError(what + " at code offset " + Hex(codeOffset)), codeOffset_(codeOffset) {}

std::uint32_t TracingDispatch::Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) {
    const std::int32_t line = currentLine_;
    const std::uint32_t result = inner_.Call(entry, arguments);
    calls_.push_back({entry, line, {arguments.begin(), arguments.end()}, result});
    if (inner_.StopRequested()) RequestStop();
    return result;
}

Executor::Executor(std::int32_t& currentLine, std::size_t stackBytes) : currentLine_(currentLine) {
    if (stackBytes < 16 || stackBytes > (std::size_t{1} << 28) || stackBytes % 4 != 0) {
        throw std::invalid_argument("Executor stack size out of range");
    }
    stack_.resize(stackBytes);
}

RunOutcome Executor::Run(const ModelProgram& program, std::int32_t entryOffset, std::span<std::uint32_t> slots,
                         LibraryDispatch& dispatch) {
    if (slots.size() != program.SlotCount()) throw std::invalid_argument("Slot words do not match the program");
    if (running_) throw std::logic_error("The executor is already running a model");
    const auto entry = static_cast<std::uint32_t>(entryOffset);
    if (entryOffset < 0 || entry >= program.CodeSize()) throw EModelCodeFault("Entry point outside the code", entry);
    const std::int32_t startOp = program.OpAt(entry);
    if (startOp < 0) throw std::invalid_argument("The program was not decoded for this entry point");

    running_ = true;
    struct RunningGuard {
        bool& running;
        ~RunningGuard() { running = false; }
    } guard{running_};
    return Machine(program, slots, stack_, currentLine_, dispatch).Execute(startOp);
}

}  // namespace dorirav
