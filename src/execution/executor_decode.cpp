// Decoding of compiled images into the executor's op array.

#include <cstdio>
#include <cstring>
#include <optional>

#include "execution/executor.h"

namespace dorirav {
namespace {

// Far beyond any model (jumps and slots reach 64 KiB), and small enough for
// the slot table never to reach the stack region.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 26;

// Longer runs of slot pushes are split into several ops.
constexpr std::size_t kMaxFusedPushes = 0xFFFF;

constexpr std::uint8_t kModRmEdiDisp32 = 0x87;  // [edi + disp32], reg field EAX
constexpr std::uint8_t kModRmEbpDisp32 = 0x85;  // [ebp + disp32], reg field EAX
constexpr std::uint8_t kModRmPushEdi = 0xB7;    // FF /6 [edi + disp32]
constexpr std::uint8_t kModRmPushEbp = 0xB5;    // FF /6 [ebp + disp32]

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%.*x", digits, value);
    return text;
}

}  // namespace

// Follows the code from the entry points, one trace at a time: a trace runs
// until an unconditional transfer or a fault, or until it reaches code already
// decoded, which it joins with a jump. Fall-through is therefore always to the
// next op, and a jump into the middle of another instruction simply starts a
// trace of its own.
class ProgramDecoder {
public:
    ProgramDecoder(std::span<const std::uint8_t> code, ModelProgram& program) : code_(code), program_(program) {
        program_.opAtOffset_.assign(code.size() + 1, -1);
    }

    void DecodeFrom(std::int32_t entry) {
        // Run reports an entry outside the code when it is started there.
        if (entry < 0 || static_cast<std::size_t>(entry) >= code_.size()) return;
        pending_.push_back(static_cast<std::uint32_t>(entry));
        while (!pending_.empty()) {
            const std::uint32_t start = pending_.back();
            pending_.pop_back();
            if (program_.opAtOffset_[start] < 0) DecodeTrace(start);
        }
    }

    // Points every jump and call at its target's op.
    void ResolveTargets() {
        for (const auto& [op, target] : branches_) program_.ops_[op].operand = program_.opAtOffset_[target];
    }

private:
    void DecodeTrace(std::uint32_t at) {
        for (;;) {
            if (program_.opAtOffset_[at] >= 0) {
                Append(OpCode::Jmp, at, program_.opAtOffset_[at]);
                return;
            }
            program_.opAtOffset_[at] = static_cast<std::int32_t>(program_.ops_.size());
            if (at == code_.size()) {
                AppendFault(at, "Model code runs past its end");
                return;
            }
            const std::optional<std::uint32_t> next = DecodeInstruction(at);
            if (!next) return;
            at = *next;
        }
    }

    // Appends the instruction at `at`; answers the offset of the next one when
    // the trace goes on.
    std::optional<std::uint32_t> DecodeInstruction(std::uint32_t at) {
        const std::uint8_t opcode = code_[at];
        switch (opcode) {
        case 0x55: return Simple(OpCode::PushEbp, at, 1);
        case 0x5D: return Simple(OpCode::PopEbp, at, 1);
        case 0x50: return Simple(OpCode::PushEax, at, 1);
        case 0x58: return Simple(OpCode::PopEax, at, 1);
        case 0xC3: Append(OpCode::Ret, at, 0); return std::nullopt;
        case 0x6A:
            if (!Has(at, 2)) return Truncated(at);
            return Simple(OpCode::PushImmediate, at, 2, static_cast<std::int8_t>(code_[at + 1]));
        default: break;
        }
        if (!Has(at, 2)) return Truncated(at);
        const std::uint8_t modRm = code_[at + 1];
        switch (opcode << 8 | modRm) {
        case 0x89E5: return Simple(OpCode::MovEbpEsp, at, 2);
        case 0x89EC: return Simple(OpCode::MovEspEbp, at, 2);
        case 0xFFD0: return Simple(OpCode::CallEax, at, 2);
        case 0x0AC0: return Simple(OpCode::OrAlAl, at, 2);
        case 0xC700: return WithWord(OpCode::StoreThroughEax, at, 2);
        case 0xFF00 | kModRmPushEdi: return SlotAccess(OpCode::PushSlot, at);
        case 0x8B00 | kModRmEdiDisp32: return SlotAccess(OpCode::LoadSlot, at);
        case 0x8900 | kModRmEdiDisp32: return SlotAccess(OpCode::StoreSlot, at);
        case 0xFF00 | kModRmPushEbp: return WithWord(OpCode::PushFrame, at, 2);
        case 0x8B00 | kModRmEbpDisp32: return WithWord(OpCode::LoadFrame, at, 2);
        case 0x8900 | kModRmEbpDisp32: return WithWord(OpCode::StoreFrame, at, 2);
        case 0x0F84: return Branch(OpCode::Jz, at, 2);
        default: break;
        }
        if (opcode == 0xE9) return Branch(OpCode::Jmp, at, 1);
        if (opcode == 0xE8) return Branch(OpCode::Call, at, 1);
        std::string bytes;
        for (std::uint32_t index = at; index < at + 2; ++index) bytes += " " + Hex(code_[index], 2);
        AppendFault(at, "Unknown instruction" + bytes);
        return std::nullopt;
    }

