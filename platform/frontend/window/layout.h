// Where everything of a window goes in pixels, apart from drawing it. The window tree places
// controls in the platform's pixels (dialog units at 8 by 16 pixels to the base unit); here
// they are turned back into dialog units and then into pixels of the renderer's font, as the
// platform did: 4 horizontal dialog units to the font's average character width, 8 vertical
// ones to its height. Every window and box is laid out in its own coordinates, (0, 0) at the
// top-left corner of its frame.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frontend/terminal/scene.h"
#include "platform/frontend/window/font.h"
#include "platform/frontend/window/image.h"

namespace window {

struct Metrics {
    int baseX = 8, baseY = 16;  // pixels of 4 and 8 dialog units
    int captionHeight = 20;     // the caption bar, its line below included
    static Metrics Of(const Font& font);
    // The platform's pixels (8 by 16 to the base unit) as the renderer's.
    int X(int platformPixels) const;
    int Y(int platformPixels) const;
    // Dialog units as the renderer's pixels.
    int UnitsX(int units) const;
    int UnitsY(int units) const;
};

// How thick the frame of a top-level window of this style is.
int FrameWidth(uint32_t style);
bool HasCaption(uint32_t style);

struct PlacedControl {
    const terminal::SceneControl* control = nullptr;
    Rect rect;  // in the coordinates of the window's image
    std::vector<PlacedControl> children;
};

struct WindowLayout {
    Rect outer;    // the frame's outside: (0, 0) to the picture's size
    Rect caption;  // empty without a caption
    Rect client;
    int frame = 0;
    std::vector<PlacedControl> controls;  // visible ones, in tab order
};

// The largest client area drawn, across and down (pixels): a window the template makes larger
// is drawn cut to it.
inline constexpr int kMaxClientSide = 4096;

// A frame of this style (and its caption bar) around a client of the given size (cut to
// kMaxClientSide).
WindowLayout LayOutFramed(int clientWidth, int clientHeight, uint32_t style,
                          const Metrics& metrics);

// The layout of one top-level window; controls nested no deeper than the scene holds them.
WindowLayout LayOutWindow(const terminal::SceneWindow& window, const Metrics& metrics);

// A point of the screen (the platform's pixels) in the picture of a window laid out in layout.
win::POINT PicturePoint(const win::tree::WindowView& window, const WindowLayout& layout,
                        const Metrics& metrics, win::POINT screen);

// Lines of text broken to width pixels at blanks (and at "\r\n", "\n", "\r"), a word wider
// than the line broken where it must be; each line is (start, length) in text.
std::vector<std::pair<std::size_t, std::size_t>> WrapPixels(const Font& font, std::string_view text,
                                                            int width, bool wordWrap = true);

struct BoxLayout {
    WindowLayout frame;  // outer, caption and client (no controls)
    Rect icon;           // empty without an icon
    Rect text;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::vector<Rect> buttons;  // in the order of the box's buttons
};

// A message box: its icon at the top left, the text to its right broken to at most five
// eighths of the screen's width, the buttons of one width side by side centred below.
BoxLayout LayOutBox(const terminal::BoxOverlay& box, const Font& font, const Metrics& metrics,
                    int screenWidth);

// The width of a box's buttons: the widest label with room on either side, at least 38
// dialog units.
int BoxButtonWidth(const std::vector<int>& buttons, const Font& font, const Metrics& metrics);

struct ListLayout {
    WindowLayout frame;
    std::vector<Rect> items;  // one line each
    Rect hint;
};

// A list to choose from (the diskettes, a system menu) as a small window of its own.
ListLayout LayOutList(const terminal::ListOverlay& list, const Font& font, const Metrics& metrics);

}  // namespace window
