// Where the controls of a window go on the grid of cells, keeping what the template means:
// - a control less than two cells high is one line, on the row that holds its middle, and
//   controls whose middles lie less than half a cell apart share a row (a label and the edit
//   beside it, of other heights);
// - rows spaced evenly in the template (three or more at one pitch) stay evenly spaced, a
//   whole number of rows apart (never further apart than the template puts them); rows less
//   than two cells apart keep their distance rounded to whole rows (the lines of one text stay
//   together), and no two rows fall on one;
// - a control inside a group box is drawn inside its frame.
#pragma once

#include <map>
#include <vector>

#include "platform/frontend/terminal/scene.h"

namespace terminal {

inline constexpr int kCellWidth = 8;    // pixels
inline constexpr int kCellHeight = 16;  // pixels

// The cell of a screen coordinate in pixels (to the nearest cell edge).
int Column(int x);
int Row(int y);

struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The cells of a screen rectangle: at least one by one.
CellRect Cells(const win::RECT& r);

// The cells of each visible control of one parent (its direct children, in tab order).
std::map<win::HWND, CellRect> LayOutControls(const std::vector<SceneControl>& controls);

}  // namespace terminal
