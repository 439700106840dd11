/*
 * Stores named colour schemes in the settings file. For each mode, a list section maps number keys
 * to scheme names. Each scheme has its own section named after the scheme and its kind, holding
 * numbered or Max/Min/Undef keys. A defaults section maps each kind name to one scheme name.
 * Writers register the name in the list before rewriting the scheme's section, and readers refuse
 * a section with fewer than two keys. The file also converts between a RasterLegend and the two
 * scheme structs.
 */
#include "ui/values/colour_schemes.h"

#include <charconv>
#include <cmath>

#include "project/ini_file.h"
#include "project/settings.h"

namespace dorirav {

namespace {

// The key in this section is the kind name from SchemeKindName, so each mode has one default.
const std::string kDefaultSection = "Default Schemes";

std::string ListSection(LegendMode mode) {
    return mode == LegendMode::Discrete ? "Discrete Colour Schemes" : "Continuous Colour Schemes";
}

// Example: "Land use" in discrete mode gives "Land use Discrete Colour Scheme". SchemeNameProblem
// keeps brackets, "=" and line breaks out of names, since those break a section or key line.
std::string SchemeSection(LegendMode mode, const QString& name) {
    return (name + QLatin1Char(' ') + SchemeKindName(mode)).toStdString();
}

// The shortest text that reads back as the same double.
std::string NumberText(double v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Rejects empty text, trailing characters, infinity and NaN. "1.5x" fails because ptr stops before
// the end. "1e400" fails because from_chars reports that it is out of range.
std::optional<double> NumberIn(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, v);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

double ReadNumber(const TSettings& settings, const std::string& section, const std::string& key, double fallback) {
    // A missing key reads as empty, so it falls back the same way as unparsable text.
    return NumberIn(settings.ReadString(section, key, "")).value_or(fallback);
}

QString ReadText(const TSettings& settings, const std::string& section, const std::string& key) {
    return QString::fromStdString(settings.ReadString(section, key, ""));
}

std::size_t KeyCount(const TSettings& settings, const std::string& section) {
    const IniFile* file = settings.File();
    return file != nullptr ? file->Keys(section).size() : 0;
}

void WriteNames(TSettings& settings, LegendMode mode, const std::vector<std::pair<std::string, QString>>& names) {
    // Erasing first drops keys that are no longer in the vector before the kept ones are
    // rewritten.
    settings.EraseSection(ListSection(mode));
    for (const auto& [key, name] : names) settings.WriteString(ListSection(mode), key, name.toStdString());
}

std::vector<std::pair<std::string, QString>> NamesWithKeys(const TSettings& settings, LegendMode mode) {
    std::vector<std::pair<std::string, QString>> names;
    const IniFile* file = settings.File();
    if (file == nullptr) return names;
    for (const std::string& key : file->Keys(ListSection(mode))) {
        const QString name = ReadText(settings, ListSection(mode), key);
        // Blank names are skipped, so a list key with no text never reaches the dialog.
        if (!name.isEmpty()) names.emplace_back(key, name);
    }
    return names;
}

void ListName(TSettings& settings, LegendMode mode, const QString& name) {
    // A name already listed, in any letter case, leaves the list as it is.
    std::vector<std::pair<std::string, QString>> names = NamesWithKeys(settings, mode);
    for (const auto& entry : names)
        if (entry.second.compare(name, Qt::CaseInsensitive) == 0) return;
    names.emplace_back(std::string(), name);
    // A new name renumbers the list 1 .. n.
    for (std::size_t index = 0; index < names.size(); ++index) names[index].first = std::to_string(index + 1);
    WriteNames(settings, mode, names);
}

// Red goes in the low byte. Rgb(255, 0, 0) is 0xFF, and Rgb(0, 0, 255) is 0xFF0000.
constexpr int Rgb(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

}  // namespace

QString SchemeKindName(LegendMode mode) {
    return mode == LegendMode::Discrete ? QStringLiteral("Discrete Colour Scheme")
                                        : QStringLiteral("Continuous Colour Scheme");
}

QStringList SchemeNames(const TSettings& settings, LegendMode mode) {
    QStringList names;
    for (const auto& entry : NamesWithKeys(settings, mode)) names.append(entry.second);
    return names;
}

QString SchemeNameProblem(const QString& name) {
    // The order matters: " " reports a missing name, and " x" passes the character check and is
    // then refused for the leading blank.
    if (name.trimmed().isEmpty()) return QStringLiteral("Enter a name for the colour scheme.");
    for (const QChar c : name)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r') || c.isNull())
            return QStringLiteral("A colour scheme name cannot hold brackets, \"=\" or line breaks.");
    if (name != name.trimmed()) return QStringLiteral("A colour scheme name cannot start or end with a blank.");
    return {};
}

std::optional<DiscreteScheme> ReadDiscreteScheme(const TSettings& settings, const QString& name) {
    const std::string section = SchemeSection(LegendMode::Discrete, name);
    const std::size_t keys = KeyCount(settings, section);
    if (keys < 2) return std::nullopt;
    // Each class writes three keys, so the count is keys / 3, held within 1 and kMaxClasses.
    // Example: 21 keys give 7 classes, and 2 keys give 0, which is raised to 1. A missing Number
    // key falls back to the class index.
    const int count = std::clamp(static_cast<int>(keys / 3), 1, kMaxClasses);
    DiscreteScheme scheme;
    for (int index = 1; index <= count; ++index) {
        const std::string number = std::to_string(index);
        scheme.classes.push_back({ReadNumber(settings, section, "Number" + number, index),
                                  settings.ReadInteger(section, "Colour" + number, 0),
                                  ReadText(settings, section, "Name" + number)});
    }
    return scheme;
}

std::optional<ContinuousScheme> ReadContinuousScheme(const TSettings& settings, const QString& name) {
    const std::string section = SchemeSection(LegendMode::Continuous, name);
    // With fewer than two keys the scheme counts as absent. Otherwise the missing keys fall back
    // to a max of 1, a min of 0, an undefined value of 1 and colour 0.
    if (KeyCount(settings, section) < 2) return std::nullopt;
    ContinuousScheme scheme;
    scheme.maxNumber = ReadNumber(settings, section, "NumberMax", 1);
    scheme.minNumber = ReadNumber(settings, section, "NumberMin", 0);
    scheme.undefNumber = ReadNumber(settings, section, "NumberUndef", 1);
    scheme.maxColour = settings.ReadInteger(section, "ColourMax", 0);
    scheme.minColour = settings.ReadInteger(section, "ColourMin", 0);
    scheme.undefColour = settings.ReadInteger(section, "ColourUndef", 0);
    scheme.maxName = ReadText(settings, section, "NameMax");
    scheme.minName = ReadText(settings, section, "NameMin");
    scheme.undefName = ReadText(settings, section, "NameUndef");
    return scheme;
}

void WriteDiscreteScheme(TSettings& settings, const QString& name, const DiscreteScheme& scheme) {
    ListName(settings, LegendMode::Discrete, name);
    const std::string section = SchemeSection(LegendMode::Discrete, name);
    // Erasing first matters because the reader counts keys. A scheme of 8 classes overwritten by
    // one of 5 would otherwise keep 24 keys and read back as 8 classes.
    settings.EraseSection(section);
    // At most kMaxClasses classes are stored, matching the reader's clamp.
    const int count = std::min(static_cast<int>(scheme.classes.size()), kMaxClasses);
    for (int index = 1; index <= count; ++index) {
        const DiscreteScheme::Class& entry = scheme.classes.at(index - 1);
        const std::string number = std::to_string(index);
        settings.WriteString(section, "Number" + number, NumberText(entry.value));
        settings.WriteInteger(section, "Colour" + number, entry.colour);
        settings.WriteString(section, "Name" + number, entry.name.toStdString());
    }
}

void WriteContinuousScheme(TSettings& settings, const QString& name, const ContinuousScheme& scheme) {
    ListName(settings, LegendMode::Continuous, name);
    const std::string section = SchemeSection(LegendMode::Continuous, name);
    settings.EraseSection(section);
    settings.WriteString(section, "NumberMax", NumberText(scheme.maxNumber));
    settings.WriteInteger(section, "ColourMax", scheme.maxColour);
    settings.WriteString(section, "NumberMin", NumberText(scheme.minNumber));
    settings.WriteInteger(section, "ColourMin", scheme.minColour);
    settings.WriteString(section, "NumberUndef", NumberText(scheme.undefNumber));
    settings.WriteInteger(section, "ColourUndef", scheme.undefColour);
    settings.WriteString(section, "NameMax", scheme.maxName.toStdString());
    settings.WriteString(section, "NameMin", scheme.minName.toStdString());
    settings.WriteString(section, "NameUndef", scheme.undefName.toStdString());
}

// The other list entries keep their old keys, with no renumbering. A default naming this scheme,
// in any letter case, is reset to empty.
void DeleteScheme(TSettings& settings, LegendMode mode, const QString& name) {
    settings.EraseSection(SchemeSection(mode, name));
    std::vector<std::pair<std::string, QString>> kept;
    for (auto& entry : NamesWithKeys(settings, mode))
        if (entry.second.compare(name, Qt::CaseInsensitive) != 0) kept.push_back(std::move(entry));
    WriteNames(settings, mode, kept);
    if (DefaultScheme(settings, mode).compare(name, Qt::CaseInsensitive) == 0) SetDefaultScheme(settings, mode, {});
}

QString DefaultScheme(const TSettings& settings, LegendMode mode) {
    return QString::fromStdString(settings.ReadString(kDefaultSection, SchemeKindName(mode).toStdString(), ""));
}

void SetDefaultScheme(TSettings& settings, LegendMode mode, const QString& name) {
    settings.WriteString(kDefaultSection, SchemeKindName(mode).toStdString(), name.toStdString());
}

void InstallShippedSchemes(TSettings& settings) {
    const IniFile* file = settings.File();
    // Runs only when neither list section exists, so a file that already lists schemes of either
    // kind is left alone.
    if (file == nullptr || file->SectionExists(ListSection(LegendMode::Discrete)) ||
        file->SectionExists(ListSection(LegendMode::Continuous)))
        return;
    // Dark blue to yellow: lightness rises steadily and the hues lie on the
    // blue-yellow axis that red-green colour blindness keeps.
    WriteContinuousScheme(settings, QString::fromUtf8(kShippedContinuousScheme),
                          ContinuousScheme{1000, 0, kUndefinedElement, Rgb(255, 234, 70), Rgb(0, 32, 77),
                                           Rgb(128, 128, 128), QStringLiteral("High"), QStringLiteral("Low"),
                                           QStringLiteral("Undefined")});
    // The eight colours of a palette made to stay apart for every common
    // kind of colour blindness.
    WriteDiscreteScheme(settings, QStringLiteral("Land use"),
                        DiscreteScheme{{{1, Rgb(213, 94, 0), QStringLiteral("Urban")},
                                        {2, Rgb(0, 114, 178), QStringLiteral("Water")},
                                        {3, Rgb(0, 158, 115), QStringLiteral("Forest")},
                                        {4, Rgb(240, 228, 66), QStringLiteral("Cropland")},
                                        {5, Rgb(230, 159, 0), QStringLiteral("Grassland")},
                                        {6, Rgb(86, 180, 233), QStringLiteral("Wetland")},
                                        {7, Rgb(204, 121, 167), QStringLiteral("Bare ground")},
                                        {8, Rgb(0, 0, 0), QStringLiteral("Other")}}});
    // Blue below, red above, white at no change.
    WriteDiscreteScheme(settings, QStringLiteral("Anomaly"),
                        DiscreteScheme{{{-3, Rgb(33, 102, 172), QStringLiteral("Much lower")},
                                        {-2, Rgb(103, 169, 207), QStringLiteral("Lower")},
                                        {-1, Rgb(209, 229, 240), QStringLiteral("Slightly lower")},
                                        {0, Rgb(247, 247, 247), QStringLiteral("No change")},
                                        {1, Rgb(253, 219, 199), QStringLiteral("Slightly higher")},
                                        {2, Rgb(239, 138, 98), QStringLiteral("Higher")},
                                        {3, Rgb(178, 24, 43), QStringLiteral("Much higher")}}});
}

// Legend classes and palette entries are 1-based, from 1 to colorCount. A legend with no colours
// gives an empty scheme.
DiscreteScheme DiscreteSchemeOf(const RasterLegend& legend) {
    DiscreteScheme scheme;
    for (int index = 1; index <= legend.colorCount; ++index)
        scheme.classes.push_back({legend.ClassValue(index), legend.palette.at(index), legend.ClassName(index)});
    return scheme;
}

ContinuousScheme ContinuousSchemeOf(const RasterLegend& legend) {
    return ContinuousScheme{legend.maxNumber, legend.minNumber, legend.undefNumber, legend.maxColour,
                            legend.minColour, legend.undefColour, legend.maxName, legend.minName,
                            legend.undefName};
}

void ApplyScheme(RasterLegend& legend, const DiscreteScheme& scheme) {
    // After SetColorCount, palette must be indexable from 1 to colorCount, because at() below
    // checks each index.
    legend.SetColorCount(static_cast<int>(scheme.classes.size()));
    legend.hasClassValues = true;
    legend.classValues.clear();
    legend.classNames.clear();
    legend.valueLabels.clear();
    for (int index = 1; index <= legend.colorCount; ++index) {
        const DiscreteScheme::Class& entry = scheme.classes.at(index - 1);
        legend.classValues.push_back(entry.value);
        legend.palette.at(index) = entry.colour;
        legend.classNames.push_back(entry.name);
        // Labels use 15 significant digits, so 2.5 reads "2.5" and 1000 reads "1000".
        legend.valueLabels.push_back(QString::number(entry.value, 'g', 15));
    }
    legend.classSelection = {0, 0};
}

// Copies all nine ramp fields and leaves the legend's mode and classes untouched.
void ApplyScheme(RasterLegend& legend, const ContinuousScheme& scheme) {
    legend.maxNumber = scheme.maxNumber;
    legend.minNumber = scheme.minNumber;
    legend.undefNumber = scheme.undefNumber;
    legend.maxColour = scheme.maxColour;
    legend.minColour = scheme.minColour;
    legend.undefColour = scheme.undefColour;
    legend.maxName = scheme.maxName;
    legend.minName = scheme.minName;
    legend.undefName = scheme.undefName;
}

}  // namespace dorirav
