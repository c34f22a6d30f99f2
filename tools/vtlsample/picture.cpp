/*
 * Draws the pictures of a description into a buffer of one palette index per pixel, then splits
 * the indexes into bit planes. Draw runs the shapes in their order on a Canvas, later ones
 * covering earlier ones, and Planes takes its result together with the same Picture. The number of
 * planes selects the palette, and a colour's index is its position in ColourNames.
 */
#include "tools/vtlsample/picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace vtlsample {

namespace {

// A font of 5 by 7 pixels: each letter's rows, top first, bit 4 the leftmost pixel.
const std::map<char, std::array<uint8_t, 7>>& Font() {
    // Built once, at the first call. It holds capitals, digits and the space, and lookups are
    // exact, so a small letter is not found. The top row of 'A', 0x0E, is 01110: three pixels in
    // the middle.
    static const std::map<char, std::array<uint8_t, 7>> font = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
        {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
        {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
        {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
        {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
        {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
        {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
        {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
        {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
        {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
        {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
        {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
        {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
        {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
        {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
        {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
        {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
        {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
        {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
        {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
        {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return font;
}

// One byte per pixel, row after row from the top. All pixels start at index 0, which is black in
// each of the palettes. Every shape is drawn through Put.
class Canvas {
  public:
    explicit Canvas(const Picture& picture)
        : width_(picture.width),
          height_(picture.height),
          names_(ColourNames(picture.planes)),
          pixels_(static_cast<std::size_t>(picture.width) * picture.height, 0) {}

    // The index depends on the palette: "yellow" is 3 among eight colours and 11 among sixteen.
    uint8_t Colour(const std::string& name) const {
        auto found = std::find(names_.begin(), names_.end(), name);
        if (found == names_.end()) {
            throw std::runtime_error("the palette of this image has no colour '" + name + "'");
        }
        return static_cast<uint8_t>(found - names_.begin());
    }
    // Clips to the image, so shapes may run past its edges or start at negative positions.
    void Put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
        }
    }
    // The right and bottom ends are excluded, so a width or height of 0 or less draws nothing.
    void Rect(int x, int y, int w, int h, uint8_t c) {
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) {
                Put(i, j, c);
            }
        }
    }
    // Bresenham's method, in integers and with both ends drawn; dy is kept negative so that one
    // error term serves both axes. From (0,0) to (2,1) it sets (0,0), (1,1) and (2,1).
    void Line(int x0, int y0, int x1, int y1, uint8_t c) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Put(x0, y0, c);
            if (x0 == x1 && y0 == y1) {
                return;
            }
            // Taken once before both tests, so that a change made for the x step does not affect
            // the y step of the same pass.
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    // Spans 2 * r + 1 pixels each way; a radius of 0 is a single pixel.
    void Circle(int cx, int cy, int r, uint8_t c) {
        for (int j = -r; j <= r; ++j) {
            for (int i = -r; i <= r; ++i) {
                if (i * i + j * j <= r * r) {
                    Put(cx + i, cy + j, c);
                }
            }
        }
    }
    // Every pixel whose centre lies inside the triangle (or on its edges).
    void Triangle(const std::vector<int>& p, uint8_t c) {
        // The sign tells on which side of the line from a to b the point lies; 0 is on the line.
        auto side = [](long ax, long ay, long bx, long by, long px, long py) {
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        };
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const long a = side(p[0], p[1], p[2], p[3], x, y);
                const long b = side(p[2], p[3], p[4], p[5], x, y);
                const long d = side(p[4], p[5], p[0], p[1], x, y);
                // Both signs are accepted, so the corners may run in either direction. For (0,0),
                // (4,0), (0,4) the point (1,1) gives 4, 8 and 4 and is drawn; (3,3) gives 12 and
                // -8 and is not.
                if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) {
                    Put(x, y, c);
                }
            }
        }
    }
    void Letters(int x, int y, int scale, uint8_t c, const std::string& text) {
        for (char ch : text) {
            auto glyph = Font().find(ch);
            if (glyph == Font().end()) {
                throw std::runtime_error(std::string("the font has no letter '") + ch + "'");
            }
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph->second[static_cast<std::size_t>(row)] & (0x10 >> col)) {
                        Rect(x + col * scale, y + row * scale, scale, scale, c);
                    }
                }
            }
            // Five columns and a blank one, so at scale 2 the letters start 12 pixels apart.
            x += 6 * scale;
        }
    }
    // Upright bars of every colour of the palette, in index order, across the rectangle.
    void Bars(int x, int y, int w, int h) {
        const int count = static_cast<int>(names_.size());
        for (int i = 0; i < count; ++i) {
            // Multiplying before dividing makes each bar end where the next begins and the last
            // end at x + w. Eight bars over 100 pixels have edges at 0, 12, 25, 37, 50, 62, 75, 87
            // and 100.
            const int left = x + w * i / count, right = x + w * (i + 1) / count;
            Rect(left, y, right - left, h, static_cast<uint8_t>(i));
        }
    }
    // Moves the pixels out, so the canvas must not be drawn on afterwards.
    std::vector<uint8_t> Take() { return std::move(pixels_); }

  private:
    int width_, height_;
    // A reference is enough, as ColourNames returns lists that live as long as the program.
    const std::vector<std::string>& names_;
    std::vector<uint8_t> pixels_;
};

}  // namespace

const std::vector<std::string>& ColourNames(int planes) {
    static const std::vector<std::string> two = {"black", "white"};
    // The order makes each index a sum of primaries: 1 red, 2 green, 4 blue, so yellow is 3 and
    // white 7.
    static const std::vector<std::string> eight = {"black", "red",     "green", "yellow",
                                                   "blue",  "magenta", "cyan",  "white"};
    static const std::vector<std::string> sixteen = {
        "black",    "darkred", "darkgreen", "olive",  "navy", "purple",  "teal", "grey",
        "darkgrey", "red",     "green",     "yellow", "blue", "magenta", "cyan", "white"};
    // Any count other than 1 or 3 gets the sixteen colours.
    return planes == 1 ? two : planes == 3 ? eight : sixteen;
}

std::vector<uint8_t> Draw(const Picture& picture) {
    Canvas canvas(picture);
    for (const Shape& s : picture.shapes) {
        const std::vector<int>& n = s.numbers;
        // Handled before the colour lookup, which throws for an unknown name, because bars use the
        // whole palette and no colour of their own.
        if (s.kind == "bars") {
            canvas.Bars(n[0], n[1], n[2], n[3]);
            continue;
        }
        const uint8_t c = canvas.Colour(s.colour);
        if (s.kind == "fill") {
            canvas.Rect(0, 0, picture.width, picture.height, c);
        } else if (s.kind == "rect") {
            canvas.Rect(n[0], n[1], n[2], n[3], c);
        } else if (s.kind == "frame") {
            // Four strips one pixel thick, all inside the rectangle: with x = 10 and a width of 5
            // the right side is column 14.
            canvas.Rect(n[0], n[1], n[2], 1, c);
            canvas.Rect(n[0], n[1] + n[3] - 1, n[2], 1, c);
            canvas.Rect(n[0], n[1], 1, n[3], c);
            canvas.Rect(n[0] + n[2] - 1, n[1], 1, n[3], c);
        } else if (s.kind == "circle") {
            canvas.Circle(n[0], n[1], n[2], c);
        } else if (s.kind == "triangle") {
            canvas.Triangle(n, c);
        } else if (s.kind == "line") {
            canvas.Line(n[0], n[1], n[2], n[3], c);
        } else if (s.kind == "letters") {
            // A scale of 0 would draw nothing and leave all letters in one place, hence at least
            // 1.
            canvas.Letters(n[0], n[1], std::max(1, n[2]), c, s.text);
        }
    }
    return canvas.Take();
}

// Rows are padded to whole 16-bit words: widths 1 and 16 give 2 bytes, 17 gives 4.
int WidthBytes(int width) {
    return (width + 15) / 16 * 2;
}

// The planes follow one another, each a complete image of one bit per pixel, and bit p of an index
// goes to plane p: index 5 sets planes 0 and 2. The indexes must hold width * height entries.
std::vector<uint8_t> Planes(const Picture& picture, const std::vector<uint8_t>& indexes) {
    const std::size_t widthBytes = static_cast<std::size_t>(WidthBytes(picture.width));
    const std::size_t planeSize = widthBytes * static_cast<std::size_t>(picture.height);
    std::vector<uint8_t> planes(planeSize * static_cast<std::size_t>(picture.planes), 0);
    for (int p = 0; p < picture.planes; ++p) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t index = indexes[static_cast<std::size_t>(y) * picture.width + x];
                if (index & (1u << p)) {
                    // The leftmost pixel is the highest bit: x = 10 is mask 0x20 in byte 1 of its
                    // row. Padding bits at the end of a row stay 0.
                    planes[planeSize * p + widthBytes * y + x / 8] |=
                        static_cast<uint8_t>(0x80u >> (x % 8));
                }
            }
        }
    }
    return planes;
}

}  // namespace vtlsample
