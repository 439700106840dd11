// Reads fuzzed value texts. A text that reads as a value writes a text that
// reads back as a value writing the very same text; and the text escapes of
// domain files, applied and undone in their order, give back the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/value.h"
#include "project/long_value.h"
#include "project/value_text.h"

namespace {

using namespace dorirav;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::unique_ptr<TOMEValue> value = TextToValue(text)) {
        const std::string written = ValueToText(value.get());
        const std::unique_ptr<TOMEValue> again = TextToValue(written);
        Check(again != nullptr);
        Check(ValueToText(again.get()) == written);
    }
    // The escapes come undone whatever the text holds, marks included; only
    // a text holding "EOLN" can meet the line-feed mark by accident.
    Check(UnescapeControlCharacters(EscapeControlCharacters(text)) == text);
    Check(UnescapeQuotes(EscapeQuotes(text)) == text);
    if (text.find("EOLN") == std::string_view::npos) {
        Check(UnescapeMultiLine(UnescapeControlCharacters(EscapeControlCharacters(EscapeMultiLine(text)))) == text);
    }
    return 0;
}
