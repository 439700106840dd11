/*
 * Records one diagnostic with the scanner's current position and caps the list at a fixed length.
 */
#include "compiler/compile_messages.h"

namespace dorirav {

void CompileMessages::Report(std::string_view message) {
    // Entry number kMaxMessages + 1 is the "too many errors" note; every report after that is
    // dropped.
    if (messages_.size() > kMaxMessages) return;
    const SourcePosition position = source_ ? source_->CurrentPosition() : SourcePosition{};
    const int line = position.lineIndex + 1;
    std::string text = messages_.size() < kMaxMessages
                           ? "Error at line " + std::to_string(line) + ": " + std::string(message)
                           : "Error at line " + std::to_string(line) + ": Too many errors; the rest are not shown";
    messages_.push_back({std::move(text), line, position.column + 1});
}

}  // namespace dorirav
