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

#include <cstddef>
#include <deque>
#include <new>
#include <string>
#include <type_traits>

#include <sys/mman.h>
#include <unistd.h>
#include <xbyak/xbyak.h>

#include "execution/fast_entries.h"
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

// Calls library entry `entry` (checked by the caller) on the words the model
// pushed, which start `depth` bytes above the lowest stack address. Answers
// the result in the low word and a NativeStatus in the high word.
std::uint64_t CallLibraryEntry(NativeFrame* frame, std::uint32_t entry, std::uint32_t depth) noexcept {
    NativeCalls& calls = *frame->calls;
    std::int32_t* const lineCell = reinterpret_cast<std::int32_t*>(frame->base + kLineCellAddress);
    *calls.currentLine = *lineCell;
    std::uint32_t result;
    try {
        const std::uint8_t* top = frame->base + frame->stackLow + depth;
        if (calls.directEntries != nullptr) {
            result = calls.directEntries->fromStack[entry](*calls.dispatch, top);
        } else {
            const auto count = static_cast<std::uint32_t>(LibraryArgumentCounts()[entry]);
            const StackArguments arguments(top, count);
            std::array<std::uint32_t, 8> words{};
            for (std::uint32_t index = 0; index < count && index < words.size(); ++index) words[index] = arguments[index];
            result = calls.dispatch->Call(static_cast<LibraryEntry>(entry), std::span(words.data(), count));
        }
    } catch (...) {
        calls.error = std::current_exception();
        return StatusWord(NativeStatus::Threw);
    }
    *lineCell = *calls.currentLine;
    return (calls.dispatch->StopRequested() ? StatusWord(NativeStatus::Stopped) : 0) | result;
}

// A conservative bound on the machine code of a program.
std::size_t CodeBound(const ModelProgram& program) {
    std::size_t bytes = 4096;
    for (const Op& op : program.Ops()) bytes += 512 + 192 * std::size_t{op.count};
    return bytes;
}

}  // namespace

using namespace Xbyak::util;

class Translator {
public:
    Translator(const ModelProgram& program, std::span<const std::uint32_t> slotWords, NativeProgram& native,
               Xbyak::CodeGenerator& code)
        : program_(program), slotWords_(slotWords), native_(native), c_(code), opLabels_(program.Ops().size()) {
        c_.setDefaultJmpNEAR(true);
    }

    void Translate() {
        native_.starts_.assign(program_.CodeSize() + 1, nullptr);
        EmitEntry();
        const std::vector<Op>& ops = program_.Ops();
        for (std::size_t index = 0; index < ops.size(); ++index) {
            c_.L(opLabels_[index]);
            EmitOp(ops[index]);
        }
        EmitStubs();
        c_.ready();
        native_.enter_ = reinterpret_cast<NativeStatus (*)(NativeFrame*, const void*)>(
            const_cast<std::uint8_t*>(c_.getCode()));
        for (std::uint32_t offset = 0; offset <= program_.CodeSize(); ++offset) {
            const std::int32_t op = program_.OpAt(offset);
            if (op >= 0) native_.starts_[offset] = opLabels_[static_cast<std::size_t>(op)].getAddress();
        }
    }

private:
    using Reg32 = Xbyak::Reg32;

    // A cold exit for one failed check.
    struct Stub {
        Xbyak::Label label;
        NativeFault kind;
        std::uint32_t offset;
        bool hasAddress;
        Reg32 address;
        std::uint32_t immediate;
    };

    // A field of the frame; NativeFrame has standard layout.
    static Xbyak::Address FrameWord(std::size_t offset) { return dword[r13 + static_cast<int>(offset)]; }

    static Xbyak::Address Slot(std::int32_t slot) {
        return dword[r12 + static_cast<int>(kSlotTableAddress + 4 * static_cast<std::uint32_t>(slot))];
    }

