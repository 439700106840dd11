/*
 * Runs a decoded model program as a small 32-bit machine whose data lives in three regions: a
 * stack ending at kStackTopAddress, the slot table at kSlotTableAddress and a single line cell.
 * Executor::Run checks its inputs and builds a Machine for one run. Execute then jumps from
 * handler to handler over the program's ops until a Ret pops the sentinel return address or a
 * library dispatch asks to stop. Library calls go through LibraryDispatch, which uses direct entry
 * tables when it has them and span calls otherwise. Any access outside the regions, bad return or
 * bad call throws EModelCodeFault with the code offset. TracingDispatch wraps another dispatch and
 * records each call with the line current at the time.
 */
#include "project/executor.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dorirav {
namespace {

// ArgumentCounts rejects any entry with more arguments, and PushWords and Dispatch's word array
// are sized to this count.
constexpr std::size_t kMaxLibraryArguments = 8;

// Stack words each library entry removes; -1 for the entry that is data.
const std::array<std::int8_t, kLibraryEntryCount>& ArgumentCounts() {
    // Built once, on first use, and indexed by entry number; entries LibraryTable does not list
    // keep 0, and -1 makes callLibrary fault on a call to a data entry.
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
    // At least four hex digits, zero-padded, so 0x1a prints as "001a".
    std::snprintf(text, sizeof text, "%.4x", value);
    return text;
}

// True when the four bytes at `address` lie inside [base, base + size).
bool HoldsWord(std::uint32_t address, std::uint32_t base, std::size_t size) {
    // Addresses below base wrap to a huge distance and fail; with base 0x1000 and size 16, 0x100C
    // passes (4 bytes left) and 0x100D fails.
    const std::uint32_t distance = address - base;
    return distance < size && size - distance >= 4;
}

// Writes the words of the `count` slots `run` names below `base`, as pushes
// would; count is at most kMaxLibraryArguments. Unrolled, as argument runs
// are short.
[[gnu::always_inline]] inline void PushWords(std::uint8_t* base, const std::uint32_t* slots, const std::int32_t* run,
                                             std::uint32_t count) {
    const auto pushed = [&](std::uint32_t index) __attribute__((always_inline)) {
        // Slot word index i goes to base - 4(i + 1), where the (i + 1)-th push from esp = base
        // would put it.
        std::memcpy(base - 4 * (index + 1), &slots[run[index]], 4);
    };
    static_assert(kMaxLibraryArguments == 8);
    // Each case falls through to the smaller ones, so all count words are written; count 0 writes
    // none.
    switch (count) {
        case 8: pushed(7); [[fallthrough]];
        case 7: pushed(6); [[fallthrough]];
        case 6: pushed(5); [[fallthrough]];
        case 5: pushed(4); [[fallthrough]];
        case 4: pushed(3); [[fallthrough]];
        case 3: pushed(2); [[fallthrough]];
        case 2: pushed(1); [[fallthrough]];
        case 1: pushed(0); break;
        default: break;
    }
}

// The registers and regions of one run.
class Machine {
public:
    // The stack spans model addresses [kStackTopAddress - size, kStackTopAddress), and stackLow_
    // is its lowest byte.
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

