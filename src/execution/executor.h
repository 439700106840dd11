#pragma once
// The model executor: an interpreter for the 32-bit x86 code the model
// compiler emits. A compiled image is decoded once into a compact instruction
// array (ModelProgram) and then run any number of times against fresh slot
// words. The executor has an address space of its own with three regions: the
// slot table (EDI points at its first word), a bounded stack and the
// current-line cell. Code is not addressable data, so a model can neither read
// nor rewrite it. Library slots hold addresses from a reserved range; calling
// one dispatches to the library through LibraryDispatch. Anything outside the
// emitted instruction forms, and every access outside the three regions, ends
// the run with an EModelCodeFault naming the code offset.
//
// A dispatch may pass value arguments as handles into a table of values and
// show the executor that table; a program bound to its library slots then
// calls the common entries on those values straight, without the dispatch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/library_table.h"
#include "model/run_errors.h"

namespace dorirav {

class TOMEValue;
class NativeProgram;
class ModelAddressSpace;
struct NativeCell;

// Where the slot table lies; EDI holds this address for the whole run.
inline constexpr std::uint32_t kSlotTableAddress = 0x00400000;
// The address the LineNumber slot must hold: the current-line cell.
inline constexpr std::uint32_t kLineCellAddress = 0x00010000;
// The stack grows down from here.
inline constexpr std::uint32_t kStackTopAddress = 0x7FFF0000;
// Library entry k is called through the address kLibraryBaseAddress + k.
inline constexpr std::uint32_t kLibraryBaseAddress = 0xFFFF0000;
// The return address of the outermost call: returning to it ends the run.
inline constexpr std::uint32_t kReturnSentinelAddress = 0xFFFE0000;

inline constexpr std::size_t kDefaultStackBytes = std::size_t{1} << 20;

// Value handles are kFirstValueHandle + an index into a dispatch's value table.
inline constexpr std::uint32_t kFirstValueHandle = 0x10000000;

[[noreturn, gnu::cold, gnu::noinline]] void InvalidValueReference();

// The value `handle` names in `values`; any other word is an EModelRunError.
inline TOMEValue* ValueOfHandle(std::span<TOMEValue* const> values, std::uint32_t handle) {
    const std::uint32_t index = handle - kFirstValueHandle;
    if (index >= values.size()) [[unlikely]]
        InvalidValueReference();
    return values[index];
}

// A call of the library function `Function` as compiled code makes it:
// each parameter made from its index by `argument.template
// operator()<Parameter>(index)`, the answer being what the call leaves in EAX
// (a condition as 1 or 0, otherwise 0).
template <auto Function>
struct LibraryFunction;

template <class Result, class... Parameters, Result (*Function)(Parameters...)>
struct LibraryFunction<Function> {
    static constexpr std::size_t kArity = sizeof...(Parameters);

