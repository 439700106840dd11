#include "execution/form_stencils.h"

#include <cstring>

namespace dorirav {

namespace {

// Far more than any form's code.
constexpr std::size_t kScratchBytes = 4096;
// The slots that stand for a site's: far apart, so that every displacement
// takes four bytes, and far from any constant of a form.
constexpr std::int32_t kStandInSlot = 1 << 20;

std::int32_t ReadWord(const std::uint8_t* at) {
    std::int32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// For each argument, the first argument with the same slot.
std::array<std::uint32_t, 3> SlotClasses(const std::int32_t* run, std::uint32_t count) {
    // An argument sharing a slot with an earlier one takes that one's class: run {7, 9, 7} gives
    // {0, 1, 0}; entries past count keep their own index.
    std::array<std::uint32_t, 3> classes{0, 1, 2};
    for (std::uint32_t argument = 0; argument < count && argument < classes.size(); ++argument)
        for (std::uint32_t earlier = 0; earlier < argument; ++earlier)
            if (run[earlier] == run[argument]) {
                classes[argument] = classes[earlier];
                break;
            }
    return classes;
}

}  // namespace

FormStencils::FormStencils(Xbyak::CodeGenerator& code)
    : CodeWriter(code), scratchBytes_(kScratchBytes), scratch_(kScratchBytes, scratchBytes_.data()),
      scratchForms_(scratch_), directForms_(code) {}

std::uint32_t FormStencils::KeyOf(const Form& form, const std::int32_t* run, std::uint32_t count) {
    // Packs the entry, then three bits per known precision (0 for none, else precision + 1), two
    // per slot class, one per flag and two for the notices; slot numbers themselves never enter.
    std::uint32_t key = static_cast<std::uint32_t>(form.entry);
    for (const std::optional<ValuePrecType>& precision : form.known)
        key = key << 3 | (precision ? static_cast<std::uint32_t>(*precision) + 1 : 0);
    for (const std::uint32_t slotClass : SlotClasses(run, count)) key = key << 2 | slotClass;
    for (const bool flag : {form.resultRead, form.knownCells}) key = key << 1 | (flag ? 1 : 0);
    return key << 2 | static_cast<std::uint32_t>(form.notices);
}

const InPlaceCalls::Exits& FormStencils::Encode(InPlaceCalls& forms, const Form& form, const std::int32_t* run) {
    return form.knownCells ? forms.EmitForKnownCells(form.entry, run, form.known, form.resultRead, form.notices)
                           : forms.EmitForSite(form.entry, run, form.notices);
}

InPlaceCalls::Exits FormStencils::EncodeScratch(const Form& form, const std::int32_t* run, std::uint32_t count,
                                                std::int32_t apart) {
    const std::array<std::uint32_t, 3> classes = SlotClasses(run, count);
    std::array<std::int32_t, 3> standIns{};
    for (std::uint32_t argument = 0; argument < count && argument < standIns.size(); ++argument)
        standIns[argument] = kStandInSlot * static_cast<std::int32_t>(classes[argument] + 1) + apart;
    // Each encoding starts at the buffer's beginning, so the two compare offset by offset.
    scratch_.reset();
    return Encode(scratchForms_, form, standIns.data());
}

std::optional<FormStencils::Stencil> FormStencils::MakeStencil(const Form& form, const std::int32_t* run,
                                                               std::uint32_t count) {
    const InPlaceCalls::Exits first = EncodeScratch(form, run, count, 0);
    const std::vector<std::uint8_t> bytes(scratch_.getCode(), scratch_.getCurr());
    const InPlaceCalls::Exits second = EncodeScratch(form, run, count, 1);
    const std::vector<std::uint8_t> other(scratch_.getCode(), scratch_.getCurr());
    const auto ends = [](const InPlaceCalls::Exits& exits) {
        std::vector<std::size_t> at;
        for (const Forward& miss : exits.misses) at.push_back(miss.end);
        for (const std::optional<Forward>& jump : {exits.announce, exits.notice, exits.emptied, exits.threw}) at.push_back(jump ? jump->end : 0);
        return at;
    };
    // Different lengths or exit positions mean the slots changed more than displacements, so the
    // form gets no stencil.
    if (bytes.size() != other.size() || ends(first) != ends(second)) return std::nullopt;

    Stencil stencil;
    stencil.bytes = bytes;
    const std::array<std::uint32_t, 3> classes = SlotClasses(run, count);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == other[at]) continue;
        if (at + 4 > bytes.size()) return std::nullopt;
        const std::int32_t displacement = ReadWord(&bytes[at]);
        const std::int32_t moved = ReadWord(&other[at]);
        std::optional<Patch> patch;
        for (std::uint32_t argument = 0; argument < count && !patch; ++argument) {
            const std::int32_t standIn = kStandInSlot * static_cast<std::int32_t>(classes[argument] + 1);
            const std::int32_t field = displacement - InPlaceCalls::CellField(standIn, 0);
            if (field >= 0 && field < static_cast<std::int32_t>(sizeof(NativeCell)) &&
                moved - InPlaceCalls::CellField(standIn + 1, 0) == field)
                patch = Patch{static_cast<std::uint32_t>(at), static_cast<std::uint8_t>(argument),
                              static_cast<std::uint8_t>(field)};
        }
        if (!patch) return std::nullopt;
        stencil.patches.push_back(*patch);
        // Skips the rest of the patched word.
        at += 3;
    }
    // Exit offsets come from the first encoding, which the check above made equal to the second's.
    for (const Forward& miss : first.misses) stencil.misses.push_back(static_cast<std::uint32_t>(miss.end));
    if (first.announce) stencil.announce = static_cast<std::uint32_t>(first.announce->end);
    stencil.wholeValue = first.wholeValue;
    if (first.emptied) stencil.emptied = static_cast<std::uint32_t>(first.emptied->end);
    if (first.notice) stencil.notice = static_cast<std::uint32_t>(first.notice->end);
    if (first.threw) stencil.threw = static_cast<std::uint32_t>(first.threw->end);
    return stencil;
}