    bool Has(std::uint32_t at, std::size_t bytes) const { return code_.size() - at >= bytes; }

    std::int32_t Word(std::uint32_t at) const {
        std::int32_t value;
        std::memcpy(&value, code_.data() + at, sizeof value);  // little-endian, as on the target
        return value;
    }

    std::optional<std::uint32_t> Simple(OpCode code, std::uint32_t at, std::uint32_t size, std::int32_t operand = 0) {
        Append(code, at, operand);
        return at + size;
    }

    std::optional<std::uint32_t> WithWord(OpCode code, std::uint32_t at, std::uint32_t prefix) {
        if (!Has(at, prefix + 4)) return Truncated(at);
        return Simple(code, at, prefix + 4, Word(at + prefix));
    }

    // The slot index of the [edi + disp32] operand of the instruction at
    // `at`; nullopt when the operand is outside the slot table.
    std::optional<std::int32_t> SlotIndex(std::uint32_t at) const {
        const std::int32_t displacement = Word(at + 2);
        if (displacement < 0 || displacement % 4 != 0 ||
            static_cast<std::size_t>(displacement / 4) >= program_.slotCount_) {
            return std::nullopt;
        }
        return displacement / 4;
    }

    // True when an instruction at `at` may be fused into the one before it:
    // it exists and no decoded path starts there.
    bool Fusable(std::uint32_t at, std::uint8_t opcode, std::uint8_t modRm, std::size_t size) const {
        return at < code_.size() && Has(at, size) && program_.opAtOffset_[at] < 0 && code_[at] == opcode &&
               code_[at + 1] == modRm;
    }

    std::optional<std::uint32_t> SlotAccess(OpCode code, std::uint32_t at) {
        if (!Has(at, 6)) return Truncated(at);
        const std::optional<std::int32_t> slot = SlotIndex(at);
        if (!slot) {
            AppendFault(at, "Slot access [edi+" + std::to_string(Word(at + 2)) + "] outside the slot table");
            return std::nullopt;
        }
        const std::uint32_t next = at + 6;
        if (code == OpCode::LoadSlot && Fusable(next, 0xC7, 0x00, 6)) {
            Append(OpCode::LineRecord, at, *slot, Word(next + 2));
            return next + 6;
        }
        if (code == OpCode::LoadSlot && Fusable(next, 0xFF, 0xD0, 2)) return LibraryCall(at, {}, *slot, next + 2);
        if (code == OpCode::PushSlot) return PushRun(at, *slot);
        return Simple(code, at, 6, *slot);
    }

    // A push of a slot and the slot pushes that directly follow it, with the
    // library call they are the arguments of when one follows.
    std::optional<std::uint32_t> PushRun(std::uint32_t at, std::int32_t firstSlot) {
        std::vector<std::int32_t> run{firstSlot};
        std::uint32_t next = at + 6;
        for (; run.size() < kMaxFusedPushes && Fusable(next, 0xFF, kModRmPushEdi, 6); next += 6) {
            const std::optional<std::int32_t> slot = SlotIndex(next);
            if (!slot) break;
            run.push_back(*slot);
        }
        if (Fusable(next, 0x8B, kModRmEdiDisp32, 6) && Fusable(next + 6, 0xFF, 0xD0, 2)) {
            if (const std::optional<std::int32_t> callee = SlotIndex(next)) return LibraryCall(at, run, *callee, next + 8);
        }
        if (run.size() == 1) return Simple(OpCode::PushSlot, at, 6, firstSlot);
        Append(OpCode::PushSlots, at, 0, static_cast<std::int32_t>(program_.slotRuns_.size()),
               static_cast<std::uint16_t>(run.size()));
        program_.slotRuns_.insert(program_.slotRuns_.end(), run.begin(), run.end());
        return next;
    }

