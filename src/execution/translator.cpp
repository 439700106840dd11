// Translation of decoded model programs to x86-64 machine code.
//
// The encoding is done by xbyak: it is header-only, so it adds nothing to
// link or ship, it encodes each instruction from a call that reads like the
// instruction itself, and its labels resolve forward jumps for us. asmjit
// would do as well but brings a shared library and a compiler layer we have
// no use for, since every op maps to a fixed sequence.
//
// Bounds are checked by compare-and-branch rather than by guard pages and a
// fault handler: the checks are a subtraction, a compare and a branch that is
// never taken, they report the exact fault the interpreter reports without a
// signal handler in a process that also runs a window, and the address space
// reservation still keeps any access inside 4 GiB of our own memory.

#include <algorithm>
#include <cstddef>
#include <array>
#include <optional>
#include <utility>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>
#include <xbyak/xbyak.h>

#include "execution/code_writer.h"
#include "execution/fast_entries.h"
#include "execution/form_stencils.h"
#include "execution/in_place_calls.h"
#include "execution/loop_versions.h"
#include "execution/native_program.h"

namespace dorirav {

static_assert(std::is_standard_layout_v<NativeFrame>, "translated code reads the frame by field offsets");

// The machine code lives in pages of its own, writable while it is made and
// then only readable and executable: no other data shares a page with it,
// which would either fault or make every write look like a change of code.
class CodePages {
public:
    explicit CodePages(std::size_t bytes) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        bytes_ = (bytes + page - 1) / page * page;
        void* pages = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        pages_ = static_cast<std::uint8_t*>(pages);
    }
    ~CodePages() { munmap(pages_, bytes_); }
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;

    std::uint8_t* Pages() const { return pages_; }
    std::size_t Bytes() const { return bytes_; }
    void MakeExecutable() const {
        if (mprotect(pages_, bytes_, PROT_READ | PROT_EXEC) != 0) throw std::bad_alloc();
    }

private:
    std::uint8_t* pages_ = nullptr;
    std::size_t bytes_ = 0;
};

struct NativeProgram::Code {
    explicit Code(std::size_t bytes) : pages(bytes), generator(pages.Bytes(), pages.Pages()) {}
    CodePages pages;
    Xbyak::CodeGenerator generator;
};

namespace {

constexpr std::uint64_t StatusWord(NativeStatus status) { return std::uint64_t{static_cast<std::uint32_t>(status)} << 32; }

// Runs a library call with the current line where the library sees it,
// answering the result in the low word and a NativeStatus in the high word.
template <class Call>
std::uint64_t CallLibrary(NativeFrame* frame, const Call& call) noexcept {
    NativeCalls& calls = *frame->calls;
    std::int32_t* const lineCell = reinterpret_cast<std::int32_t*>(frame->base + kLineCellAddress);
    *calls.currentLine = *lineCell;
    std::uint32_t result;
    try {
        result = call(calls);
    } catch (...) {
        calls.error = std::current_exception();
        return StatusWord(NativeStatus::Threw);
    }
    EmptyCells(frame);
    calls.noticesMayChangeProject = NoticesMayChangeProject();
    *lineCell = *calls.currentLine;
    return (calls.dispatch->StopRequested() ? StatusWord(NativeStatus::Stopped) : 0) | result;
}

// The call of entry `entry` (checked by the caller) on the words at `top`.
std::uint32_t CallFromStack(const NativeCalls& calls, std::uint32_t entry, const std::uint8_t* top) {
    if (calls.directEntries != nullptr) return calls.directEntries->fromStack[entry](*calls.dispatch, top);
    const auto count = static_cast<std::uint32_t>(LibraryArgumentCounts()[entry]);
    const StackArguments arguments(top, count);
    std::array<std::uint32_t, 8> words{};
    for (std::uint32_t index = 0; index < count && index < words.size(); ++index) words[index] = arguments[index];
    return calls.dispatch->Call(static_cast<LibraryEntry>(entry), std::span(words.data(), count));
}

// Calls library entry `entry` (checked by the caller) on the words the model
// pushed, which start `depth` bytes above the lowest stack address.
std::uint64_t CallLibraryEntry(NativeFrame* frame, std::uint32_t entry, std::uint32_t depth) noexcept {
    const std::uint8_t* top = frame->base + frame->stackLow + depth;
    return CallLibrary(frame, [&](const NativeCalls& calls) { return CallFromStack(calls, entry, top); });
}

// The call of a site whose slots have just been pushed, as its arguments, at
// `top`, while the callee slot holds the word it held at translation: the
// words are read from the slots rather than from the stack, where the
// pushes may not have landed yet.
std::uint64_t CallSiteEntry(NativeFrame* frame, const CallSite* site, const std::uint8_t* top) noexcept {
    return CallLibrary(frame, [&](const NativeCalls& calls) {
        if (calls.directEntries == nullptr) return CallFromStack(calls, site->entry, top);
        const auto* slots = reinterpret_cast<const std::uint32_t*>(frame->base + kSlotTableAddress);
        return calls.directEntries->fromSlots[site->entry](*calls.dispatch, slots, site->slots);
    });
}

// A conservative bound on the machine code of a program.
std::size_t CodeBound(const ModelProgram& program) {
    std::size_t bytes = 4096;
    for (const Op& op : program.Ops()) bytes += 512 + 192 * std::size_t{op.count};
    // Loops may have two more versions, straight stretches one.
    return 3 * bytes;
}

}  // namespace

using namespace Xbyak::util;

class Translator : CodeWriter {
public:
    Translator(const ModelProgram& program, std::span<const std::uint32_t> slotWords, NativeProgram& native,
               Xbyak::CodeGenerator& code)
        : CodeWriter(code), program_(program), slotWords_(slotWords), native_(native), inPlace_(code), siteForms_(code),
          loopVersions_(code, program, slotWords),
          opStarts_(program.Ops().size()) {}