InPlaceCalls::Exits FormStencils::Emit(const Form& form, const std::int32_t* run, std::uint32_t count) {
    const std::uint32_t key = KeyOf(form, run, count);
    auto found = stencils_.find(key);
    // A failed stencil is cached as nullopt, so MakeStencil runs once per key and later forms of
    // that key are encoded directly.
    if (found == stencils_.end()) found = stencils_.emplace(key, MakeStencil(form, run, count)).first;
    if (!found->second) return Encode(directForms_, form, run);

    const Stencil& stencil = *found->second;
    const std::size_t start = c_.getSize();
    c_.setSize(start + stencil.bytes.size());  // throws as encoding would past the end
    // getCode is const, so the bytes just reserved are written through a cast.
    std::uint8_t* code = const_cast<std::uint8_t*>(c_.getCode()) + start;
    std::memcpy(code, stencil.bytes.data(), stencil.bytes.size());
    for (const Patch& patch : stencil.patches) {
        const std::int32_t displacement = InPlaceCalls::CellField(run[patch.argument], patch.field);
        std::memcpy(code + patch.at, &displacement, 4);
    }
    InPlaceCalls::Exits exits;
    // Stencil exits are relative to the stencil, so each is moved by where it starts in the code.
    for (const std::uint32_t miss : stencil.misses) exits.misses.push_back(Forward{start + miss});
    if (stencil.announce) exits.announce = Forward{start + *stencil.announce};
    exits.wholeValue = stencil.wholeValue;
    if (stencil.emptied) exits.emptied = Forward{start + *stencil.emptied};
    if (stencil.notice) exits.notice = Forward{start + *stencil.notice};
    if (stencil.threw) exits.threw = Forward{start + *stencil.threw};
    return exits;
}

}  // namespace dorirav
