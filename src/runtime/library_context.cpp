/*
 * Implements the library context's accessors. Each run-clock fact and user message is read through
 * whatever environment is currently installed, falling back to 0 or an empty string when nothing
 * is installed. Random numbers come from a 64-bit Mersenne Twister.
 */
#include "runtime/library_context.h"

#include "model/items_run.h"
#include "runtime/run_clock.h"

namespace dorirav::library {

TOMEValue* TemporaryList::Add(std::unique_ptr<TOMEValue> value) {
    values_.push_back(std::move(value));
    // The answered pointer stays valid until Free, because growing the vector moves only the
    // unique_ptr and not the value it owns.
    return values_.back().get();
}

void TemporaryList::Clear() noexcept { values_.clear(); }

// Seeded once per process; SeedRandom later replaces this seed.
LibraryContext::LibraryContext() : random_(std::random_device{}()) {}

double LibraryContext::CurrentDate() const { return environment_.runClock ? environment_.runClock->CurrentDate : 0; }

double LibraryContext::StepLength() const { return environment_.runClock ? environment_.runClock->StepLength : 0; }

std::int32_t LibraryContext::StepCount() const { return environment_.runClock ? environment_.runClock->StepCount : 0; }

double LibraryContext::StartDate() const { return environment_.runClock ? environment_.runClock->StartDate : 0; }

std::string LibraryContext::UserMessageText(std::int32_t number) const {
    return environment_.userMessages ? environment_.userMessages->MessageText(number) : std::string();
}

double LibraryContext::UniformRandom() {
    // The top 53 bits make a double in [0, 1) with every value equally likely.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

}  // namespace dorirav::library