    void Translate() {
        // Code holds the addresses of these: no reallocation after this.
        native_.opStarts_.resize(program_.Ops().size());
        native_.sites_.reserve(program_.Ops().size());
        cold_.reserve(program_.Ops().size());
        coldJumps_.reserve(program_.Ops().size());
        sharedInPlaceCalls_.reserve(program_.Ops().size());
        native_.opAt_ = program_.OpAtTable();
        EmitEntry();
        EmitExits();
        const std::vector<Op>& ops = program_.Ops();
        const std::vector<bool> inLoop = OpsInLoops();
        const std::vector<LoopVersions::Loop> loops = loopVersions_.Find();
        std::vector<LoopVersions::Entry> loopEntries;
        bodyStarts_.resize(ops.size());
        auto nextLoop = loops.begin();
        for (std::size_t index = 0; index < ops.size(); ++index) {
            opStarts_[index] = c_.getSize();
            if (nextLoop != loops.end() && nextLoop->first == index) {
                loopEntries.push_back(
                    nextLoop->straight
                        ? loopVersions_.EmitStretchEntry(
                              *nextLoop, *native_.stretchChecks_.emplace_back(std::make_unique<StretchChecks>()))
                        : loopVersions_.EmitEntry(*nextLoop));
                ++nextLoop;
            }
            bodyStarts_[index] = c_.getSize();
            EmitOp(ops[index], inLoop[index]);
        }
        for (const auto& [jump, op] : branches_) Land(jump, c_.getCode() + opStarts_[static_cast<std::size_t>(op)]);
        for (std::size_t loop = 0; loop < loops.size(); ++loop) {
            if (const std::optional<Forward>& checked = loopEntries[loop].checked)
                Land(*checked, loopVersions_.EmitVersion(loops[loop], false, bodyStarts_));
            Land(loopEntries[loop].known, loopVersions_.EmitVersion(loops[loop], true, bodyStarts_));
        }
        EmitColdCalls();
        EmitLineStubs();
        EmitSharedInPlaceCalls();
        c_.ready();
        native_.enter_ = reinterpret_cast<NativeStatus (*)(NativeFrame*, const void*)>(
            const_cast<std::uint8_t*>(c_.getCode()));
        for (std::size_t index = 0; index < ops.size(); ++index)
            native_.opStarts_[index] = static_cast<std::uint32_t>(opStarts_[index]);
    }

private:
    using Reg32 = Xbyak::Reg32;

    // A field of the frame; NativeFrame has standard layout.
    static Xbyak::Address FrameWord(std::size_t offset) { return dword[r13 + static_cast<int>(offset)]; }

    static Xbyak::Address Slot(std::int32_t slot) {
        return dword[r12 + static_cast<int>(kSlotTableAddress + 4 * static_cast<std::uint32_t>(slot))];
    }

    // Jumps to the exit for `kind` when `condition` holds, with r8d holding
    // the code offset the fault is reported at.
    void FaultIf(Condition condition, NativeFault kind, std::uint32_t offset) {
        c_.mov(r8d, offset);
        JumpTo(condition, faults_[static_cast<std::size_t>(kind)]);
    }

    // Saves the host's callee-saved registers, loads the model's registers
    // from the frame and jumps to the start address (rdi: frame, rsi: start).
    void EmitEntry() {
        for (const Xbyak::Reg64& reg : {rbx, rbp, r12, r13, r14, r15}) c_.push(reg);
        c_.sub(rsp, 8);  // calls out need a 16-byte aligned stack
        c_.mov(r13, rdi);
        c_.mov(r12, qword[r13 + static_cast<int>(offsetof(NativeFrame, base))]);
        c_.mov(ebx, FrameWord(offsetof(NativeFrame, eax)));
        c_.mov(r14d, FrameWord(offsetof(NativeFrame, esp)));
        c_.mov(r15d, FrameWord(offsetof(NativeFrame, ebp)));
        c_.xor_(ebp, ebp);
        c_.jmp(rsi);
    }

