/*
 * Turns the host's single request function into typed calls. Every public method packs its
 * arguments as pointers and goes through Call, which records the status in lastStatus_. TextCall
 * and ArrayCall hand the host a buffer with its capacity and retry once with a buffer of the
 * reported size when the answer did not fit. RefCall and IntegerCall answer null or 0 on any
 * status other than OK. LastFailure fetches the host's message but puts lastStatus_ back, so
 * reading the message does not hide the status it explains.
 */
#include "host_proxy.h"

#include <sstream>

namespace zividirir {

std::int32_t HostProxy::Call(std::int32_t code, void* result, void* a1, void* a2, void* a3, void* a4) {
    // Without a request function every call reports not available and the host is never reached;
    // the two trailing arguments are always passed as null.
    lastStatus_ = request_ == nullptr ? DORIRAV_STATUS_NOT_AVAILABLE
                                      : request_(code, result, a1, a2, a3, a4, nullptr, nullptr);
    return lastStatus_;
}

std::string HostProxy::TextCall(std::int32_t code, void* a1, void* a2, void* a3) {
    // The first attempt offers 256 bytes; the host writes the text and reports its full length in
    // result.length.
    std::string text(256, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DoriravTextResult result{text.data(), static_cast<std::int32_t>(text.size()), 0};
        if (Call(code, &result, a1, a2, a3) != DORIRAV_OK) return {};
        // A length equal to the capacity counts as not fitting, so the retry buffer gets one extra
        // byte. For example, 300 reported on 256 bytes gives a retry with 301 bytes and a
        // 300-character result; if the second answer still does not fit, the text is empty.
        if (result.length < static_cast<std::int32_t>(text.size())) {
            text.resize(static_cast<std::size_t>(result.length));
            return text;
        }
        text.assign(static_cast<std::size_t>(result.length) + 1, '\0');
    }
    return {};
}

Ref HostProxy::RefCall(std::int32_t code, void* a1, void* a2) {
    Ref result = nullptr;
    Call(code, &result, a1, a2);
    // lastStatus_ holds the same status Call returned, so any failure discards whatever the host
    // put in result.
    return lastStatus_ == DORIRAV_OK ? result : nullptr;
}

std::int32_t HostProxy::IntegerCall(std::int32_t code, void* a1) {
    std::int32_t result = 0;
    return Call(code, &result, a1) == DORIRAV_OK ? result : 0;
}

std::vector<Ref> HostProxy::ArrayCall(std::int32_t code, void* a1) {
    // Starts with 16 slots; unlike TextCall, a count equal to the capacity fits. A count of 20
    // gives a retry with exactly 20 slots.
    std::vector<Ref> items(16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DoriravRefArray result{items.data(), static_cast<std::int32_t>(items.size()), 0};
        if (Call(code, &result, a1) != DORIRAV_OK) return {};
        if (result.count <= static_cast<std::int32_t>(items.size())) {
            items.resize(static_cast<std::size_t>(result.count));
            return items;
        }
        items.assign(static_cast<std::size_t>(result.count), nullptr);
    }
    return {};
}

std::string HostProxy::LastFailure() {
    // The error text request updates lastStatus_ itself, so the status is saved first and restored
    // afterwards.
    const std::int32_t status = lastStatus_;
    std::string text = TextCall(DORIRAV_GetLastErrorText);
    lastStatus_ = status;
    return text;
}

std::int32_t HostProxy::ClassCount() { return IntegerCall(DORIRAV_GetClassCount); }
// Arguments go by address; the host reads the int32 behind each pointer.
Ref HostProxy::Class(std::int32_t index) { return RefCall(DORIRAV_GetClass, &index); }
Ref HostProxy::ClassByID(std::int32_t id) { return RefCall(DORIRAV_GetClassByID, &id); }
std::int32_t HostProxy::ObjectCount() { return IntegerCall(DORIRAV_GetDObjectCount); }
Ref HostProxy::Object(std::int32_t index) { return RefCall(DORIRAV_GetDObject, &index); }
Ref HostProxy::ObjectByID(std::int32_t id) { return RefCall(DORIRAV_GetDObjectByID, &id); }
std::int32_t HostProxy::DataLinkCount() { return IntegerCall(DORIRAV_GetDataLinkCount); }
Ref HostProxy::DataLink(std::int32_t index) { return RefCall(DORIRAV_GetDataLink, &index); }

std::string HostProxy::Name(Ref item) { return TextCall(DORIRAV_GetItemName, &item); }
std::int32_t HostProxy::ID(Ref item) { return IntegerCall(DORIRAV_GetItemID, &item); }
Ref HostProxy::ClassOf(Ref item) { return RefCall(DORIRAV_GetItemClass, &item); }
std::vector<Ref> HostProxy::DataTemplatesOf(Ref someClass) { return ArrayCall(DORIRAV_FillDataTempArray, &someClass); }
Ref HostProxy::FindDataInst(Ref object, Ref dataTemplate) { return RefCall(DORIRAV_FindDataInst, &object, &dataTemplate); }
Ref HostProxy::ValueOf(Ref instance) { return RefCall(DORIRAV_GetInstanceValue, &instance); }

std::pair<Ref, Ref> HostProxy::InstanceParts(Ref instance) {
    const std::vector<Ref> parts = ArrayCall(DORIRAV_GetInstanceParts, &instance);
    // Any answer other than exactly two references, including a failed request, gives a pair of
    // nulls.
    return parts.size() == 2 ? std::pair(parts[0], parts[1]) : std::pair<Ref, Ref>(nullptr, nullptr);
}

std::pair<Ref, Ref> HostProxy::LinkEnds(Ref link) {
    const std::vector<Ref> ends = ArrayCall(DORIRAV_GetLinkEnds, &link);
    return ends.size() == 2 ? std::pair(ends[0], ends[1]) : std::pair<Ref, Ref>(nullptr, nullptr);
}

std::optional<HostProxy::ValueForm> HostProxy::FormOf(Ref value) {
    // The form request fills two bytes, kind then precision, and must report exactly 2. The size
    // request writes width and height into the two int32s of size.
    std::uint8_t bytes[2] = {0, 0};
    DoriravByteResult form{bytes, 2, 0};
    std::int32_t size[2] = {0, 0};
    if (Call(DORIRAV_GetValueForm, &form, &value) != DORIRAV_OK || form.length != 2) return std::nullopt;
    if (Call(DORIRAV_GetValueSize, size, &value) != DORIRAV_OK) return std::nullopt;
    return ValueForm{bytes[0], bytes[1], size[0], size[1]};
}

double HostProxy::Element(Ref value, std::int32_t x, std::int32_t y) {
    double number = 0;
    // A failed read also answers 0, so only LastStatus tells it apart from a stored 0.
    return Call(DORIRAV_GetValueElement, &number, &value, &x, &y) == DORIRAV_OK ? number : 0;
}

bool HostProxy::SetElement(Ref value, std::int32_t x, std::int32_t y, double number) {
    // Setters pass no result buffer; the number travels by address as the fourth argument.
    return Call(DORIRAV_SetValueElement, nullptr, &value, &x, &y, &number) == DORIRAV_OK;
}

bool HostProxy::SetValueFromText(Ref value, const char* text) {
    return Call(DORIRAV_SetValueFromText, nullptr, &value, &text) == DORIRAV_OK;
}

bool HostProxy::Reshape(Ref value, std::int32_t width, std::int32_t height, int precision) {
    // The host takes the precision as one byte; values outside 0..255 wrap when narrowed.
    std::uint8_t precisionByte = static_cast<std::uint8_t>(precision);
    return Call(DORIRAV_SetValueShape, nullptr, &value, &width, &height, &precisionByte) == DORIRAV_OK;
}

void HostProxy::ShowStatus(const std::string& text) {
    // The host receives the address of a char pointer, so the pointer needs its own variable for
    // the duration of the call.
    const char* pointer = text.c_str();
    Call(DORIRAV_ShowStatus, nullptr, &pointer);
}

std::string HostProxy::ReadSettingString(const std::string& section, const std::string& key,
                                         const std::string& fallback) {
    // The three pointers stay valid while the argument strings live, which covers this call.
    const char* texts[3] = {section.c_str(), key.c_str(), fallback.c_str()};
    return TextCall(DORIRAV_ReadSettingString, &texts[0], &texts[1], &texts[2]);
}

bool HostProxy::WriteSettingString(const std::string& section, const std::string& key, const std::string& text) {
    const char* texts[3] = {section.c_str(), key.c_str(), text.c_str()};
    return Call(DORIRAV_WriteSettingString, nullptr, &texts[0], &texts[1], &texts[2]) == DORIRAV_OK;
}

namespace {
// Splits on '\n' only, so any '\r' stays in the line; a last line without a newline is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
}  // namespace

// Without an argument the settings-file request answers newline-separated text, one section per
// line.
std::vector<std::string> HostProxy::SettingSections() { return Lines(TextCall(DORIRAV_GetSettingsFile)); }

std::vector<std::string> HostProxy::SettingKeys(const std::string& section) {
    const char* text = section.c_str();
    // Same request code as SettingSections; the only difference is the section name passed by
    // address.
    return Lines(TextCall(DORIRAV_GetSettingsFile, &text));
}

}  // namespace zividirir
