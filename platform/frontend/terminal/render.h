// Lays the scene out on a grid of character cells: 4 dialog units (8 pixels) across and
// 8 dialog units (16 pixels) down to a cell. The last row is the status bar. When the screen
// is larger than the terminal, the view follows the active window (or the box on top; a list
// is laid over the view where it is); where the terminal is larger, the screen is centred in
// it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/frontend/terminal/control_layout.h"
#include "platform/frontend/terminal/scene.h"
#include "platform/frontend/terminal/screen_grid.h"

namespace terminal {

// What rendering keeps from one frame to the next.
struct RenderState {
    std::map<win::HWND, std::size_t> editScroll;  // first character shown of a single-line edit
};

Grid Render(const Scene& scene, RenderState& state, int columns, int rows);

// The smallest terminal that shows the desktop: 80 columns by 24 rows (the view and the
// status bar). A larger terminal shows the whole screen in its middle.
inline constexpr int kMinColumns = 80;
inline constexpr int kMinRows = 24;
bool FitsDesktop(int columns, int rows);
// What a smaller terminal shows instead: one line that says so and what to do, broken to its
// width where it is narrower than the line.
Grid RenderTooSmall(int columns, int rows);

// A text broken into lines of at most width characters, at blanks where it can be, and at
// "\r\n", "\n" and "\r". Each line is (start, length) in text.
std::vector<std::pair<std::size_t, std::size_t>> WrapText(std::string_view text, int width,
                                                          bool wordWrap = true);

// The name on a message box button ("OK", "Cancel", ...) and its shortcut letter.
std::string BoxButtonLabel(int id);

// The glyph of a message box icon ("[X]", "[?]", "[!]", "[i]"); "" without one.
std::string BoxIconGlyph(win::UINT style);

}  // namespace terminal