    // The exit (eax holding the NativeStatus), the exit for an exception,
    // and one exit per kind of fault, the fault's address in the register
    // the checks of that kind leave it in, and the shared library call.
    // They come before the ops, so that every jump and call to them goes to
    // code that exists.
    void EmitExits() {
        exit_ = c_.getCurr();
        c_.mov(FrameWord(offsetof(NativeFrame, eax)), ebx);
        c_.mov(FrameWord(offsetof(NativeFrame, esp)), r14d);
        c_.mov(FrameWord(offsetof(NativeFrame, ebp)), r15d);
        c_.add(rsp, 8);
        for (const Xbyak::Reg64& reg : {r15, r14, r13, r12, rbp, rbx}) c_.pop(reg);
        c_.ret();

        threw_ = c_.getCurr();
        c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Threw));
        JumpTo(Condition::Always, exit_);

        const std::pair<NativeFault, Reg32> faults[] = {
            {NativeFault::StackPush, r14d}, {NativeFault::StackPop, r14d},     {NativeFault::Access, ecx},
            {NativeFault::OutsideLibrary, ebx}, {NativeFault::LibraryUnderflow, eax}, {NativeFault::Return, edx},
            {NativeFault::Decoded, r9d},
        };
        for (const auto& [kind, address] : faults) {
            faults_[static_cast<std::size_t>(kind)] = c_.getCurr();
            c_.mov(FrameWord(offsetof(NativeFrame, faultOffset)), r8d);
            c_.mov(FrameWord(offsetof(NativeFrame, faultKind)), static_cast<std::uint32_t>(kind));
            c_.mov(FrameWord(offsetof(NativeFrame, faultAddress)), address);
            c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Faulted));
            JumpTo(Condition::Always, exit_);
        }
        EmitLibraryCall();
        EmitPushSlotsOneByOne();
        EmitEmptyCells();
        EmitStoreThroughEcx();
        EmitFastSiteCall();
        EmitAnnounceStore();
        EmitCallSite();
        // Calls from the many sites of in-line notices go to one jump on:
        // the processor foresees a call to near code at once, and learns
        // the one jump away soon, where a far call from each site would be
        // foreseen only once that site had run.
        const std::uint8_t* noticeCall = c_.getCurr();
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&AnnounceStore));
        c_.jmp(rax);
        loopVersions_.UseSharedCode(threw_, noticeCall);
    }

    // Pushes a register (not eax or ecx) or an immediate.
    template <class Value>
    void Push(std::uint32_t offset, const Value& value) {
        c_.lea(eax, ptr[r14 - 4]);
        c_.mov(ecx, eax);
        c_.sub(ecx, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(ecx, FrameWord(offsetof(NativeFrame, stackLimit)));
        FaultIf(Condition::Above, NativeFault::StackPush, offset);
        c_.mov(dword[r12 + rax], value);
        c_.mov(r14d, eax);
    }

    // Pops into a register other than eax.
    void Pop(std::uint32_t offset, const Reg32& into) {
        c_.mov(eax, r14d);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackLimit)));
        FaultIf(Condition::Above, NativeFault::StackPop, offset);
        c_.mov(into, dword[r12 + r14]);
        c_.add(r14d, 4);
    }

    enum class Access { Read, Write };

    // Faults unless the word at the model address in ecx lies in a region;
    // afterwards [r12 + rcx] is that word.
    void CheckAddress(std::uint32_t offset, Access access) {
        CheckAddressOr(access, [&] { FaultIf(Condition::NotEqual, NativeFault::Access, offset); });
    }

    // CheckAddress with the jump to the fault made by `faultUnlessEqual`,
    // which follows a compare and jumps when it found no equality. A write
    // into the slot table may change what a slot names, so it empties the
    // cells.
    template <class FaultJump>
    void CheckAddressOr(Access access, const FaultJump& faultUnlessEqual) {
        c_.mov(eax, ecx);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackLimit)));
        const Forward inStack = JumpForward(Condition::BelowOrEqual);
        std::optional<Forward> inSlots;
        const std::size_t slotBytes = 4 * program_.SlotCount();
        if (slotBytes >= 4) {
            c_.lea(eax, ptr[rcx - static_cast<int>(kSlotTableAddress)]);
            c_.cmp(eax, static_cast<std::uint32_t>(slotBytes - 4));
            if (access == Access::Read) {
                inSlots = JumpForward(Condition::BelowOrEqual);
            } else {
                const Forward notSlots = JumpForward(Condition::Above);
                c_.call(emptyCells_);
                inSlots = JumpForward(Condition::Always);
                Land(notSlots);
            }
        }
        c_.cmp(ecx, kLineCellAddress);
        faultUnlessEqual();
        Land(inStack);
        if (inSlots) Land(*inSlots);
    }

    // Reads the word at ebp + displacement into edx.
    void ReadFrame(const Op& op) {
        c_.lea(ecx, ptr[r15 + op.operand]);
        CheckAddress(op.offset, Access::Read);
        c_.mov(edx, dword[r12 + rcx]);
    }

    // A way out of shared code to `to`: drops the return address of the call
    // that entered it, then jumps. Answers where it starts.
    const std::uint8_t* EmitLeaving(const void* to) {
        const std::uint8_t* from = c_.getCurr();
        c_.add(rsp, 8);
        JumpTo(Condition::Always, to);
        return from;
    }

    // Calls the library entry whose word ebx holds, with the arguments on top
    // of the stack, and removes them; `offset` is that of the call. The
    // checks and the call are shared code (see EmitLibraryCall), which keeps
    // every call site short.
    void CallThroughEax(std::uint32_t offset) {
        c_.mov(r8d, offset);
        c_.call(libraryCall_);
    }

    // Jumps to `to` unless ESP lies within the stack with at least `bytes`
    // of it above; uses `depth` and esi.
    void JumpUnlessOnStack(const Reg32& depth, const Xbyak::Operand& bytes, const void* to) {
        c_.mov(depth, r14d);
        c_.sub(depth, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(depth, FrameWord(offsetof(NativeFrame, stackBytes)));
        JumpTo(Condition::Above, to);
        c_.mov(esi, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.sub(esi, depth);
        c_.cmp(esi, bytes);
        JumpTo(Condition::Below, to);
    }

    // The shared body of CallThroughEax, entered by a call with r8d holding
    // the code offset of the model's call. Its ways out to the exits first
    // drop the return address of that call.
    void EmitLibraryCall() {
        const std::uint8_t* outsideLibrary = EmitLeaving(faults_[static_cast<std::size_t>(NativeFault::OutsideLibrary)]);
        const std::uint8_t* underflow = EmitLeaving(faults_[static_cast<std::size_t>(NativeFault::LibraryUnderflow)]);
        const std::uint8_t* stopped = EmitLeaving(exit_);

        libraryCall_ = c_.getCurr();
        c_.mov(eax, ebx);
        c_.sub(eax, kLibraryBaseAddress);
        c_.cmp(eax, static_cast<std::uint32_t>(kLibraryEntryCount));
        JumpTo(Condition::AboveOrEqual, outsideLibrary);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(LibraryArgumentCounts().data()));
        c_.movsx(ecx, byte[rcx + rax]);
        c_.test(ecx, ecx);
        JumpTo(Condition::Sign, outsideLibrary);
        c_.shl(ecx, 2);
        JumpUnlessOnStack(edx, ecx, underflow);
        c_.add(r14d, ecx);
        c_.mov(rdi, r13);
        c_.mov(esi, eax);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&CallLibraryEntry));
        c_.sub(rsp, 8);  // the return address took 8 of the 16-byte alignment
        c_.call(rax);
        c_.add(rsp, 8);
        c_.mov(ebx, eax);
        c_.shr(rax, 32);
        JumpTo(Condition::NotEqual, stopped);
        c_.ret();
    }

    // Jumps away by `jumpAway(condition)` unless ESP lies in the stack with
    // room below it for `count` words.
    template <class JumpAway>
    void JumpUnlessRoomFor(std::uint32_t count, const JumpAway& jumpAway) {
        c_.mov(eax, r14d);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackBytes)));
        jumpAway(Condition::Above);
        c_.cmp(eax, 4 * count);
        jumpAway(Condition::Below);
    }

    // Pushes the `count` slots of `run`; one bounds check serves them all
    // when they fit, else they go one by one to fault at the right push.
    void PushSlots(std::uint32_t offset, const std::int32_t* run, std::uint32_t count) {
        if (count == 0) return;
        const std::size_t oneByOne = NewColdCall(
            ColdCall{ColdCall::Kind::PushSlots, reinterpret_cast<std::uintptr_t>(run), count, offset});
        JumpUnlessRoomFor(count, [&](Condition condition) { JumpCold(condition, oneByOne); });
        for (std::uint32_t index = 0; index < count; ++index) {
            c_.mov(edx, Slot(run[index]));
            c_.mov(dword[r12 + r14 - static_cast<int>(4 * (index + 1))], edx);
        }
        c_.sub(r14d, 4 * count);
        ReturnHere(oneByOne);
    }

    // Pushes the slots of a run one by one, so that a stack overflow faults
    // at the very push that overflows, with the pushes before it done:
    // rsi: the run, ecx: its length (at least 1), r8d: the code offset of
    // the first push; the pushes are 6 bytes of model code apart.
    void EmitPushesOneByOne(const std::uint8_t* overflow) {
        c_.xor_(edi, edi);
        const std::uint8_t* next = c_.getCurr();
        c_.mov(eax, dword[rsi + rdi * 4]);
        c_.mov(edx, dword[r12 + rax * 4 + static_cast<int>(kSlotTableAddress)]);
        c_.lea(eax, ptr[r14 - 4]);
        c_.mov(r10d, eax);
        c_.sub(r10d, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(r10d, FrameWord(offsetof(NativeFrame, stackLimit)));
        JumpTo(Condition::Above, overflow);
        c_.mov(dword[r12 + rax], edx);
        c_.mov(r14d, eax);
        c_.add(r8d, 6);
        c_.inc(edi);
        c_.cmp(edi, ecx);
        JumpTo(Condition::Below, next);
    }

    // Shared code for EmitPushesOneByOne, entered by a call.
    void EmitPushSlotsOneByOne() {
        const std::uint8_t* overflow = EmitLeaving(faults_[static_cast<std::size_t>(NativeFault::StackPush)]);

        pushSlotsOneByOne_ = c_.getCurr();
        EmitPushesOneByOne(overflow);
        c_.ret();
    }

    // A library call fused with its argument pushes and the load of its callee.
    // Outside loops, where code runs once per run, it is a call of shared
    // code with the site's description: short code, made fast; within a
    // loop the pushes, the check of the callee and the call done in place
    // are written out.
    void CallFused(const Op& op, bool inLoop) {
        const std::int32_t* run = program_.SlotRuns().data() + op.extra;
        const std::int32_t calleeSlot = run[op.count];
        const auto callee = static_cast<std::size_t>(calleeSlot);
        const std::uint32_t callOffset = op.offset + 6 * op.count + 6;
        const std::uint32_t word = callee < slotWords_.size() ? slotWords_[callee] : 0;
        const std::uint32_t entry = word - kLibraryBaseAddress;
        const bool known = entry < kLibraryEntryCount && LibraryArgumentCounts()[entry] >= 0;
        const FastEntry fast = known ? FastEntryOf(static_cast<LibraryEntry>(entry)) : nullptr;
        const auto argumentCount = known ? static_cast<std::uint32_t>(LibraryArgumentCounts()[entry]) : 0;
        const bool inPlace = InPlaceSite::Of(op, program_, slotWords_).has_value();
        CallSite& site = native_.sites_.emplace_back(
            CallSite{fast, run, op.count, inPlace ? std::uint32_t{op.count} : 0, 4 * argumentCount, callOffset,
                     op.offset, calleeSlot, word, known ? entry : 0, known && op.count == argumentCount});
        if (inPlace)
            for (std::uint32_t index = 0; index < op.count; ++index)
                site.cellOffsets.at(index) = static_cast<std::uint32_t>(InPlaceCalls::CellField(run[index], 0));
        if (!inLoop) {
            c_.mov(rdx, reinterpret_cast<std::uintptr_t>(&site));
            if (inPlace) {
                c_.call(c_.getCurr());
                sharedInPlaceCalls_.emplace_back(Forward{c_.getSize()}, static_cast<LibraryEntry>(entry));
                return;
            }
            c_.call(callSites_[std::min<std::size_t>(op.count, callSites_.size() - 1)]);
            return;
        }

        if (op.count > 0) PushSlots(op.offset, run, op.count);
        c_.mov(ebx, Slot(calleeSlot));
        if (fast == nullptr) return CallThroughEax(callOffset);
        // While the slot still holds that entry's word, the call may be done
        // in place, else by its fast path, else by the library.
        const std::size_t library = NewColdCall(ColdCall{ColdCall::Kind::Library, 0, 0, callOffset});
        c_.cmp(ebx, word);
        JumpCold(Condition::NotEqual, library);
        if (inPlace) {
            const std::size_t fastPath =
                NewColdCall(ColdCall{ColdCall::Kind::FastSite, reinterpret_cast<std::uintptr_t>(&site), 0, 0});
            const InPlaceCalls::Exits exits = siteForms_.EmitForSite(static_cast<LibraryEntry>(entry), run, op.count,
                                                                      InPlaceCalls::Notices::Exit);
            for (const Forward& miss : exits.misses) coldJumps_.emplace_back(miss, fastPath);
            if (exits.announce) {
                const std::size_t announce =
                    NewColdCall(ColdCall{ColdCall::Kind::Announce, 0, exits.wholeValue ? 1u : 0u, 0});
                coldJumps_.emplace_back(*exits.announce, announce);
                ReturnHere(announce);
            }
            c_.add(r14d, site.argumentBytes);
            ReturnHere(fastPath);
        } else {
            c_.mov(rdx, reinterpret_cast<std::uintptr_t>(&site));
            c_.call(fastSiteCall_);
        }
        ReturnHere(library);
    }

    // The `count` pushes of the CallSite in rdx, under one check that they
    // all fit, else on to `fallback`; leaves the site in r9.
    void PushesWrittenOut(std::uint32_t count, const void* fallback) {
        if (count > 0) {
            JumpUnlessRoomFor(count, [&](Condition condition) { JumpTo(condition, fallback); });
            c_.mov(rsi, qword[rdx + static_cast<int>(offsetof(CallSite, slots))]);
            for (std::uint32_t index = 0; index < count; ++index) {
                c_.mov(eax, dword[rsi + static_cast<int>(4 * index)]);
                c_.mov(eax, dword[r12 + rax * 4 + static_cast<int>(kSlotTableAddress)]);
                c_.mov(dword[r12 + r14 - static_cast<int>(4 * (index + 1))], eax);
            }
            c_.sub(r14d, 4 * count);
        }
        c_.mov(r9, rdx);
    }

    // Shared code that makes the call of the CallSite in rdx from its pushes
    // on, so that an overflow faults at the push that overflows; entered by
    // a call from the site.
    void EmitCallSite() {
        const std::uint8_t* overflow = EmitLeaving(faults_[static_cast<std::size_t>(NativeFault::StackPush)]);
        const std::uint8_t* stopped = EmitLeaving(exit_);
        const std::uint8_t* library = c_.getCurr();
        c_.mov(r8d, dword[r9 + static_cast<int>(offsetof(CallSite, callOffset))]);
        JumpTo(Condition::Always, libraryCall_);

        // One by one, for any number of pushes.
        const std::uint8_t* oneByOne = c_.getCurr();
        c_.mov(r9, rdx);
        c_.mov(ecx, dword[r9 + static_cast<int>(offsetof(CallSite, pushCount))]);
        c_.test(ecx, ecx);
        const Forward none = JumpForward(Condition::Equal);
        c_.mov(rsi, qword[r9 + static_cast<int>(offsetof(CallSite, slots))]);
        c_.mov(r8d, dword[r9 + static_cast<int>(offsetof(CallSite, pushOffset))]);
        EmitPushesOneByOne(overflow);
        std::vector<Forward> pushed{JumpForward(Condition::Always)};
        Land(none);
        pushed.push_back(JumpForward(Condition::Always));

        // A few pushes written out, under one check that they all fit; when
        // they may not, one by one.
        for (std::uint32_t count = 0; count < callSites_.size(); ++count) {
            callSites_[count] = c_.getCurr();
            if (count == callSites_.size() - 1) {
                JumpTo(Condition::Always, oneByOne);
                break;
            }
            PushesWrittenOut(count, oneByOne);
            pushed.push_back(JumpForward(Condition::Always));
        }
        for (const Forward& jump : pushed) Land(jump);
        afterPushes_ = c_.getCurr();
        c_.mov(eax, dword[r9 + static_cast<int>(offsetof(CallSite, calleeSlot))]);
        c_.mov(ebx, dword[r12 + rax * 4 + static_cast<int>(kSlotTableAddress)]);
        // The site's own entry, with every argument just pushed, goes on
        // those words; anything else the general way.
        c_.cmp(byte[r9 + static_cast<int>(offsetof(CallSite, pushesArguments))], 0);
        JumpTo(Condition::Equal, library);
        c_.cmp(ebx, dword[r9 + static_cast<int>(offsetof(CallSite, calleeWord))]);
        JumpTo(Condition::NotEqual, library);
        c_.push(r9);  // which also aligns the host stack for the call
        c_.mov(rdi, r13);
        c_.mov(rsi, r9);
        c_.lea(rdx, ptr[r12 + r14]);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&CallSiteEntry));
        c_.call(rax);
        c_.pop(r9);
        c_.mov(ebx, eax);
        c_.shr(rax, 32);
        JumpTo(Condition::NotEqual, stopped);
        c_.add(r14d, dword[r9 + static_cast<int>(offsetof(CallSite, argumentBytes))]);
        c_.ret();
    }

    // Shared code that does the call of the CallSite in rdx by its fast
    // path, or else by the library; entered by a call from the site.
    void EmitFastSiteCall() {
        const std::uint8_t* threw = EmitLeaving(threw_);
        const std::uint8_t* library = c_.getCurr();
        c_.mov(r8d, dword[rdx + static_cast<int>(offsetof(CallSite, callOffset))]);
        JumpTo(Condition::Always, libraryCall_);

        fastSiteCall_ = c_.getCurr();
        // The fast path reads its arguments on the stack.
        JumpUnlessOnStack(eax, dword[rdx + static_cast<int>(offsetof(CallSite, argumentBytes))], library);
        c_.push(rdx);  // which also aligns the host stack for the call
        c_.mov(rdi, r13);
        c_.lea(rsi, ptr[r12 + r14]);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&CallFastSite));
        c_.call(rax);
        c_.pop(rdx);
        c_.cmp(eax, kFastEntryDeclined);
        JumpTo(Condition::Equal, library);
        c_.cmp(eax, kFastEntryThrew);
        JumpTo(Condition::Equal, threw);
        c_.add(r14d, dword[rdx + static_cast<int>(offsetof(CallSite, argumentBytes))]);
        c_.mov(ebx, eax);
        c_.ret();
    }

    // Shared code that empties the cells, keeping every register; entered by
    // a call, from translated code or from shared code.
    void EmitEmptyCells() {
        emptyCells_ = c_.getCurr();
        const Xbyak::Reg64 saved[] = {rax, rcx, rdx, rsi, rdi, r8, r9, r10, r11};
        for (const Xbyak::Reg64& reg : saved) c_.push(reg);
        // Aligned for the call, whatever depth of calls entered here.
        c_.mov(rax, rsp);
        c_.and_(rsp, -16);
        c_.sub(rsp, 16);
        c_.mov(qword[rsp], rax);
        c_.mov(rdi, r13);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&EmptyCells));
        c_.call(rax);
        c_.mov(rsp, qword[rsp]);
        for (auto reg = std::rbegin(saved); reg != std::rend(saved); ++reg) c_.pop(*reg);
        c_.ret();
    }

    // Shared code that sends the notice of a store done in place into the
    // value in rsi (of the whole value when edx is not 0), then removes ecx
    // bytes of arguments and leaves 0 in ebx; entered by a call from the
    // site, or by a jump from shared code the site called.
    void EmitAnnounceStore() {
        const std::uint8_t* threw = EmitLeaving(threw_);

        announceStore_ = c_.getCurr();
        c_.push(rcx);  // which also aligns the host stack for the call
        c_.mov(rdi, r13);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&AnnounceStore));
        c_.call(rax);
        c_.pop(rcx);
        c_.cmp(eax, kFastEntryThrew);
        JumpTo(Condition::Equal, threw);
        c_.add(r14d, ecx);
        c_.xor_(ebx, ebx);
        c_.ret();
    }

    // For each entry that sites outside loops may do in place, shared code
    // that those sites call as they would the shared code of any call site
    // (see EmitCallSite), with the entry's form after the pushes.
    void EmitSharedInPlaceCalls() {
        std::array<const std::uint8_t*, kLibraryEntryCount> forms{};
        for (const auto& [call, entry] : sharedInPlaceCalls_) {
            const std::uint8_t*& form = forms[static_cast<std::size_t>(entry)];
            if (form == nullptr) form = EmitSharedInPlaceCall(entry);
            Land(call, form);
        }
    }

    // Entered by a call with rdx holding the site; anything but a call of the
    // entry it was made for, with room for its pushes, goes on as any other
    // site would, and a miss of the form as the site's fast path.
    const std::uint8_t* EmitSharedInPlaceCall(LibraryEntry entry) {
        const auto count = static_cast<std::uint32_t>(LibraryArgumentCounts()[static_cast<std::size_t>(entry)]);
        const std::uint32_t argumentBytes = 4 * count;
        const std::uint8_t* form = c_.getCurr();
        PushesWrittenOut(count, callSites_[std::min<std::size_t>(count, callSites_.size() - 1)]);
        c_.mov(eax, dword[r9 + static_cast<int>(offsetof(CallSite, calleeSlot))]);
        c_.mov(ebx, dword[r12 + rax * 4 + static_cast<int>(kSlotTableAddress)]);
        c_.cmp(ebx, dword[r9 + static_cast<int>(offsetof(CallSite, calleeWord))]);
        JumpTo(Condition::NotEqual, afterPushes_);
        const InPlaceCalls::Exits& exits = inPlace_.EmitShared(entry);
        const std::optional<Forward> announce = exits.announce;
        const bool wholeValue = exits.wholeValue;
        const std::vector<Forward> misses = exits.misses;
        c_.add(r14d, argumentBytes);
        c_.ret();
        if (announce) {
            Land(*announce);
            c_.mov(edx, wholeValue ? 1 : 0);
            c_.mov(ecx, argumentBytes);
            JumpTo(Condition::Always, announceStore_);
        }
        const std::uint8_t* miss = c_.getCurr();
        c_.mov(rdx, r9);
        JumpTo(Condition::Always, fastSiteCall_);
        for (const Forward& jump : misses) Land(jump, miss);
        return form;
    }

    // --- Code off the hot path ------------------------------------------
    // Placed after every op: each cold call sets up and calls a piece of
    // shared code, then jumps back to where the hot code goes on.
    struct ColdCall {
        enum class Kind : std::uint8_t { Library, FastSite, PushSlots, StoreLine, Announce } kind;
        std::uintptr_t pointer;  // FastSite: the site; PushSlots: the run
        std::uint32_t count;     // PushSlots: the run's length; StoreLine: the line; Announce: whole value
        std::uint32_t offset;    // the code offset faults are reported at
        std::size_t back = 0;    // where the hot code goes on
        std::size_t start = 0;   // where the cold call was put
    };

    std::size_t NewColdCall(const ColdCall& call) {
        cold_.push_back(call);
        return cold_.size() - 1;
    }
    void JumpCold(Condition condition, std::size_t call) { coldJumps_.emplace_back(JumpForward(condition), call); }
    void ReturnHere(std::size_t call) { cold_[call].back = c_.getSize(); }

    void EmitColdCalls() {
        for (ColdCall& call : cold_) {
            call.start = c_.getSize();
            switch (call.kind) {
            case ColdCall::Kind::Library: CallThroughEax(call.offset); break;
            case ColdCall::Kind::FastSite:
                c_.mov(rdx, call.pointer);
                c_.call(fastSiteCall_);
                break;
            case ColdCall::Kind::PushSlots:
                c_.mov(rsi, call.pointer);
                c_.mov(ecx, call.count);
                c_.mov(r8d, call.offset);
                c_.call(pushSlotsOneByOne_);
                break;
            case ColdCall::Kind::StoreLine:
                c_.mov(ecx, ebx);
                c_.mov(edx, call.count);
                c_.mov(r8d, call.offset);
                c_.call(storeThroughEcx_);
                break;
            case ColdCall::Kind::Announce:
                // The site removes its arguments itself.
                c_.mov(edx, call.count);
                c_.xor_(ecx, ecx);
                c_.call(announceStore_);
                break;
            }
            JumpTo(Condition::Always, c_.getCode() + call.back);
        }
        for (const auto& [jump, call] : coldJumps_) Land(jump, c_.getCode() + cold_[call].start);
    }

    // The slot names something else now: its cell is emptied, and stays
    // listed.
    void EndCell(std::int32_t slot) {
        c_.mov(rax, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
        if (!InPlaceCalls::CellsReachable(&slot, 1)) {
            c_.mov(rdx, sizeof(NativeCell) * static_cast<std::uint64_t>(slot));
            c_.add(rax, rdx);
            slot = 0;
        }
        c_.mov(rdx, reinterpret_cast<std::uintptr_t>(NoCellValue()));
        c_.mov(qword[rax + InPlaceCalls::CellField(slot, offsetof(NativeCell, value))], rdx);
        c_.mov(byte[rax + InPlaceCalls::CellField(slot, offsetof(NativeCell, announces))], 1);
    }

    // A jump to the op `op` names, placed once every op has its code.
    void Branch(Condition condition, const Op& op) { branches_.emplace_back(JumpForward(condition), op.operand); }

    // The ops whose code lies between a backward jump and its target, both
    // included. Ops come in the order they were decoded in, so loops are
    // found by code offsets.
    std::vector<bool> OpsInLoops() const {
        const std::vector<Op>& ops = program_.Ops();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> loops;  // first and last offset
        if (!program_.HasLoops()) return std::vector<bool>(ops.size());
        for (const Op& op : ops) {
            if (!JumpsWithinFunction(op.code) || op.operand < 0 || static_cast<std::size_t>(op.operand) >= ops.size()) continue;
            const std::uint32_t target = ops[static_cast<std::size_t>(op.operand)].offset;
            if (target < op.offset) loops.emplace_back(target, op.offset);
        }
        // Merged into disjoint ranges, in order.
        std::sort(loops.begin(), loops.end());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        for (const auto& loop : loops) {
            if (!ranges.empty() && loop.first <= ranges.back().second)
                ranges.back().second = std::max(ranges.back().second, loop.second);
            else
                ranges.push_back(loop);
        }
        std::vector<bool> inLoop(ops.size());
        for (const auto& [first, last] : ranges) {
            for (std::uint32_t offset = first; offset <= last; ++offset) {
                const std::int32_t op = program_.OpAt(offset);
                if (op >= 0) inLoop[static_cast<std::size_t>(op)] = true;
            }
        }
        return inLoop;
    }

    void EmitOp(const Op& op, bool inLoop) {
        const std::uint32_t offset = op.offset;
        switch (op.code) {
        case OpCode::PushEbp: Push(offset, r15d); break;
        case OpCode::PopEbp: Pop(offset, r15d); break;
        case OpCode::MovEbpEsp: c_.mov(r15d, r14d); break;
        case OpCode::MovEspEbp: c_.mov(r14d, r15d); break;
        case OpCode::PushEax: Push(offset, ebx); break;
        case OpCode::PopEax: Pop(offset, ebx); break;
        case OpCode::Ret: EmitRet(offset); break;
        case OpCode::PushSlot:
            c_.mov(edx, Slot(op.operand));
            Push(offset, edx);
            break;
        case OpCode::LoadSlot: c_.mov(ebx, Slot(op.operand)); break;
        case OpCode::StoreSlot:
            c_.mov(Slot(op.operand), ebx);
            EndCell(op.operand);
            break;
        case OpCode::PushFrame:
            ReadFrame(op);
            Push(offset, edx);
            break;
        case OpCode::LoadFrame:
            ReadFrame(op);
            c_.mov(ebx, edx);
            break;
        case OpCode::StoreFrame:
            c_.lea(ecx, ptr[r15 + op.operand]);
            CheckAddress(offset, Access::Write);
            c_.mov(dword[r12 + rcx], ebx);
            break;
        case OpCode::PushImmediate: Push(offset, static_cast<std::uint32_t>(op.operand)); break;
        case OpCode::StoreThroughEax:
            c_.mov(ecx, ebx);
            CheckAddress(offset, Access::Write);
            c_.mov(dword[r12 + rcx], static_cast<std::uint32_t>(op.operand));
            break;
        case OpCode::CallEax: CallThroughEax(offset); break;
        case OpCode::OrAlAl: TestAl(); break;
        case OpCode::Jz:
            c_.test(ebp, ebp);
            Branch(Condition::NotEqual, op);
            break;
        case OpCode::Jmp: Branch(Condition::Always, op); break;
        case OpCode::Call:
            Push(offset, program_.CodeAddress() + offset + 5);
            Branch(Condition::Always, op);
            break;
        case OpCode::Fault:
            c_.mov(r9d, static_cast<std::uint32_t>(op.operand));
            FaultIf(Condition::Always, NativeFault::Decoded, offset);
            break;
        case OpCode::LineRecord: EmitLineRecord(op, inLoop); break;
        case OpCode::PushSlots:
            PushSlots(offset, program_.SlotRuns().data() + op.extra, op.count);
            break;
        case OpCode::CallLibraryJz:
        case OpCode::CallTestJz:
            CallFused(op, inLoop);
            TestAl();
            Branch(Condition::Equal, op);
            break;
        default:
            // CallLibrary and the ops bound to one entry, which check their
            // callee slot and so behave as CallLibrary does.
            CallFused(op, inLoop);
            break;
        }
    }

    void EmitRet(std::uint32_t offset) {
        Pop(offset, edx);
        c_.cmp(edx, kReturnSentinelAddress);
        const Forward notSentinel = JumpForward(Condition::NotEqual);
        c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Returned));
        JumpTo(Condition::Always, exit_);
        Land(notSentinel);
        c_.mov(eax, edx);
        c_.sub(eax, program_.CodeAddress());
        c_.cmp(eax, static_cast<std::uint32_t>(program_.CodeSize()));
        FaultIf(Condition::Above, NativeFault::Return, offset);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(program_.OpAtTable()));
        c_.mov(eax, dword[rcx + rax * 4]);
        c_.test(eax, eax);
        JumpTo(Condition::Sign, faults_[static_cast<std::size_t>(NativeFault::Return)]);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(native_.opStarts_.data()));
        c_.mov(eax, dword[rcx + rax * 4]);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(c_.getCode()));
        c_.add(rax, rcx);
        c_.jmp(rax);
    }

    // Outside loops a line record calls shared code for its slot (see
    // EmitLineStubs); within them it is written out.
    void EmitLineRecord(const Op& op, bool inLoop) {
        if (!inLoop) {
            c_.mov(edx, static_cast<std::uint32_t>(op.extra));
            c_.mov(r8d, op.offset + 6);
            c_.call(c_.getCurr());
            const auto [stub, added] = lineStubs_.try_emplace(op.operand, lineStubs_.size());
            lineStubCalls_.emplace_back(Forward{c_.getSize()}, stub->second);
            return;
        }
        c_.mov(ebx, Slot(op.operand));
        c_.cmp(ebx, kLineCellAddress);
        const std::size_t elsewhere = NewColdCall(
            ColdCall{ColdCall::Kind::StoreLine, 0, static_cast<std::uint32_t>(op.extra), op.offset + 6});
        JumpCold(Condition::NotEqual, elsewhere);
        c_.mov(dword[r12 + static_cast<int>(kLineCellAddress)], static_cast<std::uint32_t>(op.extra));
        ReturnHere(elsewhere);
    }

    // Per line slot, shared code that records the line in edx through the
    // slot's word, faulting at code offset r8d when that word is no address
    // of the model's data; entered by a call.
    void EmitLineStubs() {
        std::vector<const std::uint8_t*> stubs(lineStubs_.size());
        for (const auto& [slot, index] : lineStubs_) {
            stubs[index] = c_.getCurr();
            c_.mov(ebx, Slot(slot));
            c_.cmp(ebx, kLineCellAddress);
            const Forward elsewhere = JumpForward(Condition::NotEqual);
            c_.mov(dword[r12 + static_cast<int>(kLineCellAddress)], edx);
            c_.ret();
            Land(elsewhere);
            c_.mov(ecx, ebx);
            JumpTo(Condition::Always, storeThroughEcx_);
        }
        for (const auto& [call, index] : lineStubCalls_) Land(call, stubs[index]);
    }

    // Shared code that stores edx at the model address in ecx when it lies
    // in a region and faults at code offset r8d otherwise; entered by a call.
    void EmitStoreThroughEcx() {
        const std::uint8_t* outside = EmitLeaving(faults_[static_cast<std::size_t>(NativeFault::Access)]);

        storeThroughEcx_ = c_.getCurr();
        CheckAddressOr(Access::Write, [&] { JumpTo(Condition::NotEqual, outside); });
        c_.mov(dword[r12 + rcx], edx);
        c_.ret();
    }

    const ModelProgram& program_;
    std::span<const std::uint32_t> slotWords_;
    NativeProgram& native_;
    InPlaceCalls inPlace_;  // the shared forms
    FormStencils siteForms_;
    LoopVersions loopVersions_;
    std::vector<std::size_t> opStarts_;                        // code offset of each op's machine code
    std::vector<std::size_t> bodyStarts_;                      // the same after the entry checks of a loop version
    std::vector<std::pair<Forward, std::int32_t>> branches_;  // jumps to ops, and the ops
    const std::uint8_t* exit_ = nullptr;
    const std::uint8_t* threw_ = nullptr;
    const std::uint8_t* libraryCall_ = nullptr;
    const std::uint8_t* pushSlotsOneByOne_ = nullptr;
    const std::uint8_t* storeThroughEcx_ = nullptr;
    std::array<const std::uint8_t*, static_cast<std::size_t>(NativeFault::Decoded) + 1> faults_{};
    const std::uint8_t* fastSiteCall_ = nullptr;
    const std::uint8_t* announceStore_ = nullptr;
    const std::uint8_t* emptyCells_ = nullptr;
    const std::uint8_t* afterPushes_ = nullptr;  // in the shared code of call sites
    // Calls of the shared code of an entry done in place, and the entries.
    std::vector<std::pair<Forward, LibraryEntry>> sharedInPlaceCalls_;
    // Shared code for call sites by their number of pushes; the last for
    // any number.
    std::array<const std::uint8_t*, 6> callSites_{};
    std::vector<ColdCall> cold_;
    std::vector<std::pair<Forward, std::size_t>> coldJumps_;  // jumps to cold calls, and the calls
    std::unordered_map<std::int32_t, std::size_t> lineStubs_;     // line slot -> index of its stub
    std::vector<std::pair<Forward, std::size_t>> lineStubCalls_;  // calls of line stubs, and the stubs
};

NativeProgram::NativeProgram() = default;
NativeProgram::~NativeProgram() = default;

std::shared_ptr<const NativeProgram> NativeProgram::Translate(const ModelProgram& program,
                                                              std::span<const std::uint32_t> slotWords) {
    std::shared_ptr<NativeProgram> native(new NativeProgram());
    try {
        native->code_ = std::make_unique<Code>(CodeBound(program));
        Translator(program, slotWords, *native, native->code_->generator).Translate();
        native->code_->pages.MakeExecutable();
    } catch (const Xbyak::Error&) {
        throw std::bad_alloc();
    }
    return native;
}

NativeStatus NativeProgram::Run(NativeFrame& frame, std::uint32_t entry) const {
    const auto op = static_cast<std::size_t>(opAt_[entry]);
    return enter_(&frame, code_->generator.getCode() + opStarts_[op]);
}

std::size_t NativeProgram::CodeBytes() const { return code_->generator.getSize(); }

}  // namespace dorirav
