#pragma once
// The forms of calls done in place at one site (see InPlaceCalls), written
// by copying. Such forms differ from site to site only in the displacements
// of their cells, so the code of each kind of form is encoded once, into a
// buffer of its own, and every site gets a copy with its displacements put
// in. Encoding each instruction anew costs about what compiling the model
// costs per call, and translating must cost less.
//
// Where the displacements lie is found by encoding the form twice, for two
// sets of slots far apart: the bytes that differ are the displacements. A
// form that would not come out alike, or whose differences do not read as
// displacements, is encoded at the site as before.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <xbyak/xbyak.h>

#include "execution/code_writer.h"
#include "execution/in_place_calls.h"

namespace dorirav {

class FormStencils : CodeWriter {
public:
    explicit FormStencils(Xbyak::CodeGenerator& code);

    // As InPlaceCalls::EmitForSite, at the end of the code.
    InPlaceCalls::Exits EmitForSite(LibraryEntry entry, const std::int32_t* run, std::uint32_t count,
                                    InPlaceCalls::Notices notices) {
        return Emit({entry, false, {}, true, notices}, run, count);
    }
    // As InPlaceCalls::EmitForKnownCells, at the end of the code.
    InPlaceCalls::Exits EmitForKnownCells(LibraryEntry entry, const std::int32_t* run, std::uint32_t count,
                                          const InPlaceCalls::KnownPrecisions& known, bool resultRead,
                                          InPlaceCalls::Notices notices) {
        return Emit({entry, true, known, resultRead, notices}, run, count);
    }

private:
    // A kind of form, as InPlaceCalls makes it.
    struct Form {
        LibraryEntry entry;
        bool knownCells;
        InPlaceCalls::KnownPrecisions known;
        bool resultRead;
        InPlaceCalls::Notices notices;
    };

    InPlaceCalls::Exits Emit(const Form& form, const std::int32_t* run, std::uint32_t count);

    // A cell displacement within a stencil: the four bytes at `at` hold
    // CellField(slot of argument `argument`, `field`).
    struct Patch {
        std::uint32_t at;
        std::uint8_t argument;
        std::uint8_t field;
    };
    struct Stencil {
        std::vector<std::uint8_t> bytes;
        std::vector<Patch> patches;
        // Where the jumps away end, from the start of the form.
        std::vector<std::uint32_t> misses;
        std::optional<std::uint32_t> announce;
        bool wholeValue = false;
        std::optional<std::uint32_t> notice;
        std::optional<std::uint32_t> emptied;
        std::optional<std::uint32_t> threw;
    };

    // What a form's code depends on besides its displacements.
    static std::uint32_t KeyOf(const Form& form, const std::int32_t* run, std::uint32_t count);
    // `form` encoded by `forms` for the slots of `run`.
    static const InPlaceCalls::Exits& Encode(InPlaceCalls& forms, const Form& form, const std::int32_t* run);
    // The form encoded into the scratch buffer for slots standing for those
    // of `run`, `apart` further for the second encoding; its exits from its
    // start.
    InPlaceCalls::Exits EncodeScratch(const Form& form, const std::int32_t* run, std::uint32_t count,
                                      std::int32_t apart);
    std::optional<Stencil> MakeStencil(const Form& form, const std::int32_t* run, std::uint32_t count);

    std::vector<std::uint8_t> scratchBytes_;
    Xbyak::CodeGenerator scratch_;
    InPlaceCalls scratchForms_;
    InPlaceCalls directForms_;  // for forms without a stencil
    std::map<std::uint32_t, std::optional<Stencil>> stencils_;
};

}  // namespace dorirav