    template <class Argument>
    [[gnu::always_inline]] static std::uint32_t Call(const Argument& argument) {
        return [&]<std::size_t... Index>(std::index_sequence<Index...>) -> std::uint32_t {
            if constexpr (std::is_same_v<Result, bool>) {
                return Function(argument.template operator()<Parameters>(Index)...) ? 1u : 0u;
            } else {
                Function(argument.template operator()<Parameters>(Index)...);
                return 0;
            }
        }(std::index_sequence_for<Parameters...>{});
    }
};

// Stack words each library entry removes; -1 for the entry that is data.
const std::array<std::int8_t, kLibraryEntryCount>& LibraryArgumentCounts();

// The word a library slot holds for the executor.
inline constexpr std::uint32_t LibrarySlotWord(LibraryEntry entry) {
    return kLibraryBaseAddress + static_cast<std::uint32_t>(entry);
}

// A fault of the model's code: an instruction the executor does not know, a
// jump outside the code, an access outside the model's data, a stack overflow.
class EModelCodeFault : public EModelRunError {
public:
    EModelCodeFault(const std::string& what, std::uint32_t codeOffset);
    // The offset of the faulting instruction from the first code byte.
    std::uint32_t CodeOffset() const { return codeOffset_; }

private:
    std::uint32_t codeOffset_;
};

// The arguments of one library call where they lie on the executor's stack:
// words of 4 bytes, the last pushed on top. Indexed in pushed order.
class StackArguments {
public:
    StackArguments(const std::uint8_t* top, std::uint32_t count) : top_(top), count_(count) {}
    const std::uint8_t* Top() const { return top_; }
    std::uint32_t Count() const { return count_; }
    std::uint32_t operator[](std::uint32_t index) const {
        std::uint32_t word;
        std::memcpy(&word, top_ + 4 * (count_ - 1 - index), 4);
        return word;
    }

private:
    const std::uint8_t* top_;
    std::uint32_t count_;
};

class LibraryDispatch;

// A library entry the executor calls without going through Call, with as
// many argument words as the library table gives the entry. A stack entry
// finds them on the stack from `stackTop` up; a slot entry, used when the
// words were just pushed from slots, reads the words of the slots `run`
// names (in pushed order) and so need not wait for the pushes to land.
using DirectEntry = std::uint32_t (*)(LibraryDispatch& dispatch, const std::uint8_t* stackTop);
using SlotEntry = std::uint32_t (*)(LibraryDispatch& dispatch, const std::uint32_t* slots, const std::int32_t* run);
struct DirectEntryTable {
    std::array<DirectEntry, kLibraryEntryCount> fromStack{};
    std::array<SlotEntry, kLibraryEntryCount> fromSlots{};
};

// The library as the executor sees it. The arguments of a call arrive in the
// order the code pushed them; the executor removes them from the stack (the
// count comes from the library table) and puts the answer into EAX. A
// dispatch that offers direct entries is called through them instead of Call.
class LibraryDispatch {
public:
    LibraryDispatch() = default;
    virtual ~LibraryDispatch() = default;
    virtual std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) = 0;

    // One entry per library entry, or null when every call goes through Call.
    const DirectEntryTable* DirectEntries() const { return directEntries_; }
    // The values the handles of value arguments name, for a dispatch that
    // takes them so; empty otherwise. Read at every call, as it may change
    // between calls.
    std::span<TOMEValue* const> ValueTable() const { return {valueTable_.values, valueTable_.count}; }

    // The value table as translated code reads it at every call.
    struct ValueTableView {
        TOMEValue* const* values = nullptr;
        std::size_t count = 0;
    };
    const ValueTableView* ValueTableCell() const { return &valueTable_; }

    // A stop requested during a call ends the running model after that call.
    void RequestStop() { stopRequested_ = true; }
    void ClearStop() { stopRequested_ = false; }
    bool StopRequested() const { return stopRequested_; }

protected:
    explicit LibraryDispatch(const DirectEntryTable& directEntries) : directEntries_(&directEntries) {}
    void SetValueTable(std::span<TOMEValue* const> values) { valueTable_ = {values.data(), values.size()}; }

private:
    const DirectEntryTable* directEntries_ = nullptr;
    ValueTableView valueTable_;
    bool stopRequested_ = false;
};

// One library call as a TracingDispatch saw it.
struct LibraryCallRecord {
    LibraryEntry entry;
    std::int32_t line;  // the current line when the call was made
    std::vector<std::uint32_t> arguments;
    std::uint32_t result;
    friend bool operator==(const LibraryCallRecord&, const LibraryCallRecord&) = default;
};

// Records every call, then passes it on; a stop the inner dispatch requests is
// passed back to the executor.
class TracingDispatch : public LibraryDispatch {
public:
    TracingDispatch(LibraryDispatch& inner, const std::int32_t& currentLine)
        : inner_(inner), currentLine_(currentLine) {}

    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) override;
    const std::vector<LibraryCallRecord>& Calls() const { return calls_; }

private:
    LibraryDispatch& inner_;
    const std::int32_t& currentLine_;
    std::vector<LibraryCallRecord> calls_;
};

