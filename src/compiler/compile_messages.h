#pragma once
// The compile message channel: every diagnostic of one compile, with the
// formula line and column it was reported at. Reporting never stops the
// compile; the few fatal conditions throw CompileAbandoned after reporting.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorirav {

// 0-based line index and column of the character the scanner read last.
struct SourcePosition {
    int lineIndex = 0;
    int column = 0;
};

class PositionSource {
public:
    virtual SourcePosition CurrentPosition() const = 0;

protected:
    ~PositionSource() = default;
};

struct CompileMessage {
    std::string text;  // "Error at line " + line + ": " + message
    int line = 0;      // 1-based
    int column = 0;    // 1-based
};

// Thrown when a compile cannot go on (a fatal scanner error, exhausted
// memory); what() is the abandonment text, such as "Parse error".
class CompileAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CompileMessages {
public:
    // At most this many messages are kept; one more says the rest were dropped.
    static constexpr std::size_t kMaxMessages = 1000;

    // Messages take their position from `source` (none: line 1, column 1).
    void SetPositionSource(const PositionSource* source) { source_ = source; }

    void Report(std::string_view message);
    void Clear() { messages_.clear(); }

    const std::vector<CompileMessage>& Messages() const { return messages_; }
    bool Empty() const { return messages_.empty(); }

private:
    const PositionSource* source_ = nullptr;
    std::vector<CompileMessage> messages_;
};

}  // namespace dorirav
