// A form copied for a site must be byte for byte the form encoded for it,
// with its jumps away at the same places.

#include "execution/form_stencils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorirav {
namespace {

struct Written {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> exits;  // ends of the jumps and calls away, in a fixed order
};

Written WrittenBy(const Xbyak::CodeGenerator& code, const InPlaceCalls::Exits& exits) {
    Written written{{code.getCode(), code.getCurr()}, {}};
    for (const CodeWriter::Forward& miss : exits.misses) written.exits.push_back(miss.end);
    for (const auto& jump : {exits.announce, exits.notice, exits.emptied, exits.threw})
        written.exits.push_back(jump ? jump->end : 0);
    written.exits.push_back(exits.wholeValue ? 1 : 0);
    return written;
}

TEST(FormStencils, AFormCopiedForASiteIsTheFormEncodedForIt) {
    using E = LibraryEntry;
    using Known = InPlaceCalls::KnownPrecisions;
    struct Form {
        LibraryEntry entry;
        bool knownCells;
        Known known;
        bool resultRead;
        InPlaceCalls::Notices notices;
    };
    const auto exit = InPlaceCalls::Notices::Exit;
    const auto inLine = InPlaceCalls::Notices::InLine;
    const auto none = InPlaceCalls::Notices::None;
    const Form forms[] = {
        {E::Add, false, {}, true, exit},
        {E::Div, false, {}, true, inLine},
        {E::GE, false, {}, true, exit},
        {E::Assign, false, {}, true, inLine},
        {E::Test, false, {}, true, exit},
        {E::Mult, true, Known{VP_DOUBLE, VP_DOUBLE, VP_DOUBLE}, false, inLine},
        {E::Sub, true, Known{VP_DOUBLE, std::nullopt, std::nullopt}, true, none},
        {E::LT, true, Known{VP_DOUBLE, VP_DOUBLE, VP_BYTE}, true, inLine},
        {E::EQ, true, Known{std::nullopt, VP_DOUBLE, VP_DOUBLE}, false, none},
        {E::Assign, true, Known{VP_DOUBLE, VP_DOUBLE, std::nullopt}, false, inLine},
        {E::Test, true, Known{VP_BYTE, std::nullopt, std::nullopt}, true, none},
    };
    // Runs of slots far enough from the first cell for every displacement
    // to take four bytes, some naming one slot twice.
    const std::vector<std::vector<std::int32_t>> runs = {{10, 11, 12}, {400, 7, 90000}, {30, 30, 31}, {8, 9, 8}};

    for (const Form& form : forms) {
        for (const std::vector<std::int32_t>& run : runs) {
            SCOPED_TRACE("entry " + std::to_string(static_cast<int>(form.entry)) + ", slots " +
                         std::to_string(run[0]) + " " + std::to_string(run[1]) + " " + std::to_string(run[2]));
            const auto count = static_cast<std::uint32_t>(LibraryArgumentCounts()[static_cast<std::size_t>(form.entry)]);
            std::vector<std::uint8_t> copiedBuffer(4096), encodedBuffer(4096);
            Xbyak::CodeGenerator copiedCode(copiedBuffer.size(), copiedBuffer.data());
            Xbyak::CodeGenerator encodedCode(encodedBuffer.size(), encodedBuffer.data());
            // Code before the form, so that exits count from the code's start.
            copiedCode.nop();
            encodedCode.nop();

            FormStencils copier(copiedCode);
            // Twice, so that the second is a copy of the kept stencil.
            for (int time = 0; time < 2; ++time) {
                copiedCode.setSize(1);
                const InPlaceCalls::Exits exits =
                    form.knownCells ? copier.EmitForKnownCells(form.entry, run.data(), count, form.known,
                                                               form.resultRead, form.notices)
                                    : copier.EmitForSite(form.entry, run.data(), count, form.notices);
                InPlaceCalls encoder(encodedCode);
                encodedCode.setSize(1);
                const InPlaceCalls::Exits& expected =
                    form.knownCells ? encoder.EmitForKnownCells(form.entry, run.data(), form.known, form.resultRead,
                                                                form.notices)
                                    : encoder.EmitForSite(form.entry, run.data(), form.notices);
                const Written copied = WrittenBy(copiedCode, exits);
                const Written encoded = WrittenBy(encodedCode, expected);
                EXPECT_EQ(copied.bytes, encoded.bytes);
                EXPECT_EQ(copied.exits, encoded.exits);
            }
        }
    }
}

}  // namespace
}  // namespace dorirav
