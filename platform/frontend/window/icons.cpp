#include "platform/frontend/window/icons.h"

#include <algorithm>
#include <string_view>

#include "platform/frontend/window/palette.h"

namespace window {

namespace {

constexpr int kIcon = 32;

// A filled disc of diameter 30 centred in the icon, outlined in black.
void Disc(Image& image, int x, int y, Colour fill) {
    const int c2 = kIcon - 1;  // twice the centre
    const int r2 = 30 * 30;    // (twice the radius) squared
    const int inner = 27 * 27;
    for (int py = 0; py < kIcon; ++py) {
        for (int px = 0; px < kIcon; ++px) {
            int dx = 2 * px - c2, dy = 2 * py - c2;
            int d = dx * dx + dy * dy;
            if (d <= inner) {
                image.Set(x + px, y + py, fill);
            } else if (d <= r2) {
                image.Set(x + px, y + py, palette::kBlack);
            }
        }
    }
}

// A character of the font twice its size, centred in the icon.
void BigCharacter(Image& image, int x, int y, char ch, const Font& font, Colour c) {
    const Font::Glyph& g = font.GlyphOf(ch);
    int left = x + (kIcon - 2 * g.width) / 2;
    int top = y + (kIcon - 2 * g.height) / 2;
    for (int gy = 0; gy < g.height; ++gy) {
        for (int gx = 0; gx < g.width; ++gx) {
            if (g.bits[static_cast<std::size_t>(gy * g.width + gx)] != 0) {
                image.Fill(Rect{left + 2 * gx, top + 2 * gy, left + 2 * gx + 2, top + 2 * gy + 2},
                           c);
            }
        }
    }
}

// The stop sign: a red octagon, outlined, with a white bar across.
void Stop(Image& image, int x, int y) {
    constexpr int kCut = 9;  // the corners cut off
    for (int py = 0; py < kIcon; ++py) {
        int edge = std::max({0, kCut - py, py - (kIcon - 1 - kCut)});
        for (int px = edge; px < kIcon - edge; ++px) {
            bool rim = px == edge || px == kIcon - 1 - edge || py == 0 || py == kIcon - 1 ||
                       (edge > 0 && (px == edge + 1 || px == kIcon - 2 - edge));
            image.Set(x + px, y + py, rim ? palette::kBlack : palette::kStopRed);
        }
    }
    image.Fill(Rect{x + 6, y + 13, x + kIcon - 6, y + 19}, palette::kWhite);
}

// The warning: a yellow triangle outlined in black, with an exclamation mark.
void Warning(Image& image, int x, int y) {
    for (int py = 2; py < kIcon - 1; ++py) {
        int half = (py - 2) / 2 + 1;
        int left = kIcon / 2 - half, right = kIcon / 2 + half;
        for (int px = left; px < right; ++px) {
            bool rim = px <= left + 1 || px >= right - 2 || py >= kIcon - 3;
            image.Set(x + px, y + py, rim ? palette::kBlack : palette::kWarningYellow);
        }
    }
    image.Fill(Rect{x + 15, y + 11, x + 17, y + 22}, palette::kBlack);
    image.Fill(Rect{x + 15, y + 24, x + 17, y + 26}, palette::kBlack);
}

}  // namespace

void DrawBoxIcon(Image& image, int x, int y, win::UINT style, const Font& font) {
    switch (style & 0xF0) {
        case win::MB_ICONHAND:
            Stop(image, x, y);
            break;
        case win::MB_ICONQUESTION:
            Disc(image, x, y, palette::kWhite);
            BigCharacter(image, x, y, '?', font, palette::kQuestionBlue);
            break;
        case win::MB_ICONEXCLAMATION:
            Warning(image, x, y);
            break;
        case win::MB_ICONASTERISK:
            Disc(image, x, y, palette::kWhite);
            BigCharacter(image, x, y, 'i', font, palette::kQuestionBlue);
            break;
        default:
            break;
    }
}

void DrawHourglass(Image& image, int x, int y) {
    constexpr int kWidth = 16, kHeight = 24;
    image.Fill(Rect{x, y, x + kWidth, y + 2}, palette::kBlack);
    image.Fill(Rect{x, y + kHeight - 2, x + kWidth, y + kHeight}, palette::kBlack);
    for (int py = 2; py < kHeight - 2; ++py) {
        // The glass narrows to its middle and widens again.
        int fromMiddle = py < kHeight / 2 ? kHeight / 2 - py : py - kHeight / 2 + 1;
        int half = std::max(1, fromMiddle * 6 / 10);
        int left = kWidth / 2 - half - 1, right = kWidth / 2 + half + 1;
        image.Set(x + left, y + py, palette::kBlack);
        image.Set(x + right - 1, y + py, palette::kBlack);
        // Sand at the top's middle part and the bottom's lower part.
        bool sand = (py < kHeight / 2 && py > 5) || py > kHeight - 7;
        for (int px = left + 1; px < right - 1; ++px) {
            image.Set(x + px, y + py, sand ? palette::kBlack : palette::kWhite);
        }
    }
}

}  // namespace window
