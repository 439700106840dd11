#pragma once
// A small canvas that is saved as a 24-bit bitmap file, for the pictures
// the resource library hands out.

#include <cstdint>
#include <string>
#include <vector>

namespace voze_resources {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

class Canvas {
public:
    Canvas(int width, int height, Colour background);

    void Set(int x, int y, Colour colour);
    void FillRect(int left, int top, int width, int height, Colour colour);
    void FrameRect(int left, int top, int width, int height, Colour colour);
    void Line(int x0, int y0, int x1, int y1, Colour colour);
    void FillCircle(int centreX, int centreY, int radius, Colour colour);

    // The bytes of a bitmap file: headers, then rows bottom-up, each padded
    // to four bytes.
    std::string BitmapFile() const;

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

}  // namespace voze_resources
