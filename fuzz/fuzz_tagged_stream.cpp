// Reads fuzzed bytes with every reader call, in an order the input chooses,
// and checks what each call promises: a failed read leaves the position
// where it was, a successful one moves it forward, counts fit the data, text
// is valid UTF-8, and every value read writes back and reads back the same.
//
// Input: one byte N, then N operation bytes, then the stream itself.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/tagged_stream.h"
#include "model/windows1252.h"

namespace {

using namespace dorirav;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

template <typename Write, typename Read>
auto RoundTrip(Write write, Read read) {
    std::string out;
    TTaggedWriter writer(out);
    write(writer);
    TTaggedReader reader(out, 5);
    auto value = read(reader);
    Check(reader.AtEnd());
    return value;
}

bool SameFloat(double a, double b) {
    return std::isnan(a) ? std::isnan(b) && std::signbit(a) == std::signbit(b)
                         : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void Perform(TTaggedReader& reader, std::uint8_t operation) {
    switch (operation % 9) {
        case 0: {
            const std::int32_t value = reader.ReadInteger();
            Check(RoundTrip([&](TTaggedWriter& w) { w.WriteInteger(value); },
                            [](TTaggedReader& r) { return r.ReadInteger(); }) == value);
            break;
        }
        case 1: {
            const std::string text = reader.ReadString();
            Check(windows1252::IsValidUtf8(text));
            Check(RoundTrip([&](TTaggedWriter& w) { w.WriteString(text); },
                            [](TTaggedReader& r) { return r.ReadString(); }) == text);
            break;
        }
        case 2: {
            const std::string bytes = reader.ReadBinary();
            Check(RoundTrip([&](TTaggedWriter& w) { w.WriteBinary(bytes); },
                            [](TTaggedReader& r) { return r.ReadBinary(); }) == bytes);
            break;
        }
        case 3: {
            const double value = reader.ReadFloat();
            Check(SameFloat(RoundTrip([&](TTaggedWriter& w) { w.WriteFloat(value); },
                                      [](TTaggedReader& r) { return r.ReadFloat(); }),
                            value));
            break;
        }
        case 4: reader.ReadBoolean(); break;
        case 5: reader.ReadListBegin(); break;
        case 6: reader.ReadListEnd(); break;
        case 7: {
            const std::int32_t count = reader.ReadCount();
            Check(count >= 0 && std::size_t(count) <= reader.Remaining());
            break;
        }
        default: {
            const std::size_t size = 1 + operation / 9;
            Check(reader.ReadRaw(size).size() == size);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t operationCount = std::min<std::size_t>(data[0], size - 1);
    const std::string_view operations = input.substr(1, operationCount);
    TTaggedReader reader(input.substr(1 + operationCount), 5);
    for (const char operation : operations) {
        const std::size_t before = reader.Position();
        try {
            Perform(reader, static_cast<std::uint8_t>(operation));
            Check(reader.Position() > before);
        } catch (const ETaggedStreamError&) {
            Check(reader.Position() == before);
        }
    }
    return 0;
}