enum class OpCode : std::uint8_t {
    PushEbp, PopEbp, MovEbpEsp, MovEspEbp, PushEax, PopEax, Ret,
    PushSlot, LoadSlot, StoreSlot,      // operand: slot index
    PushFrame, LoadFrame, StoreFrame,   // operand: displacement from EBP
    PushImmediate,                      // operand: the pushed word
    StoreThroughEax,                    // operand: the stored word
    CallEax, OrAlAl,
    Jz, Jmp, Call,                      // operand: index of the target op
    Fault,                              // operand: index into the fault texts
    // Fused sequences, each standing for instructions that follow each other:
    LineRecord,   // LoadSlot then StoreThroughEax: operand slot index, extra the stored word
    PushSlots,    // `count` PushSlot: extra where their slots begin in SlotRuns()
    CallLibrary,  // `count` PushSlot, LoadSlot, CallEax: extra where the pushed slots begin in
                  // SlotRuns(), followed there by the loaded slot
    CallLibraryJz,  // CallLibrary, OrAlAl, Jz: operand index of the target op
    // A CallLibrary of one entry, made by ModelProgram::BindLibrary: the
    // call goes straight to the library on the values of the dispatch's
    // value table while the callee slot holds that entry's word, else the
    // CallLibrary way.
    CallAssign, CallAdd, CallSub, CallMult, CallDiv,
    CallLT, CallGT, CallGE, CallLE, CallNE, CallEQ,
    CallAnd, CallOr, CallNot, CallTest, CallIncrement, CallDecrement,
    CallTestJz,  // the same for a CallLibraryJz of Test
};
inline constexpr std::size_t kOpCodeCount = static_cast<std::size_t>(OpCode::CallTestJz) + 1;

struct Op {
    OpCode code;
    std::uint16_t count = 0;  // the slot pushes a fused op starts with
    std::uint32_t offset;     // code offset of the (first) instruction, for faults and return addresses
    std::int32_t operand;
    std::int32_t extra = 0;
};

// The ops that may go on at the op their operand names, other than calls of
// model functions: a jump of one back to an earlier op makes a loop.
inline bool JumpsWithinFunction(OpCode code) {
    return code == OpCode::Jz || code == OpCode::Jmp || code == OpCode::CallLibraryJz || code == OpCode::CallTestJz;
}

// A compiled image decoded for the executor. Decoding follows the code from
// the entry points, so bytes that no path reaches (the closing banner, for
// one) are never decoded. A bad instruction on some path becomes a fault op
// that ends the run only when it is reached. Sequences the code generator
// emits together (line records, library calls, runs of argument pushes)
// become one op each; a jump into the middle of one decodes the rest apart.
class ModelProgram {
public:
    // `image` is the slot table (4 bytes per slot) followed by the code;
    // `entries` are code offsets the program may be started at. Throws
    // EModelRunError when the image is shorter than its slot table or too big.
    static ModelProgram Decode(std::span<const std::uint8_t> image, std::size_t slotCount,
                               std::span<const std::int32_t> entries);

    std::size_t SlotCount() const { return slotCount_; }
    std::size_t CodeSize() const { return opAtOffset_.size() - 1; }
    std::uint32_t CodeAddress() const { return kSlotTableAddress + static_cast<std::uint32_t>(4 * slotCount_); }
    const std::vector<Op>& Ops() const { return ops_; }
    // The op an instruction starting at `codeOffset` was decoded to; -1 when
    // no decoded path reaches that offset.
    std::int32_t OpAt(std::uint32_t codeOffset) const {
        return codeOffset < opAtOffset_.size() ? opAtOffset_[codeOffset] : -1;
    }
    // Whether some jump goes back to code before its own: whether the
    // program may run an op more than once in a call (calls of its
    // functions aside).
    bool HasLoops() const { return hasLoops_; }
    // Whether running the program as machine code beats interpreting it, as
    // the last BindLibrary found: when it loops, or when most of its calls
    // that may be done in place name values that calls before them named,
    // and so find what they need ready. A short program of calls on values
    // each named once runs each op once per call, where the interpreter is
    // as fast.
    bool RepaysTranslation() const { return repaysTranslation_; }
    // OpAt for every offset up to and including CodeSize(), for code that
    // looks offsets up itself.
    const std::int32_t* OpAtTable() const { return opAtOffset_.data(); }
    const std::string& FaultText(std::int32_t index) const { return faultTexts_[static_cast<std::size_t>(index)]; }
    // The slot indexes of the PushSlots and library call ops, one run after another.
    const std::vector<std::int32_t>& SlotRuns() const { return slotRuns_; }

