#include "execution/executor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "execution/address_space.h"
#include "execution/native_program.h"
#include "runtime/library_operators.h"

namespace dorirav {
namespace {

constexpr std::size_t kMaxLibraryArguments = 8;
constexpr std::size_t kMinStackBytes = 16;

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

// Writes the words of the `count` slots `run` names below `base`, as pushes
// would; count is at most kMaxLibraryArguments. Unrolled, as argument runs
// are short.
[[gnu::always_inline]] inline void PushWords(std::uint8_t* base, const std::uint32_t* slots, const std::int32_t* run,
                                             std::uint32_t count) {
    const auto pushed = [&](std::uint32_t index) __attribute__((always_inline)) {
        std::memcpy(base - 4 * (index + 1), &slots[run[index]], 4);
    };
    static_assert(kMaxLibraryArguments == 8);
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

// A library function whose parameters are all values, called on the values
// that the argument words of a fused call name.
template <auto Function>
struct ValueCall {
    static constexpr std::uint32_t kArity = LibraryFunction<Function>::kArity;

    using Words = std::array<std::uint32_t, kArity>;

    // `words` are the argument words in pushed order.
    [[gnu::always_inline]] static std::uint32_t Call(std::span<TOMEValue* const> values, Words words) {
        return LibraryFunction<Function>::Call([&]<class Parameter>(std::size_t index) {
            static_assert(std::is_same_v<Parameter, TOMEValue*>, "every parameter is a value");
            return ValueOfHandle(values, words[index]);
        });
    }
};

// The entries with ops of their own, in the order of their op codes from
// CallAssign on. X(name) stands for LibraryEntry::name, library::name and
// OpCode::Call##name.
#define DORIRAV_DIRECT_ENTRIES(X)                                                                                 \
    X(Assign) X(Add) X(Sub) X(Mult) X(Div) X(LT) X(GT) X(GE) X(LE) X(NE) X(EQ) X(And) X(Or) X(Not) X(Test) \
    X(Increment) X(Decrement)

struct DirectCall {
    LibraryEntry entry;
    OpCode code;
    std::uint32_t arity;
};

constexpr DirectCall kDirectCalls[] = {
#define DORIRAV_DIRECT_CALL(Name) \
    {LibraryEntry::Name, OpCode::Call##Name, ValueCall<&library::Name>::kArity},
    DORIRAV_DIRECT_ENTRIES(DORIRAV_DIRECT_CALL)
#undef DORIRAV_DIRECT_CALL
};

constexpr bool DirectCallsFollowTheirOpCodes() {
    for (std::size_t index = 0; index < std::size(kDirectCalls); ++index) {
        if (kDirectCalls[index].code != static_cast<OpCode>(static_cast<std::size_t>(OpCode::CallAssign) + index))
            return false;
    }
    return static_cast<std::size_t>(OpCode::CallAssign) + std::size(kDirectCalls) ==
           static_cast<std::size_t>(OpCode::CallTestJz);
}
static_assert(DirectCallsFollowTheirOpCodes());

// The registers and regions of one run.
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

    // Threaded dispatch: every op ends with its own jump to the handler of
    // the next, which the processor predicts far better than one shared
    // jump (hence no cross-jumping, which would merge those jumps). The
    // registers and the regions' bounds are locals, so that they stay in
    // machine registers. Packing a few argument words into vector registers
    // takes more instructions than it saves, hence no SLP vectorising.
    // Only GCC takes these options per function; clang keeps the handlers'
    // jumps apart on its own.
#if defined(__GNUC__) && !defined(__clang__)
    __attribute__((optimize("no-crossjumping", "no-tree-slp-vectorize")))
#endif
    RunOutcome Execute(std::int32_t startOp) {
#define DORIRAV_PLAIN_LABELS                                                                            \
    &&PushEbp, &&PopEbp, &&MovEbpEsp, &&MovEspEbp, &&PushEax, &&PopEax, &&Ret, &&PushSlot, &&LoadSlot, \
    &&StoreSlot, &&PushFrame, &&LoadFrame, &&StoreFrame, &&PushImmediate, &&StoreThroughEax, &&CallEax, \
    &&OrAlAl, &&Jz, &&Jmp, &&Call, &&Fault, &&LineRecord, &&PushSlots, &&CallLibrary, &&CallLibraryJz,
#define DORIRAV_BOUND_LABEL(Name) &&Call##Name,
#define DORIRAV_UNBOUND_LABEL(Name) &&CallLibrary,
        static constexpr const void* kBoundHandlers[] = {
            DORIRAV_PLAIN_LABELS DORIRAV_DIRECT_ENTRIES(DORIRAV_BOUND_LABEL) &&CallTestJz,
        };
        // For a dispatch without values, whose calls must all go through it.
        static constexpr const void* kUnboundHandlers[] = {
            DORIRAV_PLAIN_LABELS DORIRAV_DIRECT_ENTRIES(DORIRAV_UNBOUND_LABEL) &&CallLibraryJz,
        };
#undef DORIRAV_UNBOUND_LABEL
#undef DORIRAV_BOUND_LABEL
#undef DORIRAV_PLAIN_LABELS
        static_assert(std::size(kBoundHandlers) == kOpCodeCount && std::size(kUnboundHandlers) == kOpCodeCount);

        const Op* const ops = program_.Ops().data();
        const std::int32_t* const slotRuns = program_.SlotRuns().data();
        std::uint32_t* const slots = slots_;
        std::uint8_t* const stack = stack_;
        const std::uint32_t stackBytes = stackBytes_;
        const std::uint32_t stackLow = stackLow_;
        const std::array<std::int8_t, kLibraryEntryCount>& argumentCounts = LibraryArgumentCounts();
        LibraryDispatch& dispatch = dispatch_;
        // A table that empties during the run makes bound calls fail on
        // their handles, as calls through the dispatch would.
        const void* const* const handlers = dispatch.ValueTable().empty() ? kUnboundHandlers : kBoundHandlers;
        const DirectEntryTable* const directEntries = dispatch.DirectEntries();
        const std::uint32_t codeAddress = program_.CodeAddress();
        std::int32_t* const currentLine = &currentLine_;
        std::uint32_t eax = 0;
        std::uint32_t ebp = 0;
        std::uint32_t esp = kStackTopAddress;
        bool zeroFlag = false;
        const Op* op = ops + startOp;

        // Each takes the code offset of the instruction it stands for.
        const auto push = [&](std::uint32_t offset, std::uint32_t value) __attribute__((always_inline)) {
            const std::uint32_t top = esp - 4;
            if (top - stackLow > stackBytes - 4) [[unlikely]]
                StackFault(offset, esp, true);
            std::memcpy(stack + (top - stackLow), &value, 4);
            esp = top;
        };
        const auto pop = [&](std::uint32_t offset) __attribute__((always_inline)) {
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
            const std::uint32_t entry = eax - kLibraryBaseAddress;
            if (entry >= kLibraryEntryCount || argumentCounts[entry] < 0) [[unlikely]]
                OutsideLibraryFault(offset, eax);
            const auto count = static_cast<std::uint32_t>(argumentCounts[entry]);
            const std::uint32_t depth = esp - stackLow;
            if (depth > stackBytes || stackBytes - depth < 4 * count) [[unlikely]]
                throw EModelCodeFault("Stack underflow in a library call", offset);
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
            const std::uint32_t word = slots[run[count]];
            const std::uint32_t entry = word - kLibraryBaseAddress;
            const std::uint32_t depth = esp - stackLow;
            if (entry < kLibraryEntryCount && argumentCounts[entry] == static_cast<int>(count) &&
                depth <= stackBytes && depth >= 4 * count) [[likely]] {
                PushWords(stack + depth, slots, run, count);
                if (directEntries != nullptr) {
                    eax = directEntries->fromSlots[entry](dispatch_, slots, run);
                } else {
                    eax = Dispatch(entry, StackArguments(stack + depth - 4 * count, count), nullptr);
                }
                return dispatch_.StopRequested();
            }
            pushSlots(fused.offset, run, count);
            eax = word;
            return callLibrary(fused.offset + 6 * count + 6);
        };
        // A fused call bound to the entry of `Function`: while the callee
        // slot still holds that entry's word, the call goes straight to the
        // library on the dispatch's values; false when it has to go the
        // CallLibrary way instead. A call that bypasses the dispatch gives it
        // no chance to ask for a stop, so only the other way looks for one.
        const auto callBound = [&]<auto Function>(const Op& fused, LibraryEntry entry)
                                   __attribute__((always_inline)) {
            using Call = ValueCall<Function>;
            constexpr std::uint32_t count = Call::kArity;
            const std::int32_t* const run = slotRuns + fused.extra;
            const std::uint32_t depth = esp - stackLow;
            // depth within [4 * count, stackBytes], in one comparison.
            static_assert(4 * count <= kMinStackBytes);
            if (slots[run[count]] == LibrarySlotWord(entry) && depth - 4 * count <= stackBytes - 4 * count) [[likely]] {
                // Read once: the stores of the pushes might otherwise be taken to change them.
                typename Call::Words words;
                for (std::uint32_t index = 0; index < count; ++index) words[index] = slots[run[index]];
                for (std::uint32_t index = 0; index < count; ++index)
                    std::memcpy(stack + depth - 4 * (index + 1), &words[index], 4);
                eax = Call::Call(dispatch.ValueTable(), words);
                return true;
            }
            return false;
        };

#define DORIRAV_DISPATCH() goto* handlers[static_cast<std::size_t>(op->code)]
#define DORIRAV_NEXT()      \
    do {                    \
        ++op;               \
        DORIRAV_DISPATCH(); \
    } while (false)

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
        Write(op->offset, eax, static_cast<std::uint32_t>(op->operand));
        DORIRAV_NEXT();
    CallEax:
        if (callLibrary(op->offset)) return RunOutcome{eax, true};
        DORIRAV_NEXT();
    OrAlAl:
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
        push(op->offset, codeAddress + op->offset + 5);
        op = ops + op->operand;
        DORIRAV_DISPATCH();
    Fault:
        throw EModelCodeFault(program_.FaultText(op->operand), op->offset);
    LineRecord:
        eax = slots[op->operand];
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
        if (callFused(*op)) return RunOutcome{eax, true};
        DORIRAV_NEXT();
    CallLibraryJz:
        if (callFused(*op)) return RunOutcome{eax, true};
        zeroFlag = (eax & 0xFF) == 0;
        if (zeroFlag) {
            op = ops + op->operand;
            DORIRAV_DISPATCH();
        }
        DORIRAV_NEXT();
#define DORIRAV_DIRECT_HANDLER(Name)                                                 \
    Call##Name:                                                                      \
        if (!callBound.template operator()<&library::Name>(*op, LibraryEntry::Name)) \
            goto CallLibrary;                                                        \
        DORIRAV_NEXT();
        DORIRAV_DIRECT_ENTRIES(DORIRAV_DIRECT_HANDLER)
#undef DORIRAV_DIRECT_HANDLER
    CallTestJz:
        if (!callBound.template operator()<&library::Test>(*op, LibraryEntry::Test)) goto CallLibraryJz;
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
        if (directEntries != nullptr) return directEntries->fromStack[entry](dispatch_, arguments.Top());
        std::array<std::uint32_t, kMaxLibraryArguments> words;
        for (std::uint32_t index = 0; index < arguments.Count(); ++index) words[index] = arguments[index];
        return dispatch_.Call(static_cast<LibraryEntry>(entry), std::span(words.data(), arguments.Count()));
    }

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

    [[noreturn, gnu::cold, gnu::noinline]] static void AccessFault(std::uint32_t offset, std::uint32_t address) {
        throw EModelCodeFault("Access to address " + Hex(address) + " outside the model's data", offset);
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void OutsideLibraryFault(std::uint32_t offset, std::uint32_t address) {
        throw EModelCodeFault("Call to address " + Hex(address) + " outside the library", offset);
    }

    [[noreturn, gnu::cold, gnu::noinline]] void StackFault(std::uint32_t offset, std::uint32_t esp, bool pushing) const {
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

#undef DORIRAV_DIRECT_ENTRIES

void InvalidValueReference() { throw EModelRunError("Invalid value reference"); }

const std::array<std::int8_t, kLibraryEntryCount>& LibraryArgumentCounts() {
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

void ModelProgram::BindLibrary(std::span<const std::uint32_t> slotWords) {
    if (slotWords.size() != slotCount_) throw std::invalid_argument("Slot words do not match the program");
    native_.reset();
    const auto& argumentCounts = LibraryArgumentCounts();
    for (Op& op : ops_) {
        // Undo the last binding.
        if (op.code == OpCode::CallTestJz) {
            op.code = OpCode::CallLibraryJz;
        } else if (op.code >= OpCode::CallAssign) {
            op.code = OpCode::CallLibrary;
        }
        if (op.code != OpCode::CallLibrary && op.code != OpCode::CallLibraryJz) continue;

        const std::uint32_t entry =
            slotWords[static_cast<std::size_t>(slotRuns_[op.extra + op.count])] - kLibraryBaseAddress;
        const auto call = std::ranges::find_if(kDirectCalls, [entry](const DirectCall& candidate) {
            return static_cast<std::uint32_t>(candidate.entry) == entry;
        });
        // The bound op takes exactly the words the call pushes, as the library table has it.
        if (call == std::end(kDirectCalls) || call->arity != op.count || argumentCounts[entry] != op.count) continue;
        if (op.code == OpCode::CallLibrary) {
            op.code = call->code;
        } else if (call->entry == LibraryEntry::Test) {
            op.code = OpCode::CallTestJz;
        }
    }
    repaysTranslation_ = hasLoops_ || InPlaceCallsMostlyFindTheirCells(slotWords);
}

bool ModelProgram::InPlaceCallsMostlyFindTheirCells(std::span<const std::uint32_t> slotWords) const {
    // A call done in place finds its cells once earlier calls of that kind
    // have filled them: one that does not find them all fills them all.
    std::vector<bool> filled(slotCount_);
    std::size_t calls = 0;
    std::size_t found = 0;
    for (const Op& op : ops_) {
        // The ops from CallLibrary on are the library calls, bound or not.
        if (op.code < OpCode::CallLibrary) continue;
        const std::uint32_t entry =
            slotWords[static_cast<std::size_t>(slotRuns_[op.extra + op.count])] - kLibraryBaseAddress;
        if (entry >= kLibraryEntryCount || !HasInPlaceForm(static_cast<LibraryEntry>(entry)) ||
            LibraryArgumentCounts()[entry] != op.count)
            continue;
        ++calls;
        bool ready = true;
        for (std::uint32_t index = 0; index < op.count; ++index) {
            const auto slot = static_cast<std::size_t>(slotRuns_[op.extra + index]);
            if (slot < filled.size() && !filled[slot]) {
                filled[slot] = true;
                ready = false;
            }
        }
        if (ready) ++found;
    }
    return calls > 0 && 2 * found >= calls;
}

EModelCodeFault::EModelCodeFault(const std::string& what, std::uint32_t codeOffset)
    : EModelRunError(what + " at code offset " + Hex(codeOffset)), codeOffset_(codeOffset) {}

std::uint32_t TracingDispatch::Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) {
    const std::int32_t line = currentLine_;
    const std::uint32_t result = inner_.Call(entry, arguments);
    calls_.push_back({entry, line, {arguments.begin(), arguments.end()}, result});
    if (inner_.StopRequested()) RequestStop();
    return result;
}

Executor::Executor(std::int32_t& currentLine, std::size_t stackBytes, ExecutorKind kind)
    : currentLine_(currentLine), kind_(kind) {
    SetKind(kind);
    if (stackBytes < kMinStackBytes || stackBytes > (std::size_t{1} << 28) || stackBytes % 4 != 0) {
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
    if (kind_ == ExecutorKind::Native && (program.RepaysTranslation() || translateEveryProgram_))
        return RunNative(program, entry, slots, dispatch);
    return Machine(program, slots, stack_, currentLine_, dispatch).Execute(startOp);
}

}  // namespace dorirav
