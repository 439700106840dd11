/*
 * Compiles model text, split into formula lines, with optimisation on or off, and repackages the
 * compiled image, its slot count and its main entry as a TestImage, throwing if compilation fails
 * or reports anything.
 */
#pragma once
// Model text compiled into the image the executor is given.

#include <stdexcept>
#include <string>

#include "compiler/compile_driver.h"
#include "executor_test_images.h"

namespace dorirav::testing {

inline TestImage CompileImage(const std::string& source, bool optimise) {
    CompileOptions options;
    options.optimise = optimise;
    const CompileResult result = CompileFormula(SplitFormulaLines(source), options);
    // Any message counts as failure, even when conversion succeeded; the exception carries only
    // the first message's text, or "no image" when there is none.
    if (!result.converted || !result.messages.empty()) {
        throw std::runtime_error("model does not compile: " +
                                 (result.messages.empty() ? std::string("no image") : result.messages.front().text));
    }
    TestImage image;
    image.slotCount = result.imageSlots.size();
    image.bytes.assign(result.image.begin(), result.image.end());
    image.entry = result.mainEntry;
    return image;
}

}  // namespace dorirav::testing
