#pragma once
// The tools plug-in's only way to the project: typed C++ calls, each one
// request through the host's request function. A refused request answers
// empty (none, 0, the empty text) and keeps the host's message in LastFailure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dorirav/plugin.h"

namespace zividirir {

using Ref = DoriravRef;

class HostProxy {
public:
    explicit HostProxy(DoriravRequest request) : request_(request) {}

    bool Connected() const { return request_ != nullptr; }
    // The status of the last request and the host's message for a failure.
    std::int32_t LastStatus() const { return lastStatus_; }
    std::string LastFailure();

    std::int32_t ClassCount();
    Ref Class(std::int32_t index);
    Ref ClassByID(std::int32_t id);
    std::int32_t ObjectCount();
    Ref Object(std::int32_t index);
    Ref ObjectByID(std::int32_t id);
    std::int32_t DataLinkCount();
    Ref DataLink(std::int32_t index);

    std::string Name(Ref item);
    std::int32_t ID(Ref item);
    Ref ClassOf(Ref item);
    std::vector<Ref> DataTemplatesOf(Ref someClass);
    Ref FindDataInst(Ref object, Ref dataTemplate);
    Ref ValueOf(Ref instance);
    // Object and data template of an instance; source and destination of a link.
    std::pair<Ref, Ref> InstanceParts(Ref instance);
    std::pair<Ref, Ref> LinkEnds(Ref link);

    struct ValueForm {
        int kind = 0;  // 0 scalar, 1 matrix, 2 temporal
        int precision = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    std::optional<ValueForm> FormOf(Ref value);
    double Element(Ref value, std::int32_t x, std::int32_t y);
    bool SetElement(Ref value, std::int32_t x, std::int32_t y, double number);
    // The value takes the content of a text in the value text form.
    bool SetValueFromText(Ref value, const char* text);
    // A zeroed matrix of that size and precision.
    bool Reshape(Ref value, std::int32_t width, std::int32_t height, int precision);

    void ShowStatus(const std::string& text);

    std::string ReadSettingString(const std::string& section, const std::string& key, const std::string& fallback);
    bool WriteSettingString(const std::string& section, const std::string& key, const std::string& text);
    std::vector<std::string> SettingSections();
    std::vector<std::string> SettingKeys(const std::string& section);

private:
    std::int32_t Call(std::int32_t code, void* result, void* a1 = nullptr, void* a2 = nullptr, void* a3 = nullptr,
                      void* a4 = nullptr);
    std::string TextCall(std::int32_t code, void* a1 = nullptr, void* a2 = nullptr, void* a3 = nullptr);
    Ref RefCall(std::int32_t code, void* a1 = nullptr, void* a2 = nullptr);
    std::int32_t IntegerCall(std::int32_t code, void* a1 = nullptr);
    std::vector<Ref> ArrayCall(std::int32_t code, void* a1);

    DoriravRequest request_;
    std::int32_t lastStatus_ = DORIRAV_OK;
};

}  // namespace zividirir