    // Turns each library call whose callee slot holds, in `slotWords` (the
    // slot table every run starts from), the word of an entry the executor
    // can call straight into the op of that entry; binding again first
    // undoes the last binding. The ops still check the slot at every call,
    // since code can store into the slot table.
    void BindLibrary(std::span<const std::uint32_t> slotWords);

    // The program translated to machine code, made on first use and then
    // kept with the program (and shared by its copies) until it is bound
    // again. Library calls through slots that hold an entry's word in
    // `slotWords` get that entry's fast path, behind a check of the word.
    const NativeProgram& Native(std::span<const std::uint32_t> slotWords) const;

private:
    // Whether, run once in decode order, at least half of the calls that may
    // be done in place (of the entries `slotWords` name) would find the
    // cells of all their slots filled by earlier calls.
    bool InPlaceCallsMostlyFindTheirCells(std::span<const std::uint32_t> slotWords) const;

    friend class ProgramDecoder;
    ModelProgram() = default;

    std::size_t slotCount_ = 0;
    bool hasLoops_ = false;
    bool repaysTranslation_ = false;
    std::vector<Op> ops_;
    std::vector<std::int32_t> opAtOffset_;  // one per code byte, plus the end of the code
    std::vector<std::string> faultTexts_;
    std::vector<std::int32_t> slotRuns_;
    mutable std::shared_ptr<const NativeProgram> native_;
};

// How an Executor runs programs: by interpreting the decoded ops, or by
// running their translation to machine code. Native is available only on
// x86-64.
enum class ExecutorKind : std::uint8_t { Interpret, Native };

bool NativeExecutionAvailable();
// Native where it is available, else Interpret.
ExecutorKind DefaultExecutorKind();
// "interpret" or "native" (when available); nullopt for anything else.
std::optional<ExecutorKind> ParseExecutorKind(std::string_view name);
std::string_view ExecutorKindName(ExecutorKind kind);

struct RunOutcome {
    std::uint32_t eax = 0;
    bool stopped = false;  // the dispatch requested a stop
};

class Executor {
public:
    // The LineNumber slot's cell is `currentLine`: the code's line records go
    // straight into it.
    explicit Executor(std::int32_t& currentLine, std::size_t stackBytes = kDefaultStackBytes,
                      ExecutorKind kind = DefaultExecutorKind());
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    ExecutorKind Kind() const { return kind_; }
    // Throws std::invalid_argument for Native where it is not available.
    void SetKind(ExecutorKind kind);
    // Native runs translate the programs that repay it
    // (ModelProgram::RepaysTranslation) and interpret the others, unless
    // every program is to be translated (as when the two ways are compared).
    void TranslateEveryProgram(bool every) { translateEveryProgram_ = every; }
    // Calls the function at `entryOffset` (one of the entries the program was
    // decoded for) with EDI at the slot table, whose words are `slots`; the
    // code reads and writes them in place. Throws EModelCodeFault for a fault
    // of the code; exceptions from the dispatch pass through. Not re-entrant.
    RunOutcome Run(const ModelProgram& program, std::int32_t entryOffset, std::span<std::uint32_t> slots,
                   LibraryDispatch& dispatch);

private:
    RunOutcome RunNative(const ModelProgram& program, std::uint32_t entry, std::span<std::uint32_t> slots,
                         LibraryDispatch& dispatch);

    std::int32_t& currentLine_;
    std::vector<std::uint8_t> stack_;
    ExecutorKind kind_;
    bool translateEveryProgram_ = false;
    // The model's address space for native runs, reserved on the first one.
    std::unique_ptr<ModelAddressSpace> space_;
    // What native runs know of the values their slots name (see NativeCell).
    std::vector<NativeCell> cells_;
    std::vector<std::uint32_t> filledCells_;
    bool running_ = false;
};

}  // namespace dorirav
