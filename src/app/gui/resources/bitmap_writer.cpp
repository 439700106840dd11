/*
 * Keeps a width-by-height grid of colours, row-major with the top row first, and saves it as a
 * 24-bit bitmap file. Every drawing method ends in Set, which drops points outside the grid, so
 * shapes that cross the edge are clipped rather than wrapped. BitmapFile writes a 14-byte file
 * header and a 40-byte information header, then the rows from bottom to top in blue, green, red
 * order, each row padded with zero bytes to a multiple of four.
 */
#include "bitmap_writer.h"

#include <algorithm>
#include <cstdlib>

namespace voze_resources {

namespace {

// Writes the low byte first; for example, 0x0102 with two bytes gives 02 then 01.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int index = 0; index < bytes; ++index) out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

}  // namespace

// Every pixel starts as the background colour.
Canvas::Canvas(int width, int height, Colour background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), background) {}

// Points outside the canvas are ignored, which gives clipping to all the shapes below.
void Canvas::Set(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
}

// A zero or negative width or height draws nothing.
void Canvas::FillRect(int left, int top, int width, int height, Colour colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) Set(x, y, colour);
}

// The outline is one pixel thick and lies inside the rectangle; for example, left 2 and width 12
// give edge columns 2 and 13.
void Canvas::FrameRect(int left, int top, int width, int height, Colour colour) {
    Line(left, top, left + width - 1, top, colour);
    Line(left, top + height - 1, left + width - 1, top + height - 1, colour);
    Line(left, top, left, top + height - 1, colour);
    Line(left + width - 1, top, left + width - 1, top + height - 1, colour);
}

// Steps along the longer axis, one pixel per step, and scales the other axis with truncating
// integer division. For example, (8,8) to (11,10) has 3 steps and gives (8,8), (9,8), (10,9) and
// (11,10).
void Canvas::Line(int x0, int y0, int x1, int y1, Colour colour) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int step = 0; step <= steps; ++step) {
        // When both ends are the same point, steps is zero, so the division is skipped and one
        // pixel is set.
        const int x = steps == 0 ? x0 : x0 + (x1 - x0) * step / steps;
        const int y = steps == 0 ? y0 : y0 + (y1 - y0) * step / steps;
        Set(x, y, colour);
    }
}

// Points on the boundary are included; radius 0 sets only the centre.
void Canvas::FillCircle(int centreX, int centreY, int radius, Colour colour) {
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius) Set(centreX + x, centreY + y, colour);
}

std::string Canvas::BitmapFile() const {
    // Each row's three bytes per pixel are rounded up to four; for example, width 5 gives 15 bytes
    // and rows of 16.
    const int rowSize = (width_ * 3 + 3) / 4 * 4;
    const auto imageSize = static_cast<std::uint32_t>(rowSize * height_);
    // The pixel data therefore starts at byte 54.
    constexpr std::uint32_t kHeaderSize = 14 + 40;
    std::string out;
    out += "BM";
    PutLittleEndian(out, kHeaderSize + imageSize, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, kHeaderSize, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(width_), 4);
    // A positive height marks the rows as stored bottom-up, which is why the loop below starts at
    // the last row.
    PutLittleEndian(out, static_cast<std::uint32_t>(height_), 4);
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 24, 2);  // bits per pixel
    PutLittleEndian(out, 0, 4);   // no compression
    PutLittleEndian(out, imageSize, 4);
    PutLittleEndian(out, 2835, 4);  // 72 dots per inch
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            const Colour& pixel = pixels_[static_cast<std::size_t>(y * width_ + x)];
            out.push_back(static_cast<char>(pixel.blue));
            out.push_back(static_cast<char>(pixel.green));
            out.push_back(static_cast<char>(pixel.red));
        }
        // Width 5 adds one zero byte per row; width 16 adds none.
        out.append(static_cast<std::size_t>(rowSize - width_ * 3), '\0');
    }
    return out;
}

}  // namespace voze_resources
