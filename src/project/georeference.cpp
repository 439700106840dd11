/*
 * Keeps a data instance's georeference in the project settings, under a section named from the
 * instance's object ID and template name. StoreGeoreference first erases that section, then writes
 * the width, the height, the six transform coefficients as one space-separated line, and the CRS
 * text and no-data value when present. LoadGeoreference reads them back, and returns none when the
 * size or the transform does not read.
 */
#include "project/georeference.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "model/items.h"
#include "project/settings.h"

namespace dorirav {
namespace {

constexpr std::string_view kWidthKey = "Width";
constexpr std::string_view kHeightKey = "Height";
constexpr std::string_view kTransformKey = "Transform";
constexpr std::string_view kCrsKey = "CRS";
constexpr std::string_view kNoDataKey = "No data";

// Gives the shortest text that from_chars reads back to the same double, so a stored transform
// loads unchanged: 0.5 is written as "0.5".
std::string NumberText(double number) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    (void)error;  // 32 characters hold any double
    return std::string(buffer, end);
}

// Consumes from `text`: leading spaces are skipped and the parsed number is removed, so successive
// calls walk a space-separated list. A non-number, or the inf or nan that from_chars accepts,
// gives none and leaves `text` past only the skipped spaces.
std::optional<double> ParseNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || !std::isfinite(number)) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

// WKT allows any blank between its tokens; the settings file carries one
// line per key.
std::string OneLine(std::string text) {
    // Tabs and line breaks become spaces one for one, so the text keeps its length.
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

}  // namespace

// A missing template gives an empty name and a missing object gives ID -1. Object 3 with template
// "Elevation" yields "Georeference 3/Elevation".
std::string GeoreferenceSection(const TOMEDataInst& instance) {
    const std::string templateName = instance.DataTemplate != nullptr ? instance.DataTemplate->Name : std::string();
    const int objectId = instance.Object != nullptr ? instance.Object->ObjectID : -1;
    return "Georeference " + std::to_string(objectId) + "/" + templateName;
}

std::optional<Georeference> LoadGeoreference(const TSettings& settings, const TOMEDataInst& instance) {
    const std::string section = GeoreferenceSection(instance);
    Georeference georeference;
    georeference.width = settings.ReadInteger(section, kWidthKey, 0);
    georeference.height = settings.ReadInteger(section, kHeightKey, 0);
    // An absent or non-positive size means no georeference, since absent keys read as 0 here.
    if (georeference.width < 1 || georeference.height < 1) return std::nullopt;
    const std::string transform = settings.ReadString(section, kTransformKey, "");
    std::string_view rest = transform;
    // Exactly six numbers are taken: "100 10 0 200 0 -10" fills all six. Fewer numbers, or a
    // non-number, give none, and anything after the sixth is ignored.
    for (double& coefficient : georeference.transform) {
        const std::optional<double> number = ParseNumber(rest);
        if (!number) return std::nullopt;
        coefficient = *number;
    }
    georeference.crsWkt = settings.ReadString(section, kCrsKey, "");
    const std::string noData = settings.ReadString(section, kNoDataKey, "");
    // An unreadable no-data text leaves noData empty rather than rejecting the whole georeference.
    if (!noData.empty()) {
        std::string_view text = noData;
        georeference.noData = ParseNumber(text);
    }
    return georeference;
}

void StoreGeoreference(TSettings& settings, const TOMEDataInst& instance,
                       const std::optional<Georeference>& georeference) {
    const std::string section = GeoreferenceSection(instance);
    // Erasing first means keys the new value leaves out, such as an empty CRS, do not survive from
    // an earlier store.
    settings.EraseSection(section);
    if (!georeference) return;
    settings.WriteInteger(section, kWidthKey, georeference->width);
    settings.WriteInteger(section, kHeightKey, georeference->height);
    std::string transform;
    for (const double coefficient : georeference->transform)
        transform += (transform.empty() ? "" : " ") + NumberText(coefficient);
    settings.WriteString(section, kTransformKey, transform);
    if (!georeference->crsWkt.empty()) settings.WriteString(section, kCrsKey, OneLine(georeference->crsWkt));
    // A non-finite no-data value is not written, since ParseNumber would refuse it on loading.
    if (georeference->noData && std::isfinite(*georeference->noData))
        settings.WriteString(section, kNoDataKey, NumberText(*georeference->noData));
}

}  // namespace dorirav