    // Threaded dispatch: every op ends with its own jump to the handler of
    // the next, which the processor predicts far better than one shared
    // jump. The registers and the regions' bounds are locals, so that they
    // stay in machine registers.
    RunOutcome Execute(std::int32_t startOp) {
        // Indexed by op code, so the order must follow the op code numbering; the static_assert
        // checks only the count.
        static constexpr const void* kHandlers[] = {
            &&PushEbp, &&PopEbp, &&MovEbpEsp, &&MovEspEbp, &&PushEax, &&PopEax, &&Ret,
            &&PushSlot, &&LoadSlot, &&StoreSlot, &&PushFrame, &&LoadFrame, &&StoreFrame,
            &&PushImmediate, &&StoreThroughEax, &&CallEax, &&OrAlAl, &&Jz, &&Jmp, &&Call,
            &&Fault, &&LineRecord, &&PushSlots, &&CallLibrary, &&CallLibraryJz,
        };
        static_assert(std::size(kHandlers) == kOpCodeCount);

        const Op* const ops = program_.Ops().data();
        const std::int32_t* const slotRuns = program_.SlotRuns().data();
        std::uint32_t* const slots = slots_;
        std::uint8_t* const stack = stack_;
        const std::uint32_t stackBytes = stackBytes_;
        const std::uint32_t stackLow = stackLow_;
        const std::array<std::int8_t, kLibraryEntryCount>& argumentCounts = ArgumentCounts();
        const DirectEntryTable* const directEntries = dispatch_.DirectEntries();
        const std::uint32_t codeAddress = program_.CodeAddress();
        std::int32_t* const currentLine = &currentLine_;
        std::uint32_t eax = 0;
        std::uint32_t ebp = 0;
        // ESP starts at the top, an empty stack.
        std::uint32_t esp = kStackTopAddress;
        bool zeroFlag = false;
        const Op* op = ops + startOp;

        // Each takes the code offset of the instruction it stands for.
        const auto push = [&](std::uint32_t offset, std::uint32_t value) __attribute__((always_inline)) {
            const std::uint32_t top = esp - 4;
            // Unsigned wrap folds both ends into one test: with 16 bytes, esp = stackLow + 4 gives
            // 0 and passes, while esp = stackLow wraps and faults.
            if (top - stackLow > stackBytes - 4) [[unlikely]]
                StackFault(offset, esp, true);
            std::memcpy(stack + (top - stackLow), &value, 4);
            esp = top;
        };
        const auto pop = [&](std::uint32_t offset) __attribute__((always_inline)) {
            // A pop needs four bytes between ESP and the top; an empty stack gives stackBytes,
            // which exceeds stackBytes - 4 and faults.
            if (esp - stackLow > stackBytes - 4) [[unlikely]]
                StackFault(offset, esp, false);
            std::uint32_t value;
            std::memcpy(&value, stack + (esp - stackLow), 4);
            esp += 4;
            return value;
        };
        // Pushes the `count` slots of `run`, the first push at `offset`.
        const auto pushSlots = [&](std::uint32_t offset, const std::int32_t* run, std::uint32_t count)
                                   __attribute__((always_inline)) {
            const std::uint32_t depth = esp - stackLow;
            // depth is the free room below ESP; the fast path needs ESP inside the stack and room
            // for every word.
            if (depth <= stackBytes && depth >= 4 * count) [[likely]] {
                for (std::uint32_t index = 0; index < count; ++index) {
                    std::memcpy(stack + depth - 4 * (index + 1), &slots[run[index]], 4);
                }
                esp -= 4 * count;
            } else {
                // Not room for all: push one by one to fault at the right push.
                for (std::uint32_t index = 0; index < count; ++index) push(offset + 6 * index, slots[run[index]]);
            }
        };
        // Calls the library entry EAX addresses with the arguments on top of
        // the stack, and removes them; true when the dispatch asked to stop.
        const auto callLibrary = [&](std::uint32_t offset) __attribute__((always_inline)) {
            // Addresses below the library base wrap to a large value and fail the range test.
            const std::uint32_t entry = eax - kLibraryBaseAddress;
            if (entry >= kLibraryEntryCount || argumentCounts[entry] < 0) [[unlikely]]
                OutsideLibraryFault(offset, eax);
            const auto count = static_cast<std::uint32_t>(argumentCounts[entry]);
            const std::uint32_t depth = esp - stackLow;
            // The arguments must lie between ESP and the top, stackBytes - depth bytes.
            if (depth > stackBytes || stackBytes - depth < 4 * count) [[unlikely]]
                throw EModelCodeFault("Stack underflow in a library call", offset);
            // The routine's arguments are removed before dispatch; they are still read from their
            // bytes at the old ESP.
            esp += 4 * count;
            eax = Dispatch(entry, StackArguments(stack + depth, count), directEntries);
            return dispatch_.StopRequested();
        };
        // A fused library call. When the routine takes exactly the pushed
        // words, as generated code always has it, the pushes and the call's
        // removal of them leave ESP as it was, and one bounds check serves
        // the whole sequence.
        const auto callFused = [&](const Op& fused) __attribute__((always_inline)) {
            const std::int32_t* const run = slotRuns + fused.extra;
            const std::uint32_t count = fused.count;
            // The run lists count argument slots followed by one slot holding the routine's
            // address.
            const std::uint32_t word = slots[run[count]];
            const std::uint32_t entry = word - kLibraryBaseAddress;
            const std::uint32_t depth = esp - stackLow;
            if (entry < kLibraryEntryCount && argumentCounts[entry] == static_cast<int>(count) &&
                depth <= stackBytes && depth >= 4 * count) [[likely]] {
                // ESP is not moved, but the words are still written below it, where a
                // stack-reading entry finds them.
                PushWords(stack + depth, slots, run, count);
                if (directEntries != nullptr) {
                    // The fromSlots entries read the arguments straight from the slots through the
                    // run.
                    eax = directEntries->fromSlots[entry](dispatch_, slots, run);
                } else {
                    eax = Dispatch(entry, StackArguments(stack + depth - 4 * count, count), nullptr);
                }
                return dispatch_.StopRequested();
            }
            // Any other case takes real pushes and the generic call, whose faults report the call
            // 6 * count + 6 bytes past the first push.
            pushSlots(fused.offset, run, count);
            eax = word;
            return callLibrary(fused.offset + 6 * count + 6);
        };

#define DORIRAV_DISPATCH() goto* kHandlers[static_cast<std::size_t>(op->code)]
#define DORIRAV_NEXT()      \
    do {                    \
        ++op;               \
        DORIRAV_DISPATCH(); \
    } while (false)

        // The sentinel is the outermost return address; popping it ends the run with EAX as the
        // result.
        push(op->offset, kReturnSentinelAddress);
        DORIRAV_DISPATCH();

    PushEbp:
        push(op->offset, ebp);
        DORIRAV_NEXT();
    PopEbp:
        ebp = pop(op->offset);
        DORIRAV_NEXT();
    MovEbpEsp:
        ebp = esp;
        DORIRAV_NEXT();
    MovEspEbp:
        esp = ebp;
        DORIRAV_NEXT();
    PushEax:
        push(op->offset, eax);
        DORIRAV_NEXT();
    PopEax:
        eax = pop(op->offset);
        DORIRAV_NEXT();
    Ret: {
        const std::uint32_t address = pop(op->offset);
        if (address == kReturnSentinelAddress) return RunOutcome{eax, false};
        // OpAt maps a code offset to an op index, negative when no decoded op starts there.
        const std::int32_t target = program_.OpAt(address - codeAddress);
        if (target < 0) throw EModelCodeFault("Return to address " + Hex(address) + " outside the code", op->offset);
        op = ops + target;
        DORIRAV_DISPATCH();
    }
    PushSlot:
        push(op->offset, slots[op->operand]);
        DORIRAV_NEXT();
    LoadSlot:
        eax = slots[op->operand];
        DORIRAV_NEXT();
    StoreSlot:
        slots[op->operand] = eax;
        DORIRAV_NEXT();
    PushFrame:
        // ebp plus the operand wraps, so negative operands reach below EBP; Read faults outside
        // the regions.
        push(op->offset, Read(op->offset, ebp + static_cast<std::uint32_t>(op->operand)));
        DORIRAV_NEXT();
    LoadFrame:
        eax = Read(op->offset, ebp + static_cast<std::uint32_t>(op->operand));
        DORIRAV_NEXT();
    StoreFrame:
        Write(op->offset, ebp + static_cast<std::uint32_t>(op->operand), eax);
        DORIRAV_NEXT();
    PushImmediate:
        push(op->offset, static_cast<std::uint32_t>(op->operand));
        DORIRAV_NEXT();
    StoreThroughEax:
        // Stores the immediate at the model address held in EAX.
        Write(op->offset, eax, static_cast<std::uint32_t>(op->operand));
        DORIRAV_NEXT();
    CallEax:
        if (callLibrary(op->offset)) return RunOutcome{eax, true};
        DORIRAV_NEXT();
    OrAlAl:
        // Only the low byte counts, so EAX = 0x100 sets the zero flag.
        zeroFlag = (eax & 0xFF) == 0;
        DORIRAV_NEXT();
    Jz:
        if (zeroFlag) {
            op = ops + op->operand;
            DORIRAV_DISPATCH();
        }
        DORIRAV_NEXT();
    Jmp:
        op = ops + op->operand;
        DORIRAV_DISPATCH();
    Call:
        // The return address is 5 bytes past the call, which Ret maps back to the op there.
        push(op->offset, codeAddress + op->offset + 5);
        op = ops + op->operand;
        DORIRAV_DISPATCH();
    Fault:
        throw EModelCodeFault(program_.FaultText(op->operand), op->offset);
    LineRecord:
        eax = slots[op->operand];
        // When the slot holds the line cell's address, the line is stored directly; any other
        // address is written as an ordinary store, reported 6 bytes on.
        if (eax == kLineCellAddress) [[likely]] {
            *currentLine = op->extra;
        } else {
            Write(op->offset + 6, eax, static_cast<std::uint32_t>(op->extra));
        }
        DORIRAV_NEXT();
    PushSlots:
        pushSlots(op->offset, slotRuns + op->extra, op->count);
        DORIRAV_NEXT();
    CallLibrary:
        // A stop request ends the run with the current EAX and stopped set.
        if (callFused(*op)) return RunOutcome{eax, true};
        DORIRAV_NEXT();
    CallLibraryJz:
        if (callFused(*op)) return RunOutcome{eax, true};
        // The fused form then tests the result's low byte and jumps like OrAlAl followed by Jz.
        zeroFlag = (eax & 0xFF) == 0;
        if (zeroFlag) {
            op = ops + op->operand;
            DORIRAV_DISPATCH();
        }
        DORIRAV_NEXT();
#undef DORIRAV_NEXT
#undef DORIRAV_DISPATCH
    }

private:
    std::uint32_t Dispatch(std::uint32_t entry, StackArguments arguments, const DirectEntryTable* directEntries)
        __attribute__((always_inline)) {
        // Direct entries read the arguments from the stack; otherwise up to eight words are copied
        // into a span for Call.
        if (directEntries != nullptr) return directEntries->fromStack[entry](dispatch_, arguments.Top());
        std::array<std::uint32_t, kMaxLibraryArguments> words;
        for (std::uint32_t index = 0; index < arguments.Count(); ++index) words[index] = arguments[index];
        return dispatch_.Call(static_cast<LibraryEntry>(entry), std::span(words.data(), arguments.Count()));
    }

