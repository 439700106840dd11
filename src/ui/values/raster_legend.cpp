/*
 * Implements the legend's arithmetic: packing and unpacking the settings file's integer colours,
 * ramp colours, a number format tied to the span of the range, class values and labels, and what
 * each mouse button paints with. AutoConfigure fits the classes or the ramp to a value's elements
 * and then relabels them. CellColouring copies what painting needs out of a legend once, so its
 * per-cell lookup reads no legend fields, and a legend change needs a new CellColouring.
 */
#include "ui/values/raster_legend.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/values/numeric_editing.h"

namespace dorirav {

namespace {

// Bits shift to shift + 7 of a packed colour: shift 0 is red, 8 is green and 16 is blue.
int Channel(int colour, int shift) { return (colour >> shift) & 0xFF; }

int ColourOf(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

// The ramp colour `step` of `steps` from minColour toward maxColour,
// each channel rounded half away from zero.
int RampColour(int low, int high, double step, double steps) {
    std::array<int, 3> channels{};
    for (int index = 0; index < 3; ++index) {
        const int from = Channel(low, 8 * index);
        const int to = Channel(high, 8 * index);
        // Example: a channel going from 0 to 255 at step 15 of 30 gives 127.5, which rounds to
        // 128; the clamp keeps the result within 0..255.
        channels.at(index) = std::clamp(static_cast<int>(std::lround(from + step * (to - from) / steps)), 0, 255);
    }
    return ColourOf(channels[0], channels[1], channels[2]);
}

}  // namespace

QRgb ToRgb(int colour) { return qRgb(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)); }

int FromRgb(QRgb rgb) { return ColourOf(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

QString FormatRangeNumber(double v, double low, double high) {
    const double span = high - low;
    const int decimals = span >= 100 ? 0 : span >= 10 ? 1 : span >= 1 ? 2 : 3;
    return QString::number(v, 'f', decimals);
}

// Entry 0 is never set here, since classes count from 1. Class 1 gets red 15, green 35 and blue
// 55, and each channel wraps at 256.
RasterLegend::RasterLegend() {
    for (int index = 1; index <= kMaxClasses; ++index)
        palette.at(index) = ColourOf((15 * index) % 256, (35 * index) % 256, (55 * index) % 256);
}

// A negative count becomes 0, and any count above 200 becomes 200.
void RasterLegend::SetColorCount(int count) { colorCount = std::clamp(count, 0, kMaxClasses); }

QString RasterLegend::ClassName(int index) const {
    return index >= 1 && index <= static_cast<int>(classNames.size()) ? classNames.at(index - 1) : QString();
}

double RasterLegend::ClassValue(int index) const {
    if (hasClassValues && index >= 1 && index <= static_cast<int>(classValues.size())) return classValues.at(index - 1);
    // Without stored values the classes are consecutive integers from minNumber: with minNumber 3,
    // class 2 is 4.
    return minNumber + index - 1;
}

void RasterLegend::AutoConfigure(const TOMEValue& value) {
    double low = 1e10;
    double high = -1e10;
    bool any = false;
    const auto count = static_cast<std::size_t>(value.ElementCount());
    for (std::size_t offset = 0; offset < count; ++offset) {
        const double element = value.ElementAt(offset);
        // The undefined marker and NaN or infinite elements take no part in the range.
        if (element == kUndefinedElement || !std::isfinite(element)) continue;
        low = std::min(low, element);
        high = std::max(high, element);
        any = true;
    }
    // When no element is defined, the range becomes 0..0 instead of the starting sentinels.
    if (!any) low = high = 0;
    if (mode == LegendMode::Continuous) {
        minNumber = low;
        maxNumber = high;
        undefNumber = kUndefinedElement;
        return;
    }
    // Example: elements 2.7..7.2 give minNumber 2 and maxNumber 8, so there are 7 classes with
    // values 2, 3, ... 8. A span of 500 is cut to 200 classes, spaced 500 / 199 apart.
    minNumber = std::trunc(low);
    maxNumber = high == std::trunc(high) ? high : std::trunc(high) + 1;
    // Counted in floating point so that a huge range cannot overflow.
    const double classes = std::clamp(std::trunc(maxNumber - minNumber + 1), 1.0, double(kMaxClasses));
    SetColorCount(static_cast<int>(classes));
    hasClassValues = true;
    classValues.assign(static_cast<std::size_t>(colorCount), minNumber);
    // With a single class this formula would divide by zero, so that class keeps minNumber.
    if (colorCount >= 2)
        for (int index = 1; index <= colorCount; ++index)
            classValues.at(index - 1) = minNumber + (maxNumber - minNumber) * (index - 1) / (colorCount - 1);
    // Names are reset to empty, so the legend box falls back to the value labels.
    classNames.assign(static_cast<std::size_t>(colorCount), QString());
    RelabelClasses();
}

void RasterLegend::RelabelClasses() {
    valueLabels.clear();
    for (int index = 1; index <= colorCount; ++index)
        valueLabels.push_back(FormatRangeNumber(ClassValue(index), minNumber, maxNumber));
}

std::optional<double> RasterLegend::PaintValue(MouseButton button, ValuePrecType precision) const {
    double v = 0;
    if (mode == LegendMode::Discrete) {
        const int index = classSelection.at(static_cast<int>(button));
        if (index < 1 || index > colorCount) return std::nullopt;
        v = ClassValue(index);
    } else {
        const double fraction = rampSelection.at(static_cast<int>(button));
        if (fraction != kUndefinedSelection && fraction < 0) return std::nullopt;
        // Example: fraction 0.37 on a 0..10 ramp gives 3.7, which an integer value then truncates
        // to 3.
        v = fraction == kUndefinedSelection ? undefNumber : minNumber + fraction * (maxNumber - minNumber);
    }
    const PrecisionRange range = RangeOf(precision);
    v = std::clamp(v, range.low, range.high);
    switch (precision) {
    case VP_BYTE: case VP_INTEGER: return std::trunc(v);
    // Passing through float gives the result single precision's rounding.
    case VP_SINGLE: return static_cast<double>(static_cast<float>(v));
    case VP_DOUBLE: break;
    }
    return v;
}

std::optional<QRgb> RasterLegend::ButtonColour(MouseButton button) const {
    if (mode == LegendMode::Discrete) {
        const int index = classSelection.at(static_cast<int>(button));
        if (index < 1 || index > colorCount) return std::nullopt;
        return ToRgb(palette.at(index));
    }
    const double fraction = rampSelection.at(static_cast<int>(button));
    if (fraction == kUndefinedSelection) return ToRgb(undefColour);
    if (fraction < 0) return std::nullopt;
    // The colour is quantised to the band that a cell of that value gets: fraction 0.5 gives band
    // 15 of 30.
    return ToRgb(RampColour(minColour, maxColour, std::trunc(fraction * kRampBands), kRampBands));
}

CellColouring::CellColouring(const RasterLegend& legend)
    : continuous_(legend.mode == LegendMode::Continuous),
      hasClasses_(legend.hasClassValues),
      minNumber_(legend.minNumber),
      undefNumber_(legend.undefNumber),
      undefColour_(ToRgb(legend.undefColour)),
      black_(ToRgb(colour::Black)) {
    for (int index = 1; index <= kMaxClasses; ++index) palette_.at(index) = ToRgb(legend.palette.at(index));
    if (legend.mode == LegendMode::Discrete && legend.hasClassValues) {
        const int count = std::min(legend.colorCount, static_cast<int>(legend.classValues.size()));
        // The last class holding a value wins.
        for (int index = 1; index <= count; ++index)
            classColours_[legend.classValues.at(index - 1)] = ToRgb(legend.palette.at(index));
    }
    // With an empty range rampScale_ stays 0, so every defined value lands in band 0.
    if (legend.maxNumber != legend.minNumber) rampScale_ = kRampBands / (legend.maxNumber - legend.minNumber);
    // There are kRampBands + 1 colours: band 0 is minColour and band 30 is maxColour.
    for (int band = 0; band <= kRampBands; ++band)
        bands_.at(band) = ToRgb(RampColour(legend.minColour, legend.maxColour, band, kRampBands));
}

}  // namespace dorirav
