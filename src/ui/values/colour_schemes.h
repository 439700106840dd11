#pragma once
// Named colour schemes for raster legends, kept in the project settings
// file: discrete schemes (classes of value, colour and name) and continuous
// ones (the ramp's maximum, minimum and undefined value with colour and
// name), a list of names for each kind and a default for each. Numbers are
// written so that they read back exactly; text that is not a number reads
// as absent. Three schemes safe for colour-blind readers come with every
// project that has none.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ui/values/raster_legend.h"

namespace dorirav {

class TSettings;

struct DiscreteScheme {
    struct Class {
        double value = 0;
        int colour = 0;
        QString name;
    };
    std::vector<Class> classes;
};

struct ContinuousScheme {
    double maxNumber = 1;
    double minNumber = 0;
    double undefNumber = 1;
    int maxColour = 0;
    int minColour = 0;
    int undefColour = 0;
    QString maxName;
    QString minName;
    QString undefName;
};

// "Discrete Colour Scheme" or "Continuous Colour Scheme".
QString SchemeKindName(LegendMode mode);
// The stored names of a kind in file order, empty ones skipped.
QStringList SchemeNames(const TSettings& settings, LegendMode mode);
// Why a name cannot name a scheme ("" when it can): empty, or holding a
// bracket, "=" or a line break, which the settings file cannot carry.
QString SchemeNameProblem(const QString& name);

// None when the scheme's section has fewer than two keys. A discrete
// scheme has (keys div 3) classes, at most 200.
std::optional<DiscreteScheme> ReadDiscreteScheme(const TSettings& settings, const QString& name);
std::optional<ContinuousScheme> ReadContinuousScheme(const TSettings& settings, const QString& name);
// Writes the scheme's section afresh and lists the name when it is new.
void WriteDiscreteScheme(TSettings& settings, const QString& name, const DiscreteScheme& scheme);
void WriteContinuousScheme(TSettings& settings, const QString& name, const ContinuousScheme& scheme);
// Removes the scheme, its name from the list (the other names keep their
// keys) and any default naming it.
void DeleteScheme(TSettings& settings, LegendMode mode, const QString& name);

QString DefaultScheme(const TSettings& settings, LegendMode mode);
void SetDefaultScheme(TSettings& settings, LegendMode mode, const QString& name);

// Writes the shipped schemes when the project lists no scheme of either
// kind: "Elevation" (continuous, dark blue to yellow), "Land use" (eight
// discrete classes) and "Anomaly" (seven discrete classes from blue
// through white to red).
void InstallShippedSchemes(TSettings& settings);
// The shipped continuous scheme a new raster view uses when the user chose
// no default.
inline constexpr const char* kShippedContinuousScheme = "Elevation";

// The legend as a scheme of its mode, and a scheme put into a legend.
DiscreteScheme DiscreteSchemeOf(const RasterLegend& legend);
ContinuousScheme ContinuousSchemeOf(const RasterLegend& legend);
void ApplyScheme(RasterLegend& legend, const DiscreteScheme& scheme);
void ApplyScheme(RasterLegend& legend, const ContinuousScheme& scheme);

}  // namespace dorirav
