/*
 * Makes the 16 x 16 tree image of a class from its BMP icon. MakeTreeIcon works on an ARGB32 copy
 * of the source. It fills each target pixel either by averaging a box of source pixels (Shrunk) or
 * by blending four neighbours (Stretched), paints the outer ring black, then returns to the
 * source's format. Channels carries the weighted sums for both paths.
 */
#include "ui/structure/object_views_icon.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "model/items_class.h"

namespace dorirav {

namespace {

constexpr int kIconSize = 16;

struct Channels {
    double red = 0, green = 0, blue = 0, alpha = 0;

    void Add(QRgb pixel, double weight) {
        red += qRed(pixel) * weight;
        green += qGreen(pixel) * weight;
        blue += qBlue(pixel) * weight;
        alpha += qAlpha(pixel) * weight;
    }
    QRgb Rgba(double scale) const {
        const auto channel = [scale](double sum) {
            // Each weighted sum is scaled, rounded to the nearest integer and held in 0..255.
            return std::clamp(static_cast<int>(std::lround(sum * scale)), 0, 255);
        };
        return qRgba(channel(red), channel(green), channel(blue), channel(alpha));
    }
};

// Range of source pixels [first, last) that falls into target pixel `index`
// along an axis of `sourceSize` shrunk to kIconSize.
std::pair<int, int> BoxOf(int index, int sourceSize) {
    const int first = index * sourceSize / kIconSize;
    // The max keeps every box at least one pixel wide, so Shrunk never divides by zero. With a
    // side of 40, index 1 gives [2, 5). With a side of 10, which is shrunk only because the other
    // side is larger, indexes 0 and 1 both give [0, 1).
    const int last = std::max(first + 1, (index + 1) * sourceSize / kIconSize);
    return {first, last};
}

// Source coordinate of a target pixel centre along an axis stretched to
// kIconSize, with the two neighbours and the weight of the second.
struct Sample {
    int low;
    int high;
    double weight;
};

Sample SampleOf(int index, int sourceSize) {
    // For a side of 8, index 5 gives 5.5 * 8 / 16 - 0.5 = 2.25: low 2, high 3, weight 0.25. Index
    // 15 gives 7.25, clamped to 7, with weight 0. A side of exactly 16 maps each index to itself.
    const double position = std::clamp((index + 0.5) * sourceSize / kIconSize - 0.5, 0.0, sourceSize - 1.0);
    const int low = static_cast<int>(std::floor(position));
    return {low, std::min(low + 1, sourceSize - 1), position - low};
}

QRgb Shrunk(const QImage& source, int x, int y) {
    const auto [left, right] = BoxOf(x, source.width());
    const auto [top, bottom] = BoxOf(y, source.height());
    Channels sum;
    for (int sy = top; sy < bottom; ++sy)
        for (int sx = left; sx < right; ++sx) sum.Add(source.pixel(sx, sy), 1.0);
    return sum.Rgba(1.0 / ((right - left) * (bottom - top)));
}

QRgb Stretched(const QImage& source, int x, int y) {
    const Sample sx = SampleOf(x, source.width());
    const Sample sy = SampleOf(y, source.height());
    Channels sum;
    sum.Add(source.pixel(sx.low, sy.low), (1 - sx.weight) * (1 - sy.weight));
    sum.Add(source.pixel(sx.high, sy.low), sx.weight * (1 - sy.weight));
    sum.Add(source.pixel(sx.low, sy.high), (1 - sx.weight) * sy.weight);
    sum.Add(source.pixel(sx.high, sy.high), sx.weight * sy.weight);
    return sum.Rgba(1.0);
}

}  // namespace

QImage MakeTreeIcon(const QImage& source) {
    if (source.isNull()) return {};
    const QImage pixels = source.convertToFormat(QImage::Format_ARGB32);
    // Shrinking is chosen when either side exceeds 16, even if the other side is smaller.
    const bool shrink = source.width() > kIconSize || source.height() > kIconSize;
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            icon.setPixel(x, y, shrink ? Shrunk(pixels, x, y) : Stretched(pixels, x, y));
    // The black frame overwrites the outermost pixels computed above.
    for (int i = 0; i < kIconSize; ++i) {
        icon.setPixel(i, 0, qRgb(0, 0, 0));
        icon.setPixel(i, kIconSize - 1, qRgb(0, 0, 0));
        icon.setPixel(0, i, qRgb(0, 0, 0));
        icon.setPixel(kIconSize - 1, i, qRgb(0, 0, 0));
    }
    // Palette formats would need a colour table of their own; they stay in
    // full colour.
    const bool palette = source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono ||
                         source.format() == QImage::Format_MonoLSB;
    return palette ? icon : icon.convertToFormat(source.format());
}

QImage ClassTreeIcon(const TOMEClass& someClass) {
    if (!someClass.HasIcon()) return {};
    // A failed BMP decode gives a null QImage, so the result is null too.
    const QByteArray bytes(someClass.Icon.data(), static_cast<qsizetype>(someClass.Icon.size()));
    return MakeTreeIcon(QImage::fromData(bytes, "BMP"));
}

}  // namespace dorirav
