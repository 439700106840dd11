#pragma once
// The colour legend of a raster view, without a window: discrete classes
// (a value, colour and name each) or a continuous ramp between a minimum and
// a maximum with a colour for the undefined value; the colour of each cell
// value, configuring the legend from a value's range, and the values the
// left and right mouse buttons paint with. Colours are integers with red in
// bits 0-7, green in 8-15 and blue in 16-23, as the settings file keeps them.

#include <QRgb>
#include <QString>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/value.h"

namespace dorirav {

inline constexpr int kMaxClasses = 200;
inline constexpr double kUndefinedElement = -9999;
inline constexpr int kRampBands = 30;

namespace colour {
inline constexpr int Black = 0;
inline constexpr int Blue = 16711680;
inline constexpr int Red = 255;
inline constexpr int Grey = 8421504;
}  // namespace colour

QRgb ToRgb(int colour);
int FromRgb(QRgb rgb);

// "%.0f" when the range spans 100 or more, "%.1f" from 10, "%.2f" from 1,
// else "%.3f".
QString FormatRangeNumber(double v, double low, double high);

enum class LegendMode { Discrete = 0, Continuous = 1 };
enum class MouseButton { Left = 0, Right = 1 };

// In continuous mode a button's selection is a ramp fraction 0..1, or one
// of these.
inline constexpr double kNoSelection = -1;
inline constexpr double kUndefinedSelection = -2;

struct RasterLegend {
    RasterLegend();

    LegendMode mode = LegendMode::Discrete;
    // Discrete classes: Palette[1..ColorCount] are their colours; with
    // classValues set, classValues[i - 1] is the value of class i.
    int colorCount = 0;
    std::array<int, kMaxClasses + 1> palette{};
    bool hasClassValues = false;
    std::vector<double> classValues;
    std::vector<QString> classNames;
    std::vector<QString> valueLabels;
    // The ramp.
    int minColour = colour::Blue;
    int maxColour = colour::Red;
    int undefColour = colour::Grey;
    double minNumber = 0;
    double maxNumber = 0;
    double undefNumber = kUndefinedElement;
    QString minName;
    QString maxName;
    QString undefName = QStringLiteral("Undefined");
    // Selections: a class index (0 none) in discrete mode, a fraction in
    // continuous mode.
    std::array<int, 2> classSelection{0, 0};
    std::array<double, 2> rampSelection{kNoSelection, kNoSelection};

    // Sets the class count, cut to 1..200 (0 stays 0).
    void SetColorCount(int count);
    QString ClassName(int index) const;
    // The value of class `index` (1-based).
    double ClassValue(int index) const;

    // Finds the range of the elements that are not -9999 (0..0 when none
    // is) and makes classes (discrete) or the ramp (continuous) cover it.
    void AutoConfigure(const TOMEValue& value);
    // Labels of the class values formatted over the legend's range.
    void RelabelClasses();

    // What a button paints with, converted to the precision and held within
    // its range; none when the button selects nothing.
    std::optional<double> PaintValue(MouseButton button, ValuePrecType precision) const;
    // The colour shown for a button; none when it selects nothing.
    std::optional<QRgb> ButtonColour(MouseButton button) const;
};

// Colours cells fast: built once per paint from a legend.
class CellColouring {
public:
    explicit CellColouring(const RasterLegend& legend);

    // Inline: the raster colours millions of cells through it.
    QRgb operator()(double x) const {
        if (!continuous_) {
            if (hasClasses_) {
                const auto found = classColours_.find(x);
                return found != classColours_.end() ? found->second : black_;
            }
            if (x >= 0 && x < kMaxClasses) return palette_[static_cast<int>(x) + 1];
            return black_;
        }
        if (x == undefNumber_) return undefColour_;
        return bands_[Band(x)];
    }
    // The ramp band of x (0..30).
    int Band(double x) const {
        const double band = (x - minNumber_) * rampScale_;
        if (!(band >= 1)) return 0;
        return band >= kRampBands ? kRampBands : static_cast<int>(band);
    }

private:
    bool continuous_;
    bool hasClasses_;
    double minNumber_;
    double undefNumber_;
    QRgb undefColour_;
    QRgb black_;
    std::array<QRgb, kMaxClasses + 1> palette_{};
    std::unordered_map<double, QRgb> classColours_;
    std::array<QRgb, kRampBands + 1> bands_{};
    double rampScale_ = 0;
};

}  // namespace dorirav
