#pragma once
// A decoded model program translated to x86-64 machine code that runs in our
// own process. Each op of the program becomes a short run of machine code;
// the model's registers live in host registers (EAX in EBX, ESP in R14D, EBP
// in R15D, the zero flag in EBP) and its memory is the ModelAddressSpace.
// Every access to model memory is checked against the three regions, every
// push and pop against the stack, and every return address against the
// table of translated instruction starts; a check that fails leaves the
// translated code with the fault the interpreter would report. Library calls
// leave through one C++ function that calls the entry through the dispatch's
// table, so that no exception ever unwinds through translated code.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "execution/executor.h"
#include "execution/fast_entries.h"

namespace dorirav {

// How translated code ended.
enum class NativeStatus : std::uint32_t { Running, Stopped, Faulted, Threw, Returned };

// What a fault that ended translated code was.
enum class NativeFault : std::uint32_t {
    StackPush,         // faultAddress: ESP
    StackPop,          // faultAddress: ESP
    Access,            // faultAddress: the address
    OutsideLibrary,    // faultAddress: EAX
    LibraryUnderflow,  //
    Return,            // faultAddress: the return address
    Decoded,           // faultAddress: the program's fault text index
};

// The C++ side of library calls from translated code.
struct NativeCalls {
    LibraryDispatch* dispatch = nullptr;
    const DirectEntryTable* directEntries = nullptr;
    std::int32_t* currentLine = nullptr;  // kept equal to the line cell around every call
    std::exception_ptr error;             // what a library call threw
    // Whether code that handles a notice may change the project (see
    // NoticesMayChangeProject), as it was at the start of the run or after
    // the last library call.
    bool noticesMayChangeProject = true;
};

// Where the empty cells point instead of a value: its precision byte holds
// no precision, so that the code of every form, which checks the precision
// of each value it reads and of each result it reshapes, finds nothing to do
// in place, without a check of its own.
std::uint8_t* NoCellValue();

// What translated code knows of the value a slot names, so that it can do
// the commonest operations on plain scalars in place. A filled cell holds:
// the slot still names that value, the value is a non-temporal 1 x 1
// scalar, `data` is its storage and `announces` says whether its changes are
// announced. Only C++ code can end any of that, so every run and every
// return from C++ code that may have done so empties the cells, as does a
// store of model code into the slot table; a slot store empties its own
// slot's cell.
struct NativeCell {
    std::uint8_t* data = nullptr;
    std::uint8_t* value = NoCellValue();  // the TOMEValue, whose precision the code reads and sets
    bool announces = true;                // a store into the value is followed by its notice
    bool listed = false;                  // in the frame's list of cells filled
};

// The state translated code starts from and leaves behind; the code reads
// and writes it by field offsets, hence plain fields only.
struct NativeFrame {
    std::uint32_t eax = 0;
    std::uint32_t esp = 0;
    std::uint32_t ebp = 0;
    std::uint32_t stackLow = 0;    // the lowest stack address
    std::uint32_t stackLimit = 0;  // stack bytes - 4: the furthest a word may start from stackLow
    std::uint32_t stackBytes = 0;
    std::uint32_t faultKind = 0;
    std::uint32_t faultOffset = 0;
    std::uint32_t faultAddress = 0;
    std::uint8_t* base = nullptr;  // of the ModelAddressSpace
    const LibraryDispatch::ValueTableView* valueTable = nullptr;
    NativeCalls* calls = nullptr;
    NativeCell* cells = nullptr;  // one per slot
    // The slots of the cells filled since they were last all empty; each
    // cell is listed once, so emptying costs what filling did.
    std::vector<std::uint32_t>* filledCells = nullptr;
};

// Empties every cell of the frame; called from translated code too.
void EmptyCells(NativeFrame* frame) noexcept;

class NativeProgram {
public:
    // Throws std::bad_alloc when no executable memory can be had.
    // `slotWords` choose the fast paths, as ModelProgram::Native says.
    static std::shared_ptr<const NativeProgram> Translate(const ModelProgram& program,
                                                          std::span<const std::uint32_t> slotWords);
    ~NativeProgram();
    NativeProgram(const NativeProgram&) = delete;
    NativeProgram& operator=(const NativeProgram&) = delete;

    // Runs the translation from the instruction at code offset `entry`, which
    // the program was decoded for, with the registers and regions of `frame`.
    NativeStatus Run(NativeFrame& frame, std::uint32_t entry) const;
    std::size_t CodeBytes() const;

private:
    struct Code;
    friend class Translator;
    NativeProgram();

    std::unique_ptr<Code> code_;
    // Where the machine code of each op starts, from the start of the code;
    // with the program's OpAtTable() it leads from a code offset to its
    // translation.
    std::vector<std::uint32_t> opStarts_;
    const std::int32_t* opAt_ = nullptr;
    // The calls the code may do in place, which it names by address.
    std::vector<CallSite> sites_;
    // What the entries of straight stretches check, which the code names by
    // address.
    std::vector<std::unique_ptr<StretchChecks>> stretchChecks_;
    NativeStatus (*enter_)(NativeFrame*, const void*) = nullptr;
};

}  // namespace dorirav