    // The host bytes behind a word of the model's data; null outside every region.
    std::uint8_t* Locate(std::uint32_t address) const {
        // Checks the stack, then the slot table, then the line cell, which matches only at its
        // exact address.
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

    [[noreturn, gnu::cold, gnu::noinline]] static void AccessFault(std::uint32_t offset, std::uint32_t address) {
        throw EModelCodeFault("Access to address " + Hex(address) + " outside the model's data", offset);
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void OutsideLibraryFault(std::uint32_t offset, std::uint32_t address) {
        throw EModelCodeFault("Call to address " + Hex(address) + " outside the library", offset);
    }

    [[noreturn, gnu::cold, gnu::noinline]] void StackFault(std::uint32_t offset, std::uint32_t esp, bool pushing) const {
        // Tells an ESP outside the stack, such as one set from a bad EBP, apart from ordinary
        // overflow or underflow.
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
    // The line is read before the inner call, so the record gets the line at the call even if the
    // call changes it.
    const std::int32_t line = currentLine_;
    const std::uint32_t result = inner_.Call(entry, arguments);
    calls_.push_back({entry, line, {arguments.begin(), arguments.end()}, result});
    // Passes the inner stop request on, so Execute sees it through this wrapper.
    if (inner_.StopRequested()) RequestStop();
    return result;
}

Executor::Executor(std::int32_t& currentLine, std::size_t stackBytes) : currentLine_(currentLine) {
    // 16 bytes to 256 MiB in whole words; the 16-byte minimum keeps stackBytes - 4 in the bounds
    // checks from wrapping.
    if (stackBytes < 16 || stackBytes > (std::size_t{1} << 28) || stackBytes % 4 != 0) {
        throw std::invalid_argument("Executor stack size out of range");
    }
    stack_.resize(stackBytes);
}

RunOutcome Executor::Run(const ModelProgram& program, std::int32_t entryOffset, std::span<std::uint32_t> slots,
                         LibraryDispatch& dispatch) {
    // The ops index slots by operand, so the slot table must be the program's size.
    if (slots.size() != program.SlotCount()) throw std::invalid_argument("Slot words do not match the program");
    // A library call that re-entered Run on this executor would share its stack and line cell, so
    // it is refused.
    if (running_) throw std::logic_error("The executor is already running a model");
    const auto entry = static_cast<std::uint32_t>(entryOffset);
    // A negative entry is caught before the cast value is used as an offset.
    if (entryOffset < 0 || entry >= program.CodeSize()) throw EModelCodeFault("Entry point outside the code", entry);
    const std::int32_t startOp = program.OpAt(entry);
    if (startOp < 0) throw std::invalid_argument("The program was not decoded for this entry point");

    running_ = true;
    // Clears running_ on return and on any exception.
    struct RunningGuard {
        bool& running;
        ~RunningGuard() { running = false; }
    } guard{running_};
    // Each run starts with fresh registers and ESP at the top; earlier bytes in stack_ stay but
    // lie above ESP.
    return Machine(program, slots, stack_, currentLine_, dispatch).Execute(startOp);
}

}  // namespace dorirav
