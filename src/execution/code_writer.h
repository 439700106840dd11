#pragma once
// Writing translated code with jumps to code still to come: such a jump is
// first encoded to itself, and its distance is set once its target exists.
// Jumps are encoded to addresses rather than through xbyak's labels, whose
// bookkeeping would make translating cost more than compiling.

#include <cstddef>
#include <cstdint>

#include <xbyak/xbyak.h>

namespace dorirav {

class CodeWriter {
public:
    explicit CodeWriter(Xbyak::CodeGenerator& code) : c_(code) {}

    enum class Condition { Always, Above, AboveOrEqual, Below, BelowOrEqual, Equal, NotEqual, Sign, Parity, Greater };

    // A jump whose target is to come: where its code ends.
    struct Forward {
        std::size_t end;
    };

    void JumpTo(Condition condition, const void* target) {
        switch (condition) {
        case Condition::Always: c_.jmp(target, Xbyak::CodeGenerator::T_NEAR); break;
        case Condition::Above: c_.ja(target); break;
        case Condition::AboveOrEqual: c_.jae(target); break;
        case Condition::Below: c_.jb(target); break;
        case Condition::BelowOrEqual: c_.jbe(target); break;
        case Condition::Equal: c_.je(target); break;
        case Condition::NotEqual: c_.jne(target); break;
        case Condition::Sign: c_.js(target); break;
        case Condition::Parity: c_.jp(target); break;
        case Condition::Greater: c_.jg(target); break;
        }
    }

    Forward JumpForward(Condition condition) {
        JumpTo(condition, c_.getCurr());
        return Forward{c_.getSize()};
    }
    // A call whose target is to come, landed as a jump is.
    Forward CallForward() {
        c_.call(c_.getCurr());
        return Forward{c_.getSize()};
    }

    // Every jump to an address is in the near form, whose last four bytes
    // are the distance from its end.
    void Land(const Forward& jump, const void* target) {
        const auto distance = static_cast<const std::uint8_t*>(target) - (c_.getCode() + jump.end);
        c_.rewrite(jump.end - 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(distance)), 4);
    }
    void Land(const Forward& jump) { Land(jump, c_.getCurr()); }

protected:
    // The model's zero flag (kept in ebp) := AL is zero; the processor's zero
    // flag is left the same.
    void TestAl() {
        c_.test(c_.bl, c_.bl);
        c_.setz(c_.al);
        c_.movzx(c_.ebp, c_.al);
    }

    Xbyak::CodeGenerator& c_;
};

}  // namespace dorirav
