// A grid of character cells with attributes: what the terminal shows, built without a
// terminal so that layout can be checked as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user.h"

namespace terminal {

// What a cell is part of; the terminal picks its colours from this.
enum class Role : uint8_t { Desktop, Window, Caption, Field, Button, Shadow, Status, Overlay };

// Attributes that also show without colours.
inline constexpr uint8_t kUnderline = 1, kReverse = 2, kBold = 4, kDim = 8;

// A line-drawing character: the terminal draws it as a line, the text form is ch.
enum class Line : uint8_t {
    None,
    Horizontal,
    Vertical,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Block,  // the thumb of a scroll bar
    Shade,  // a scroll bar's track
};

struct Cell {
    char ch = ' ';  // a byte of the Windows character set
    Line line = Line::None;
    Role role = Role::Desktop;
    uint8_t flags = 0;
};

// What a click on a cell reaches.
struct Hit {
    enum class Kind : uint8_t { None, Window, BoxButton, ListItem } kind = Kind::None;
    int value = 0;  // the window handle, the box button's ID or the list item's index
    friend bool operator==(const Hit&, const Hit&) = default;
};

class Grid {
  public:
    Grid(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool Inside(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns_ && row < rows_;
    }
    Cell& At(int column, int row);
    const Cell& At(int column, int row) const;
    const Hit& HitAt(int column, int row) const;

    // Writes one cell; outside the grid nothing happens.
    void Put(int column, int row, char ch, Role role, uint8_t flags = 0, Line line = Line::None);
    // Writes text from a column, cut at the grid's edge and at maxWidth cells.
    void Text(int column, int row, std::string_view text, Role role, uint8_t flags = 0,
              int maxWidth = 1 << 30);
    // Fills a rectangle of cells (right and bottom excluded).
    void Fill(int left, int top, int right, int bottom, Role role, uint8_t flags = 0);
    // Adds flags to a rectangle's cells.
    void AddFlags(int left, int top, int right, int bottom, uint8_t flags);
    // A frame on the cells of the rectangle's edge.
    void Frame(int left, int top, int right, int bottom, Role role, uint8_t flags = 0);
    void SetHit(int left, int top, int right, int bottom, Hit hit);

    // The text of a row (trailing blanks kept), or of the whole grid, rows joined with '\n'.
    std::string RowText(int row) const;
    std::string AllText() const;

    // Cells are addressed from an origin: Put(origin) writes the grid's top-left cell.
    void SetOrigin(int column, int row) {
        originColumn_ = column;
        originRow_ = row;
    }

    // The text cursor: where the caret of the focus edit is, if shown.
    bool cursorShown = false;
    int cursorColumn = 0, cursorRow = 0;

  private:
    int columns_, rows_;
    int originColumn_ = 0, originRow_ = 0;
    std::vector<Cell> cells_;
    std::vector<Hit> hits_;
};

}  // namespace terminal
