// The resource library of the program: the class bitmaps and nine cursors,
// drawn when first asked for and handed out as bitmap files.
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "bitmap_writer.h"

namespace voze_resources {

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
// Cursor pixels of this colour are transparent.
constexpr Colour kTransparent{255, 0, 255};

std::string DefaultIcon() {
    Canvas canvas(16, 16, kWhite);
    canvas.FillRect(2, 3, 12, 10, Colour{70, 120, 200});
    canvas.FrameRect(2, 3, 12, 10, Colour{20, 50, 110});
    canvas.FillRect(5, 6, 6, 4, Colour{200, 220, 250});
    return canvas.BitmapFile();
}

// A clock: the delay class holds values back by one step.
std::string DelayIcon() {
    Canvas canvas(16, 16, kWhite);
    canvas.FillCircle(8, 8, 7, Colour{60, 60, 60});
    canvas.FillCircle(8, 8, 6, Colour{255, 240, 200});
    canvas.Line(8, 8, 8, 3, kBlack);
    canvas.Line(8, 8, 11, 10, kBlack);
    return canvas.BitmapFile();
}

// A globe: the global class.
std::string GlobalIcon() {
    Canvas canvas(16, 16, kWhite);
    canvas.FillCircle(8, 8, 7, Colour{30, 90, 180});
    canvas.FillCircle(6, 6, 2, Colour{60, 170, 80});
    canvas.FillCircle(10, 10, 2, Colour{60, 170, 80});
    canvas.Line(1, 8, 15, 8, Colour{180, 210, 250});
    canvas.Line(8, 1, 8, 15, Colour{180, 210, 250});
    return canvas.BitmapFile();
}

// An arrow pointing at the top left corner (the hot spot).
void DrawArrow(Canvas& canvas) {
    for (int y = 0; y <= 16; ++y) {
        const int right = y * 11 / 16;
        for (int x = 0; x <= right; ++x) {
            const bool edge = x == 0 || x == right || y == 16;
            canvas.Set(x, y, edge ? kBlack : kWhite);
        }
    }
}

// Each cursor is the arrow with a badge that shows what a click does.
const std::map<int, std::function<void(Canvas&)>>& Badges() {
    static const std::map<int, std::function<void(Canvas&)>> badges{
        {1, [](Canvas& c) { c.FillRect(20, 16, 9, 3, kBlack); c.FillRect(23, 13, 3, 9, kBlack); }},  // add
        {2, [](Canvas& c) { c.Line(14, 26, 28, 14, kBlack); c.FillRect(26, 13, 4, 4, kBlack); }},    // link
        {3, [](Canvas& c) { c.FillRect(16, 16, 12, 9, kWhite); c.FrameRect(16, 16, 12, 9, kBlack); }},  // object
        {4, [](Canvas& c) {  // zoom in
             c.FillCircle(22, 20, 6, kBlack); c.FillCircle(22, 20, 5, kWhite);
             c.Line(19, 20, 25, 20, kBlack); c.Line(22, 17, 22, 23, kBlack); c.Line(26, 24, 30, 28, kBlack); }},
        {5, [](Canvas& c) {  // zoom out
             c.FillCircle(22, 20, 6, kBlack); c.FillCircle(22, 20, 5, kWhite);
             c.Line(19, 20, 25, 20, kBlack); c.Line(26, 24, 30, 28, kBlack); }},
        {6, [](Canvas& c) {  // move
             c.Line(16, 22, 30, 22, kBlack); c.Line(23, 15, 23, 29, kBlack);
             c.Line(16, 22, 18, 20, kBlack); c.Line(30, 22, 28, 20, kBlack);
             c.Line(23, 15, 21, 17, kBlack); c.Line(23, 29, 21, 27, kBlack); }},
        {7, [](Canvas& c) { c.FillRect(17, 15, 11, 2, kBlack); c.FillRect(21, 15, 3, 13, kBlack); }},  // text
        {8, [](Canvas& c) {  // aim
             c.Line(15, 22, 29, 22, kBlack); c.Line(22, 15, 22, 29, kBlack); c.FrameRect(19, 19, 7, 7, kBlack); }},
        {9, [](Canvas& c) { c.Line(15, 29, 28, 16, kBlack); c.Line(16, 29, 29, 16, kBlack); c.FillRect(14, 28, 3, 3, kBlack); }},  // draw
    };
    return badges;
}

std::string CursorPicture(int number) {
    Canvas canvas(32, 32, kTransparent);
    DrawArrow(canvas);
    Badges().at(number)(canvas);
    return canvas.BitmapFile();
}

const std::map<std::string, std::string>& Resources() {
    static const std::map<std::string, std::string> resources = [] {
        std::map<std::string, std::string> all{
            {"DEFAULTICON", DefaultIcon()}, {"DELAYICON", DelayIcon()}, {"GLOBALICON", GlobalIcon()}};
        for (int number = 1; number <= 9; ++number) all["CURSOR" + std::to_string(number)] = CursorPicture(number);
        return all;
    }();
    return resources;
}

}  // namespace

}  // namespace voze_resources

// The bytes of the named bitmap file and their count, or null for an
// unknown name. The bytes live as long as the library is loaded.
extern "C" __attribute__((visibility("default"))) const unsigned char* VozeResource(const char* name,
                                                                                     unsigned long* size) {
    if (name == nullptr) return nullptr;
    const auto& resources = voze_resources::Resources();
    const auto found = resources.find(name);
    if (found == resources.end()) return nullptr;
    if (size != nullptr) *size = found->second.size();
    return reinterpret_cast<const unsigned char*>(found->second.data());
}