    Xbyak::Label& Fault(NativeFault kind, std::uint32_t offset, const Reg32& address) {
        stubs_.push_back(Stub{{}, kind, offset, true, address, 0});
        return stubs_.back().label;
    }
    Xbyak::Label& Fault(NativeFault kind, std::uint32_t offset, std::uint32_t immediate = 0) {
        stubs_.push_back(Stub{{}, kind, offset, false, Reg32(), immediate});
        return stubs_.back().label;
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

    // eax holds the NativeStatus.
    void EmitExit() {
        c_.L(exit_);
        c_.mov(FrameWord(offsetof(NativeFrame, eax)), ebx);
        c_.mov(FrameWord(offsetof(NativeFrame, esp)), r14d);
        c_.mov(FrameWord(offsetof(NativeFrame, ebp)), r15d);
        c_.add(rsp, 8);
        for (const Xbyak::Reg64& reg : {r15, r14, r13, r12, rbp, rbx}) c_.pop(reg);
        c_.ret();
    }

    void EmitStubs() {
        c_.L(threw_);
        c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Threw));
        c_.jmp(exit_);
        for (Stub& stub : stubs_) {
            c_.L(stub.label);
            c_.mov(FrameWord(offsetof(NativeFrame, faultOffset)), stub.offset);
            c_.mov(FrameWord(offsetof(NativeFrame, faultKind)), static_cast<std::uint32_t>(stub.kind));
            if (stub.hasAddress) {
                c_.mov(FrameWord(offsetof(NativeFrame, faultAddress)), stub.address);
            } else {
                c_.mov(FrameWord(offsetof(NativeFrame, faultAddress)), stub.immediate);
            }
            c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Faulted));
            c_.jmp(exit_);
        }
        EmitExit();
    }

    // Pushes a register (not eax or ecx) or an immediate.
    template <class Value>
    void Push(std::uint32_t offset, const Value& value) {
        c_.lea(eax, ptr[r14 - 4]);
        c_.mov(ecx, eax);
        c_.sub(ecx, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(ecx, FrameWord(offsetof(NativeFrame, stackLimit)));
        c_.ja(Fault(NativeFault::StackPush, offset, r14d));
        c_.mov(dword[r12 + rax], value);
        c_.mov(r14d, eax);
    }

    // Pops into a register other than eax.
    void Pop(std::uint32_t offset, const Reg32& into) {
        c_.mov(eax, r14d);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackLimit)));
        c_.ja(Fault(NativeFault::StackPop, offset, r14d));
        c_.mov(into, dword[r12 + r14]);
        c_.add(r14d, 4);
    }

    // Faults unless the word at the model address in ecx lies in a region;
    // afterwards [r12 + rcx] is that word.
    void CheckAddress(std::uint32_t offset) {
        Xbyak::Label inside;
        c_.mov(eax, ecx);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackLimit)));
        c_.jbe(inside);
        const std::size_t slotBytes = 4 * program_.SlotCount();
        if (slotBytes >= 4) {
            c_.lea(eax, ptr[rcx - static_cast<int>(kSlotTableAddress)]);
            c_.cmp(eax, static_cast<std::uint32_t>(slotBytes - 4));
            c_.jbe(inside);
        }
        c_.cmp(ecx, kLineCellAddress);
        c_.jne(Fault(NativeFault::Access, offset, ecx));
        c_.L(inside);
    }

    // Reads the word at ebp + displacement into edx.
    void ReadFrame(const Op& op) {
        c_.lea(ecx, ptr[r15 + op.operand]);
        CheckAddress(op.offset);
        c_.mov(edx, dword[r12 + rcx]);
    }

    // Calls the library entry whose word ebx holds, with the arguments on top
    // of the stack, and removes them; `offset` is that of the call.
    void CallThroughEax(std::uint32_t offset) {
        c_.mov(eax, ebx);
        c_.sub(eax, kLibraryBaseAddress);
        c_.cmp(eax, static_cast<std::uint32_t>(kLibraryEntryCount));
        Xbyak::Label& outside = Fault(NativeFault::OutsideLibrary, offset, ebx);
        c_.jae(outside);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(LibraryArgumentCounts().data()));
        c_.movsx(ecx, byte[rcx + rax]);
        c_.test(ecx, ecx);
        c_.js(outside);
        c_.shl(ecx, 2);
        Xbyak::Label& underflow = Fault(NativeFault::LibraryUnderflow, offset);
        c_.mov(edx, r14d);
        c_.sub(edx, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(edx, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.ja(underflow);
        c_.mov(esi, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.sub(esi, edx);
        c_.cmp(esi, ecx);
        c_.jb(underflow);
        c_.add(r14d, ecx);
        c_.mov(rdi, r13);
        c_.mov(esi, eax);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(&CallLibraryEntry));
        c_.call(rax);
        c_.mov(ebx, eax);
        c_.shr(rax, 32);
        c_.jnz(exit_);
    }

    // Pushes the `count` slots of `run`; one bounds check serves them all
    // when they fit, else they go one by one to fault at the right push.
    void PushSlots(std::uint32_t offset, const std::int32_t* run, std::uint32_t count) {
        Xbyak::Label oneByOne, done;
        c_.mov(eax, r14d);
        c_.sub(eax, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(eax, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.ja(oneByOne);
        c_.cmp(eax, 4 * count);
        c_.jb(oneByOne);
        for (std::uint32_t index = 0; index < count; ++index) {
            c_.mov(edx, Slot(run[index]));
            c_.mov(dword[r12 + r14 - static_cast<int>(4 * (index + 1))], edx);
        }
        c_.sub(r14d, 4 * count);
        c_.jmp(done);
        c_.L(oneByOne);
        for (std::uint32_t index = 0; index < count; ++index) {
            c_.mov(edx, Slot(run[index]));
            Push(offset + 6 * index, edx);
        }
        c_.L(done);
    }

    // A library call fused with its argument pushes and the load of its callee.
    void CallFused(const Op& op) {
        const std::int32_t* run = program_.SlotRuns().data() + op.extra;
        if (op.count > 0) PushSlots(op.offset, run, op.count);
        const auto callee = static_cast<std::size_t>(run[op.count]);
        c_.mov(ebx, Slot(run[op.count]));
        const std::uint32_t callOffset = op.offset + 6 * op.count + 6;
        if (callee >= slotWords_.size()) return CallThroughEax(callOffset);
        const std::uint32_t entry = slotWords_[callee] - kLibraryBaseAddress;
        const FastEntry fast = entry < kLibraryEntryCount ? FastEntryOf(static_cast<LibraryEntry>(entry)) : nullptr;
        if (fast == nullptr) return CallThroughEax(callOffset);

        // While the slot still holds that entry's word and its arguments lie
        // on the stack, the fast path may do the call.
        const std::uint32_t argumentBytes = 4 * static_cast<std::uint32_t>(LibraryArgumentCounts()[entry]);
        Xbyak::Label library, done;
        c_.cmp(ebx, slotWords_[callee]);
        c_.jne(library);
        c_.mov(edx, r14d);
        c_.sub(edx, FrameWord(offsetof(NativeFrame, stackLow)));
        c_.cmp(edx, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.ja(library);
        c_.mov(esi, FrameWord(offsetof(NativeFrame, stackBytes)));
        c_.sub(esi, edx);
        c_.cmp(esi, argumentBytes);
        c_.jb(library);
        c_.mov(rdi, r13);
        c_.lea(rsi, ptr[r12 + r14]);
        c_.mov(rax, reinterpret_cast<std::uintptr_t>(fast));
        c_.call(rax);
        c_.cmp(eax, kFastEntryDeclined);
        c_.je(library);
        c_.cmp(eax, kFastEntryThrew);
        c_.je(threw_);
        c_.add(r14d, argumentBytes);
        c_.mov(ebx, eax);
        c_.jmp(done);
        c_.L(library);
        CallThroughEax(callOffset);
        c_.L(done);
    }

    // zf := AL is zero; the processor's zero flag is left the same.
    void TestAl() {
        c_.test(bl, bl);
        c_.setz(al);
        c_.movzx(ebp, al);
    }

    void EmitOp(const Op& op) {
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
        case OpCode::StoreSlot: c_.mov(Slot(op.operand), ebx); break;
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
            CheckAddress(offset);
            c_.mov(dword[r12 + rcx], ebx);
            break;
        case OpCode::PushImmediate: Push(offset, static_cast<std::uint32_t>(op.operand)); break;
        case OpCode::StoreThroughEax:
            c_.mov(ecx, ebx);
            CheckAddress(offset);
            c_.mov(dword[r12 + rcx], static_cast<std::uint32_t>(op.operand));
            break;
        case OpCode::CallEax: CallThroughEax(offset); break;
        case OpCode::OrAlAl: TestAl(); break;
        case OpCode::Jz:
            c_.test(ebp, ebp);
            c_.jnz(Target(op));
            break;
        case OpCode::Jmp: c_.jmp(Target(op)); break;
        case OpCode::Call:
            Push(offset, program_.CodeAddress() + offset + 5);
            c_.jmp(Target(op));
            break;
        case OpCode::Fault:
            c_.jmp(Fault(NativeFault::Decoded, offset, static_cast<std::uint32_t>(op.operand)));
            break;
        case OpCode::LineRecord: EmitLineRecord(op); break;
        case OpCode::PushSlots:
            PushSlots(offset, program_.SlotRuns().data() + op.extra, op.count);
            break;
        case OpCode::CallLibraryJz:
        case OpCode::CallTestJz:
            CallFused(op);
            TestAl();
            c_.jz(Target(op));
            break;
        default:
            // CallLibrary and the ops bound to one entry, which check their
            // callee slot and so behave as CallLibrary does.
            CallFused(op);
            break;
        }
    }

    Xbyak::Label& Target(const Op& op) { return opLabels_[static_cast<std::size_t>(op.operand)]; }

    void EmitRet(std::uint32_t offset) {
        Xbyak::Label notSentinel;
        Pop(offset, edx);
        c_.cmp(edx, kReturnSentinelAddress);
        c_.jne(notSentinel);
        c_.mov(eax, static_cast<std::uint32_t>(NativeStatus::Returned));
        c_.jmp(exit_);
        c_.L(notSentinel);
        Xbyak::Label& outside = Fault(NativeFault::Return, offset, edx);
        c_.mov(eax, edx);
        c_.sub(eax, program_.CodeAddress());
        c_.cmp(eax, static_cast<std::uint32_t>(program_.CodeSize()));
        c_.ja(outside);
        c_.mov(rcx, reinterpret_cast<std::uintptr_t>(native_.starts_.data()));
        c_.mov(rax, qword[rcx + rax * 8]);
        c_.test(rax, rax);
        c_.jz(outside);
        c_.jmp(rax);
    }

    void EmitLineRecord(const Op& op) {
        Xbyak::Label elsewhere, done;
        c_.mov(ebx, Slot(op.operand));
        c_.cmp(ebx, kLineCellAddress);
        c_.jne(elsewhere);
        c_.mov(dword[r12 + static_cast<int>(kLineCellAddress)], static_cast<std::uint32_t>(op.extra));
        c_.jmp(done);
        c_.L(elsewhere);
        c_.mov(ecx, ebx);
        CheckAddress(op.offset + 6);
        c_.mov(dword[r12 + rcx], static_cast<std::uint32_t>(op.extra));
        c_.L(done);
    }

    const ModelProgram& program_;
    std::span<const std::uint32_t> slotWords_;
    NativeProgram& native_;
    Xbyak::CodeGenerator& c_;
    std::vector<Xbyak::Label> opLabels_;
    std::deque<Stub> stubs_;  // a deque, as labels must not move
    Xbyak::Label exit_;
    Xbyak::Label threw_;  // exits with NativeStatus::Threw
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
    return enter_(&frame, starts_[entry]);
}

std::size_t NativeProgram::CodeBytes() const { return code_->generator.getSize(); }

}  // namespace dorirav