    // The pushes of `arguments` from `at` on, the load of `callee` and the
    // call through EAX ending before `next`; a test of AL with a conditional
    // jump straight after the call joins them.
    std::optional<std::uint32_t> LibraryCall(std::uint32_t at, const std::vector<std::int32_t>& arguments,
                                             std::int32_t callee, std::uint32_t next) {
        const auto run = static_cast<std::int32_t>(program_.slotRuns_.size());
        program_.slotRuns_.insert(program_.slotRuns_.end(), arguments.begin(), arguments.end());
        program_.slotRuns_.push_back(callee);
        const auto count = static_cast<std::uint16_t>(arguments.size());
        if (Fusable(next, 0x0A, 0xC0, 2) && Fusable(next + 2, 0x0F, 0x84, 6)) {
            const std::uint32_t jz = next + 2;
            const std::int64_t target = std::int64_t{jz} + 6 + Word(jz + 2);
            // A jump outside the code is left to decode apart, as the fault it is.
            if (target >= 0 && static_cast<std::size_t>(target) < code_.size()) {
                branches_.emplace_back(program_.ops_.size(), static_cast<std::uint32_t>(target));
                pending_.push_back(static_cast<std::uint32_t>(target));
                Append(OpCode::CallLibraryJz, at, 0, run, count);
                return jz + 6;
            }
        }
        Append(OpCode::CallLibrary, at, 0, run, count);
        return next;
    }

    std::optional<std::uint32_t> Branch(OpCode code, std::uint32_t at, std::uint32_t prefix) {
        if (!Has(at, prefix + 4)) return Truncated(at);
        const std::uint32_t next = at + prefix + 4;
        const std::int64_t target = std::int64_t{next} + Word(at + prefix);
        if (target < 0 || static_cast<std::size_t>(target) >= code_.size()) {
            AppendFault(at, std::string(code == OpCode::Call ? "Call" : "Jump") + " to offset " +
                                std::to_string(target) + " outside the code");
            return std::nullopt;
        }
        branches_.emplace_back(program_.ops_.size(), static_cast<std::uint32_t>(target));
        Append(code, at, 0);
        pending_.push_back(static_cast<std::uint32_t>(target));
        if (code == OpCode::Jmp) return std::nullopt;
        return next;
    }

    std::optional<std::uint32_t> Truncated(std::uint32_t at) {
        AppendFault(at, "Truncated instruction");
        return std::nullopt;
    }

    void Append(OpCode code, std::uint32_t at, std::int32_t operand, std::int32_t extra = 0,
                std::uint16_t count = 0) {
        program_.ops_.push_back(Op{code, count, at, operand, extra});
    }

    void AppendFault(std::uint32_t at, std::string text) {
        Append(OpCode::Fault, at, static_cast<std::int32_t>(program_.faultTexts_.size()));
        program_.faultTexts_.push_back(std::move(text));
    }

    std::span<const std::uint8_t> code_;
    ModelProgram& program_;
    std::vector<std::uint32_t> pending_;
    std::vector<std::pair<std::size_t, std::uint32_t>> branches_;  // (op, target code offset)
};

ModelProgram ModelProgram::Decode(std::span<const std::uint8_t> image, std::size_t slotCount,
                                  std::span<const std::int32_t> entries) {
    if (image.size() > kMaxImageBytes) throw EModelRunError("Model image too big");
    if (image.size() / 4 < slotCount) throw EModelRunError("Model image shorter than its slot table");
    ModelProgram program;
    program.slotCount_ = slotCount;
    ProgramDecoder decoder(image.subspan(4 * slotCount), program);
    for (const std::int32_t entry : entries) decoder.DecodeFrom(entry);
    decoder.ResolveTargets();
    for (const Op& op : program.ops_) {
        if (JumpsWithinFunction(op.code) && op.operand >= 0 && program.ops_[static_cast<std::size_t>(op.operand)].offset < op.offset)
            program.hasLoops_ = true;
    }
    return program;
}

}  // namespace dorirav
