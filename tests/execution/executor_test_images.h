#pragma once
// Model images assembled from the code generator's instruction encodings, the
// slot words the tests load them with, and a dispatch whose answers are
// scripted, for the executor tests and the comparison with the processor.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "compiler/library_table.h"
#include "compiler/x86_encoder.h"
#include "execution/executor.h"

namespace dorirav::testing {

struct TestImage {
    std::size_t slotCount = 0;
    std::vector<std::uint8_t> bytes;  // slot table, then code
    std::int32_t entry = 0;
};

inline Operand Slot(int slot) { return {OperandBase::Edi, 4 * slot}; }
inline Operand Parameter(int index) { return {OperandBase::Ebp, 8 + 4 * index}; }

// Writes code after a slot table of `slotCount` zero words; labels are
// numbers, jumps to them are patched when the image is finished.
class ImageAssembler {
public:
    explicit ImageAssembler(std::size_t slotCount) : slotCount_(slotCount) {}

    std::int32_t Offset() const { return static_cast<std::int32_t>(code_.size()); }
    void Emit(const Instruction& instruction) {
        code_.insert(code_.end(), instruction.bytes.begin(), instruction.bytes.end());
    }
    void Bytes(std::initializer_list<std::uint8_t> bytes) { code_.insert(code_.end(), bytes); }

    void Enter() {
        Emit(x86::FunctionEntry("f"));
        Emit(x86::MovEbpEsp());
    }
    void Leave() {
        Emit(x86::MovEspEbp());
        Emit(x86::PopEbp());
        Emit(x86::Ret());
    }
    void SetLine(int line) {
        Emit(x86::LoadLibrary(LibraryEntry::LineNumber, LibraryAddress(LibraryEntry::LineNumber)));
        Emit(x86::StoreLine(line));
    }
    // Pushes the operands in order and calls the library entry.
    void Library(LibraryEntry entry, std::initializer_list<Operand> arguments = {}) {
        for (const Operand& argument : arguments) Emit(x86::Push(argument));
        Emit(x86::LoadLibrary(entry, LibraryAddress(entry)));
        Emit(x86::CallEax());
    }
    // Test(value), then jz to `label`.
    void TestJz(const Operand& value, int label) {
        Library(LibraryEntry::Test, {value});
        Emit(x86::OrAlAl());
        Jz(label);
    }

    void Place(int label) { placed_[label] = Offset(); }
    void Jz(int label) { Relative(x86::Jz(label, 0), label); }
    void Jmp(int label) { Relative(x86::Jmp(label, 0), label); }
    void Call(int label) { Relative(x86::CallFunction("f", 0, 0), label); }

    // The image, normally with the closing banner; `entryLabel` marks the entry point.
    TestImage Finish(int entryLabel, bool banner = true) {
        if (banner) Bytes({0x01, 0x05});
        for (const auto& [end, label] : uses_) {
            const std::int32_t relative = placed_.at(label) - end;
            std::vector<std::uint8_t> bytes;
            AppendLittleEndian32(bytes, relative);
            std::copy(bytes.begin(), bytes.end(), code_.begin() + end - 4);
        }
        TestImage image{slotCount_, std::vector<std::uint8_t>(4 * slotCount_), placed_.at(entryLabel)};
        image.bytes.insert(image.bytes.end(), code_.begin(), code_.end());
        return image;
    }

private:
    void Relative(const Instruction& instruction, int label) {
        Emit(instruction);
        uses_.emplace_back(Offset(), label);
    }

