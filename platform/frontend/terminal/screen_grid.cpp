/*
 * Stores a screen as two parallel arrays, one of cells to draw and one of click targets, both row
 * by row. The drawing methods and SetHit take coordinates relative to the origin and clip to the
 * grid, so SetOrigin has to come before the drawing it should shift. At, HitAt and RowText ignore
 * the origin and count from the grid's own top-left cell. Drawing leaves the click targets alone,
 * and SetHit leaves the cells alone.
 */
#include "platform/frontend/terminal/screen_grid.h"

#include <algorithm>

namespace terminal {

namespace {

char TextOfLine(Line line) {
    switch (line) {
        case Line::Horizontal:
            return '-';
        case Line::Vertical:
            return '|';
        case Line::TopLeft:
        case Line::TopRight:
        case Line::BottomLeft:
        case Line::BottomRight:
            return '+';
        case Line::Block:
            return '#';
        case Line::Shade:
            return ':';
        case Line::None:
            break;
    }
    return ' ';
}

}  // namespace

// Sizes below 1 are raised to 1, so there is at least one cell. The arrays are sized from columns_
// and rows_, which must stay declared before them.
Grid::Grid(int columns, int rows)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)),
      hits_(cells_.size()) {}

// Does no bounds check, so callers test Inside or clamp first. In an 80-column grid, column 5 of
// row 2 is index 165.
Cell& Grid::At(int column, int row) {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
}

const Cell& Grid::At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
}

const Hit& Grid::HitAt(int column, int row) const {
    // Static because the function returns a reference, which must outlive the call.
    static const Hit kNone;
    if (!Inside(column, row)) {
        return kNone;
    }
    return hits_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                 static_cast<std::size_t>(column)];
}

void Grid::Put(int column, int row, char ch, Role role, uint8_t flags, Line line) {
    // With the origin at column 10, row 5, a Put to (12, 5) lands in cell (2, 0).
    column -= originColumn_;
    row -= originRow_;
    if (!Inside(column, row)) {
        return;
    }
    Cell& cell = At(column, row);
    // A line kind replaces the given ch by its text form, which is why Frame can pass 0.
    cell.ch = line == Line::None ? ch : TextOfLine(line);
    cell.line = line;
    cell.role = role;
    cell.flags = flags;
}

void Grid::Text(int column, int row, std::string_view text, Role role, uint8_t flags,
                int maxWidth) {
    // The size is capped before the cast so that it fits an int. A negative maxWidth writes
    // nothing.
    int n = std::min(static_cast<int>(std::min<std::size_t>(text.size(), 1 << 20)), maxWidth);
    for (int i = 0; i < n; ++i) {
        Put(column + i, row, text[static_cast<std::size_t>(i)], role, flags);
    }
}

void Grid::Fill(int left, int top, int right, int bottom, Role role, uint8_t flags) {
    // The bounds are clamped in the caller's coordinates, since Put subtracts the origin itself.
    for (int r = std::max(top, originRow_); r < std::min(bottom, originRow_ + rows_); ++r) {
        for (int c = std::max(left, originColumn_); c < std::min(right, originColumn_ + columns_);
             ++c) {
            Put(c, r, ' ', role, flags);
        }
    }
}

void Grid::AddFlags(int left, int top, int right, int bottom, uint8_t flags) {
    // Shifted here because At does not apply the origin; the flags are then OR-ed in, keeping
    // those already set.
    left -= originColumn_;
    right -= originColumn_;
    top -= originRow_;
    bottom -= originRow_;
    for (int r = std::max(top, 0); r < std::min(bottom, rows_); ++r) {
        for (int c = std::max(left, 0); c < std::min(right, columns_); ++c) {
            At(c, r).flags |= flags;
        }
    }
}

void Grid::Frame(int left, int top, int right, int bottom, Role role, uint8_t flags) {
    // Under two cells either way, opposite corners would fall on the same cell, so nothing is
    // drawn.
    if (right - left < 2 || bottom - top < 2) {
        return;
    }
    for (int c = left + 1; c < right - 1; ++c) {
        Put(c, top, 0, role, flags, Line::Horizontal);
        Put(c, bottom - 1, 0, role, flags, Line::Horizontal);
    }
    for (int r = top + 1; r < bottom - 1; ++r) {
        Put(left, r, 0, role, flags, Line::Vertical);
        Put(right - 1, r, 0, role, flags, Line::Vertical);
    }
    Put(left, top, 0, role, flags, Line::TopLeft);
    Put(right - 1, top, 0, role, flags, Line::TopRight);
    Put(left, bottom - 1, 0, role, flags, Line::BottomLeft);
    Put(right - 1, bottom - 1, 0, role, flags, Line::BottomRight);
}

// A later call overwrites an earlier one, so where areas overlap the last one set takes the click.
void Grid::SetHit(int left, int top, int right, int bottom, Hit hit) {
    left -= originColumn_;
    right -= originColumn_;
    top -= originRow_;
    bottom -= originRow_;
    for (int r = std::max(top, 0); r < std::min(bottom, rows_); ++r) {
        for (int c = std::max(left, 0); c < std::min(right, columns_); ++c) {
            hits_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(c)] = hit;
        }
    }
}

std::string Grid::RowText(int row) const {
    std::string text;
    if (row < 0 || row >= rows_) {
        return text;
    }
    for (int c = 0; c < columns_; ++c) {
        text += At(c, row).ch;
    }
    return text;
}

std::string Grid::AllText() const {
    std::string text;
    for (int r = 0; r < rows_; ++r) {
        // The newline goes between rows and not after the last: 80 by 25 gives 2000 cells plus 24
        // newlines.
        if (r > 0) {
            text += '\n';
        }
        text += RowText(r);
    }
    return text;
}

}  // namespace terminal
