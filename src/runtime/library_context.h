#pragma once
// The environment of the run-time library: what the entries read besides
// their operands. The run engine installs the run clock and the project's
// user messages for the duration of a run (LibraryEnvironmentScope); the
// rest lives as long as the process.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/value.h"

namespace dorirav {
class TModelRunMessagesList;
class TOMETemporalManager;
}  // namespace dorirav

namespace dorirav::library {

// Values an entry creates for the duration of one call (the scalars of
// temporal operands). Not reentrant: no entry calls another entry.
class TemporaryList {
public:
    // Takes ownership and answers the value.
    TOMEValue* Add(std::unique_ptr<TOMEValue> value);
    // Destroys every value on the list.
    void Free() noexcept {
        if (!values_.empty()) Clear();
    }
    bool Empty() const { return values_.empty(); }
    std::size_t Size() const { return values_.size(); }

private:
    void Clear() noexcept;

    std::vector<std::unique_ptr<TOMEValue>> values_;
};

// What a run provides; none of it is owned.
struct LibraryEnvironment {
    const TOMETemporalManager* runClock = nullptr;
    const TModelRunMessagesList* userMessages = nullptr;
};

class LibraryContext {
public:
    LibraryContext();
    LibraryContext(const LibraryContext&) = delete;
    LibraryContext& operator=(const LibraryContext&) = delete;

    const LibraryEnvironment& Environment() const { return environment_; }
    void SetEnvironment(const LibraryEnvironment& environment) { environment_ = environment; }

    // The run clock's facts; 0 while no clock is installed.
    double CurrentDate() const;
    double StepLength() const;
    std::int32_t StepCount() const;
    double StartDate() const;

    // Text of user message n; empty when there is no list or no message n.
    std::string UserMessageText(std::int32_t number) const;

    TemporaryList& Temporaries() { return temporaries_; }

    // Counts the condition tests since the last look at window events.
    std::int32_t TestCalls = 0;

    // Uniform in [0, 1). The generator starts from an unpredictable seed;
    // a fixed seed makes a run reproducible.
    double UniformRandom();
    void SeedRandom(std::uint64_t seed) { random_.seed(seed); }

private:
    LibraryEnvironment environment_;
    TemporaryList temporaries_;
    std::mt19937_64 random_;
};

// The library's one context.
inline LibraryContext& TheLibrary() {
    static LibraryContext context;
    return context;
}

// Installs an environment for its lifetime and restores the previous one.
class LibraryEnvironmentScope {
public:
    explicit LibraryEnvironmentScope(const LibraryEnvironment& environment)
        : previous_(TheLibrary().Environment()) {
        TheLibrary().SetEnvironment(environment);
    }
    ~LibraryEnvironmentScope() { TheLibrary().SetEnvironment(previous_); }
    LibraryEnvironmentScope(const LibraryEnvironmentScope&) = delete;
    LibraryEnvironmentScope& operator=(const LibraryEnvironmentScope&) = delete;

private:
    LibraryEnvironment previous_;
};

}  // namespace dorirav::library