    std::size_t slotCount_;
    std::vector<std::uint8_t> code_;
    std::map<int, std::int32_t> placed_;
    std::vector<std::pair<std::int32_t, int>> uses_;  // (offset after the jump, label)
};

// The handle a value slot holds in these tests.
inline std::uint32_t ValueHandle(std::size_t slot) { return 0x1000 + 4 * static_cast<std::uint32_t>(slot); }

// Slot words as a loader would fill them: library addresses, the line cell,
// then value handles.
inline std::vector<std::uint32_t> SlotWords(std::size_t slotCount) {
    std::vector<std::uint32_t> words(slotCount);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        if (slot == static_cast<std::size_t>(LibraryEntry::LineNumber)) {
            words[slot] = kLineCellAddress;
        } else if (slot < static_cast<std::size_t>(kLibraryEntryCount)) {
            words[slot] = LibrarySlotWord(static_cast<LibraryEntry>(slot));
        } else {
            words[slot] = ValueHandle(slot);
        }
    }
    return words;
}

// The answer to every entry but Test, which answers from a script (0 once the
// script is used up). The native runner answers by the same rule.
inline std::uint32_t UnscriptedAnswer(LibraryEntry entry) { return 0x5A000000u + static_cast<std::uint32_t>(entry); }

class ScriptedDispatch : public LibraryDispatch {
public:
    explicit ScriptedDispatch(std::vector<std::uint32_t> testAnswers = {})
        : testAnswers_(testAnswers.begin(), testAnswers.end()) {}

    std::uint32_t Call(LibraryEntry entry, std::span<const std::uint32_t>) override {
        if (entry != LibraryEntry::Test) return UnscriptedAnswer(entry);
        if (testAnswers_.empty()) return 0;
        const std::uint32_t answer = testAnswers_.front();
        testAnswers_.pop_front();
        return answer;
    }

private:
    std::deque<std::uint32_t> testAnswers_;
};

// A model image with the Test answers to run it with.
struct ImageCase {
    std::string name;
    TestImage image;
    std::vector<std::uint32_t> testAnswers;
};

inline constexpr std::size_t kTestSlotCount = 90;

inline TestImage StraightLineImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.SetLine(3);
    code.Library(LibraryEntry::Add, {Slot(80), Slot(81), Slot(82)});
    code.SetLine(4);
    code.Library(LibraryEntry::Assign, {Slot(82), Slot(83)});
    code.Emit(x86::Push(Slot(84)));
    code.Emit(x86::PushSmallConstant(2));
    code.Library(LibraryEntry::InitialiseMatrix, {Slot(85)});
    code.Emit(x86::LoadEax(Slot(83)));
    code.Leave();
    return code.Finish(0);
}

// while (Test(v80)) v81++; return v81
inline TestImage LoopImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Place(1);
    code.TestJz(Slot(80), 2);
    code.SetLine(5);
    code.Library(LibraryEntry::Increment, {Slot(81)});
    code.Jmp(1);
    code.Place(2);
    code.Emit(x86::LoadEax(Slot(81)));
    code.Leave();
    return code.Finish(0);
}

// if (v80) { if (v81) Add else Sub } else Mult
inline TestImage NestedConditionsImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.TestJz(Slot(80), 1);
    code.TestJz(Slot(81), 3);
    code.Library(LibraryEntry::Add, {Slot(80), Slot(81), Slot(82)});
    code.Jmp(4);
    code.Place(3);
    code.Library(LibraryEntry::Sub, {Slot(80), Slot(81), Slot(82)});
    code.Place(4);
    code.Jmp(2);
    code.Place(1);
    code.Library(LibraryEntry::Mult, {Slot(80), Slot(81), Slot(82)});
    code.Place(2);
    code.Emit(x86::LoadEax(Slot(82)));
    code.Leave();
    return code.Finish(0);
}

// f(a, b) adds its parameters, overwrites a with b and returns its result;
// the caller stores the result and copies it on.
inline TestImage UserFunctionImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(5);
    code.Enter();
    code.SetLine(10);
    code.Library(LibraryEntry::Add, {Parameter(0), Parameter(1), Slot(85)});
    code.Emit(x86::LoadEax(Parameter(1)));
    code.Emit(x86::StoreEax(Parameter(0)));
    code.Library(LibraryEntry::Assign, {Parameter(0), Slot(84)});
    code.Emit(x86::LoadEax(Slot(85)));
    code.Leave();

    code.Place(0);
    code.Enter();
    code.SetLine(2);
    code.Emit(x86::Push(Slot(81)));
    code.Emit(x86::Push(Slot(80)));
    code.Call(5);
    code.Emit(x86::StoreEax(Slot(87)));
    code.Emit(x86::PushEax());
    code.Library(LibraryEntry::Assign, {Slot(86)});
    code.Emit(x86::PopEax());
    code.Emit(x86::PopEax());
    code.Library(LibraryEntry::Assign, {Slot(87), Slot(88)});
    code.Leave();
    return code.Finish(0);
}

// main calls g(v83), which calls h(x, v84); then the recursive r(v81) steps
// its parameter up while Test says so and back down on the way out.
inline TestImage NestedCallsImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(9);  // h(x, y)
    code.Enter();
    code.Library(LibraryEntry::Mult, {Parameter(0), Parameter(1), Slot(85)});
    code.Emit(x86::LoadEax(Slot(85)));
    code.Leave();

    code.Place(6);  // g(x)
    code.Enter();
    code.Emit(x86::Push(Slot(84)));
    code.Emit(x86::Push(Parameter(0)));
    code.Call(9);
    code.Emit(x86::PopEax());
    code.Emit(x86::PopEax());
    code.Emit(x86::LoadEax(Parameter(0)));
    code.Leave();

    code.Place(7);  // r(x)
    code.Enter();
    code.TestJz(Parameter(0), 8);
    code.SetLine(20);
    code.Library(LibraryEntry::Increment, {Parameter(0)});
    code.Emit(x86::Push(Slot(82)));
    code.Call(7);
    code.Emit(x86::PopEax());
    code.Place(8);
    code.Library(LibraryEntry::Decrement, {Parameter(0)});
    code.Leave();

    code.Place(0);
    code.Enter();
    code.SetLine(1);
    code.Emit(x86::Push(Slot(83)));
    code.Call(6);
    code.Emit(x86::PopEax());
    code.Emit(x86::Push(Slot(81)));
    code.Call(7);
    code.Emit(x86::PopEax());
    code.Emit(x86::LoadEax(Slot(89)));
    code.Leave();
    return code.Finish(0);
}

// Pushes v83, and v81 unless Test(v80) says 0, then v82; Assign takes the
// top two. The jump lands between two pushes that follow each other.
inline TestImage JumpBetweenPushesImage() {
    ImageAssembler code(kTestSlotCount);
    code.Place(0);
    code.Enter();
    code.Emit(x86::Push(Slot(83)));
    code.TestJz(Slot(80), 1);
    code.Emit(x86::Push(Slot(81)));
    code.Place(1);
    code.Emit(x86::Push(Slot(82)));
    code.Library(LibraryEntry::Assign);
    code.Leave();
    return code.Finish(0);
}

// Well-formed images covering every instruction form, with the Test answers
// that take each path.
inline std::vector<ImageCase> AssembledImages() {
    return {
        {"StraightLine", StraightLineImage(), {}},
        {"LoopThreeTimes", LoopImage(), {1, 1, 1, 0}},
        {"LoopNever", LoopImage(), {0}},
        {"LoopEndsOnZeroLowByte", LoopImage(), {0x201, 0x100}},
        {"InnerThen", NestedConditionsImage(), {1, 1}},
        {"InnerElse", NestedConditionsImage(), {1, 0}},
        {"OuterElse", NestedConditionsImage(), {0}},
        {"UserFunction", UserFunctionImage(), {}},
        {"NestedCallsAndRecursion", NestedCallsImage(), {1, 1, 1, 0}},
        {"JumpBetweenPushesTaken", JumpBetweenPushesImage(), {0}},
        {"JumpBetweenPushesNotTaken", JumpBetweenPushesImage(), {1}},
    };
}

}  // namespace dorirav::testing
