/*
 * Draws a scene into a new grid of cells, back to front: desktop, windows with their controls,
 * message box, list, then the status bar. Places are computed in cells of the scene's screen and
 * the grid's origin maps them to the terminal, which may be smaller or larger, so Render settles
 * the origin before it draws. Click targets are set along with the drawing, and a later one
 * replaces an earlier one on the same cells. The scroll of single-line edits is kept from one call
 * to the next in RenderState.
 */
#include "platform/frontend/terminal/render.h"

#include <algorithm>

namespace terminal {

namespace {

using win::tree::WindowView;

// Draws text with its "&" shortcut underlined (unless prefixes is false).
void DrawLabel(Grid& grid, int column, int row, std::string_view text, Role role, uint8_t flags,
               int maxWidth, bool prefixes = true) {
    // The shortcut is an offset into the text without its "&", so it compares directly with i: for
    // "&Open" the shown text is "Open" and the offset 0. A maxWidth of zero or less draws nothing.
    ShownText shown = WithoutPrefix(text, prefixes);
    int n = std::min(static_cast<int>(shown.text.size()), maxWidth);
    for (int i = 0; i < n; ++i) {
        uint8_t f = flags;
        if (shown.shortcut && *shown.shortcut == static_cast<std::size_t>(i)) {
            f |= kUnderline;
        }
        grid.Put(column + i, row, shown.text[static_cast<std::size_t>(i)], role, f);
    }
}

// The width a label takes on the grid. Centring must use this and not the raw size, or each "&"
// would push the label off its middle.
int ShownLength(std::string_view text, bool prefixes = true) {
    return static_cast<int>(WithoutPrefix(text, prefixes).text.size());
}

void DrawStatic(Grid& grid, const WindowView& v, const CellRect& r, uint8_t flags) {
    uint32_t kind = v.style & 0xF;
    if (kind == win::SS_BLACKFRAME) {
        grid.Frame(r.left, r.top, r.right, r.bottom, Role::Window, flags);
        return;
    }
    if (kind == win::SS_GRAYRECT) {
        for (int row = r.top; row < r.bottom; ++row) {
            for (int col = r.left; col < r.right; ++col) {
                grid.Put(col, row, 0, Role::Window, flags, Line::Shade);
            }
        }
        return;
    }
    // Of the other kinds only the four that hold text are drawn; the rest leave their cells as the
    // window filled them.
    if (kind != win::SS_LEFT && kind != win::SS_CENTER && kind != win::SS_RIGHT &&
        kind != win::SS_LEFTNOWORDWRAP) {
        return;
    }
    bool prefixes = (v.style & win::SS_NOPREFIX) == 0;
    ShownText shown = WithoutPrefix(v.text, prefixes);
    // Wrapping works on the text without its prefix, and each line comes back as an offset and a
    // length into that text. The shortcut's offset therefore still finds its character after the
    // text is broken over several rows. Lines beyond the height of the rectangle are dropped, and
    // a line that is not wrapped is cut at the width.
    auto lines = WrapText(shown.text, r.width(), kind != win::SS_LEFTNOWORDWRAP);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < r.height(); ++i) {
        auto [start, length] = lines[i];
        int n = std::min(static_cast<int>(length), r.width());
        int column = r.left;
        if (kind == win::SS_CENTER) {
            column += (r.width() - n) / 2;
        } else if (kind == win::SS_RIGHT) {
            column += r.width() - n;
        }
        for (int k = 0; k < n; ++k) {
            std::size_t at = start + static_cast<std::size_t>(k);
            uint8_t f = flags;
            if (shown.shortcut && *shown.shortcut == at) {
                f |= kUnderline;
            }
            grid.Put(column + k, r.top + static_cast<int>(i), shown.text[at], Role::Window, f);
        }
    }
}

bool IsPushButton(const WindowView& v) {
    uint32_t kind = v.style & 0xF;
    return v.className == "button" && (kind == win::BS_PUSHBUTTON || kind == win::BS_DEFPUSHBUTTON);
}

// A push button's cells: as many blanks before its label as after it, and at least one. A
// rectangle with one cell too many loses it; one with too few gains them.
CellRect PushButtonCells(const WindowView& v, CellRect r) {
    // The cells left for blanks once the brackets and the label have theirs. For "OK" in 7 cells
    // spare is 3, so one cell goes and each side has one blank; in 4 cells spare is 0, so the
    // button grows by one cell on each side. A negative spare changes nothing, and DrawButton cuts
    // the label instead.
    int spare = r.width() - 2 - ShownLength(v.text);
    if (spare == 0 || spare == 1) {
        int extra = 2 - spare;
        r.left -= extra / 2;
        r.right += extra - extra / 2;
    } else if (spare > 2 && spare % 2 == 1) {
        r.right -= 1;
    }
    return r;
}

void DrawButton(Grid& grid, const WindowView& v, const CellRect& r, uint8_t flags) {
    uint32_t kind = v.style & 0xF;
    // The middle row, or the upper of the two middle ones: heights 1 and 2 give the first row,
    // height 3 the second.
    int row = r.top + (r.height() - 1) / 2;
    if (kind == win::BS_GROUPBOX) {
        grid.Frame(r.left, r.top, r.right, r.bottom, Role::Window, flags & kDim);
        if (!v.text.empty()) {
            // The title breaks into the frame's top edge with a blank on either side. Two corners
            // and two blanks take four cells, hence the width less 4; a longer title is cut so
            // that the right corner stays.
            grid.Put(r.left + 1, r.top, ' ', Role::Window, flags & kDim);
            DrawLabel(grid, r.left + 2, r.top, v.text, Role::Window, flags & kDim,
                      std::max(0, r.width() - 4));
            int end = r.left + 2 + std::min(ShownLength(v.text), std::max(0, r.width() - 4));
            grid.Put(end, r.top, ' ', Role::Window, flags & kDim);
        }
        return;
    }
    bool focus = (flags & kReverse) != 0;
    // The mark of a check box or radio button is drawn without the reverse, so the focus shows on
    // the label alone. A push button shows it over its whole width.
    uint8_t plain = flags & static_cast<uint8_t>(~kReverse);
    if (kind == win::BS_CHECKBOX || kind == win::BS_AUTOCHECKBOX || kind == win::BS_RADIOBUTTON ||
        kind == win::BS_AUTORADIOBUTTON) {
        bool radio = kind == win::BS_RADIOBUTTON || kind == win::BS_AUTORADIOBUTTON;
        bool on = v.checked == win::BST_CHECKED;
        std::string mark = radio ? (on ? "(*)" : "( )") : (on ? "[X]" : "[ ]");
        grid.Text(r.left, row, mark, Role::Window, plain, r.width());
        // The mark takes three cells and a blank follows it, so the label starts at the fifth
        // cell.
        DrawLabel(grid, r.left + 4, row, v.text, Role::Window, flags, std::max(0, r.width() - 4));
        return;
    }
    // A push button: "[ Label ]", the default one "< Label >".
    bool isDefault = v.defaultPushButton;
    // Which button is the default comes from the view and not from the style bits. Being the
    // default and having the focus are independent, so one button can show both.
    uint8_t f = plain | (isDefault ? kBold : 0) | (focus ? kReverse : 0);
    grid.Fill(r.left, row, r.right, row + 1, Role::Button, f);
    grid.Put(r.left, row, isDefault ? '<' : '[', Role::Button, f);
    grid.Put(r.right - 1, row, isDefault ? '>' : ']', Role::Button, f);
    int inner = std::max(0, r.width() - 2);
    int n = std::min(ShownLength(v.text), inner);
    DrawLabel(grid, r.left + 1 + (inner - n) / 2, row, v.text, Role::Button, f, inner);
}

// Lines of an edit's text as the edit counts them, each (start, length).
std::vector<std::pair<std::size_t, std::size_t>> EditLines(std::string_view text) {
    // Without word wrap the width is not used for breaking: only the line breaks in the text
    // divide it. The caller relies on this to match the edit's own line numbers.
    return WrapText(text, 1 << 30, false);
}

void DrawEdit(Grid& grid, const SceneControl& c, const CellRect& r, uint8_t flags,
              RenderState& state) {
    const WindowView& v = c.view;
    uint8_t f = (flags & kDim) | kUnderline;
    bool focus = v.focused;
    // Offsets past the text are taken as its end.
    std::size_t caret = std::min(c.caret, v.text.size());
    std::size_t selectionEnd = std::min(c.selectionEnd, v.text.size());
    if ((v.style & win::ES_MULTILINE) == 0) {
        int width = r.width();
        // The first character shown, remembered by window handle so that the text stands still
        // while the caret moves within the field. It is first brought back inside the text, which
        // may have become shorter since the last drawing; substr below would throw on an offset
        // past the end.
        std::size_t& scroll = state.editScroll[v.handle];
        scroll = std::min(scroll, v.text.size());
        // Scrolls just far enough to show the caret. With 10 cells, scroll 0 and the caret at 12,
        // the scroll becomes 3 and the caret stands in the last cell, column 9.
        if (caret < scroll) {
            scroll = caret;
        } else if (width > 0 && caret >= scroll + static_cast<std::size_t>(width)) {
            scroll = caret - static_cast<std::size_t>(width) + 1;
        }
        grid.Fill(r.left, r.top, r.right, r.top + 1, Role::Field, f);
        std::string_view shown = std::string_view(v.text).substr(scroll);
        grid.Text(r.left, r.top, shown, Role::Field, f, width);
        if (focus) {
            // The selection shows reversed (typing replaces it).
            for (std::size_t i = std::max(c.selectionStart, scroll);
                 i < selectionEnd && i < scroll + static_cast<std::size_t>(width); ++i) {
                grid.Put(r.left + static_cast<int>(i - scroll), r.top, v.text[i], Role::Field,
                         f | kReverse);
            }
        }
        // The arrows replace the first and last cells when text is hidden on that side. They come
        // after the text and the selection, which would otherwise cover them.
        if (scroll > 0) {
            grid.Put(r.left, r.top, '<', Role::Field, f | kBold);
        }
        if (shown.size() > static_cast<std::size_t>(width) && width > 1) {
            grid.Put(r.right - 1, r.top, '>', Role::Field, f | kBold);
        }
        if (focus) {
            grid.cursorShown = true;
            grid.cursorColumn = r.left + static_cast<int>(caret - scroll);
            grid.cursorRow = r.top;
        }
        return;
    }
    // The bar takes its column by style alone, whether or not it will be drawn, so the text does
    // not wrap anew when it grows past the visible rows. A field one cell wide keeps that cell for
    // text.
    bool bar = (v.style & win::WS_VSCROLL) != 0 && r.width() > 1;
    int width = r.width() - (bar ? 1 : 0);
    grid.Fill(r.left, r.top, r.left + width, r.bottom, Role::Field, flags & kDim);
    // The edit's own lines; without ES_AUTOHSCROLL each is broken at blanks to fit, as
    // shown, and the first line shown is where the edit's first visible line begins.
    auto logical = EditLines(v.text);
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    int first = 0;
    bool wrap = (v.style & win::ES_AUTOHSCROLL) == 0;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        if (static_cast<int>(i) == v.firstVisibleLine) {
            first = static_cast<int>(lines.size());
        }
        auto [start, length] = logical[i];
        if (!wrap) {
            lines.emplace_back(start, length);
            continue;
        }
        for (auto [s, n] : WrapText(std::string_view(v.text).substr(start, length), width)) {
            // WrapText counts from the start of the piece it is given. Adding the line's start
            // makes the offset one into the whole text again, which both the drawing and the caret
            // search below need.
            lines.emplace_back(start + s, n);
        }
    }
    for (int i = 0; i < r.height(); ++i) {
        std::size_t line = static_cast<std::size_t>(first + i);
        if (line >= lines.size()) {
            break;
        }
        auto [start, length] = lines[line];
        grid.Text(r.left, r.top + i, std::string_view(v.text).substr(start, length), Role::Field,
                  flags & kDim, width);
    }
    if (focus && (v.style & win::ES_READONLY) == 0) {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            auto [start, length] = lines[line];
            bool last = line + 1 == lines.size();
            // The first row whose range holds the caret takes it, its end included, so a caret on
            // the blank where a line was wrapped stands at the end of the upper row. The cursor is
            // set only when that row and column lie in the visible part.
            if (caret >= start && (caret <= start + length || last)) {
                int row = static_cast<int>(line) - first;
                int column = static_cast<int>(caret - start);
                if (row >= 0 && row < r.height() && column < width) {
                    grid.cursorShown = true;
                    grid.cursorColumn = r.left + column;
                    grid.cursorRow = r.top + row;
                }
                break;
            }
        }
    }
    // The bar's column is kept, but the bar shows only when there is more text than room.
    bool more = v.lineCount > v.visibleLineCount || static_cast<int>(lines.size()) > r.height() ||
                first > 0;
    if (bar && more) {
        int x = r.right - 1;
        int h = r.height();
        for (int i = 0; i < h; ++i) {
            grid.Put(x, r.top + i, 0, Role::Field, flags & kDim, Line::Shade);
        }
        // Arrows and a block need at least three rows; a shorter bar is only shaded.
        if (h >= 3) {
            grid.Put(x, r.top, '^', Role::Field, flags & kDim);
            grid.Put(x, r.bottom - 1, 'v', Role::Field, flags & kDim);
            int track = h - 2;
            // Maps the first row to a place on the track between the arrows. With 10 rows the
            // track is 8; for 40 lines of which 10 are visible and first 15, the place is 15 * 7 /
            // 30 = 3. The divisor counts the edit's lines but first counts wrapped rows, so the
            // result can pass the end of the track and is clamped below.
            int total = std::max(1, v.lineCount - v.visibleLineCount);
            int at = v.lineCount > v.visibleLineCount ? first * (track - 1) / total : 0;
            grid.Put(x, r.top + 1 + std::clamp(at, 0, track - 1), 0, Role::Field, flags & kDim,
                     Line::Block);
        }
    }
}

// Draws one control and then its children over it. An invisible control ends the descent, so its
// children are not drawn either. A disabled one passes its state down: all below it are dimmed and
// get no click target of their own.
void DrawControl(Grid& grid, const SceneControl& c, const std::map<win::HWND, CellRect>& cells,
                 bool parentEnabled, RenderState& state) {
    const WindowView& v = c.view;
    auto placed = cells.find(v.handle);
    if (!v.visible || placed == cells.end()) {
        return;
    }
    // A copy, so that fitting a push button to its label leaves the layout as it was. The click
    // target further down uses the fitted cells and so covers what is seen.
    CellRect r = placed->second;
    if (IsPushButton(v)) {
        r = PushButtonCells(v, r);
    }
    bool enabled = parentEnabled && v.enabled;
    uint8_t flags = (enabled ? 0 : kDim) | (v.focused ? kReverse : 0);
    if (v.className == "static") {
        DrawStatic(grid, v, r, flags & kDim);
    } else if (v.className == "button") {
        DrawButton(grid, v, r, flags);
    } else if (v.className == "edit") {
        DrawEdit(grid, c, r, flags, state);
    } else if (!v.text.empty()) {
        grid.Text(r.left, r.top, v.text, Role::Window, flags, r.width());
    }
    // Static texts, group boxes and disabled controls set no target of their own. A click there
    // goes to whatever was set before, such as the window's own target from DrawWindow.
    if (enabled && v.className != "static" &&
        !(v.className == "button" && (v.style & 0xF) == win::BS_GROUPBOX)) {
        grid.SetHit(r.left, r.top, r.right, r.bottom, Hit{Hit::Kind::Window, v.handle});
    }
    if (!c.children.empty()) {
        // Children are laid out among themselves, in the same screen coordinates as their parent,
        // so no offset is added.
        std::map<win::HWND, CellRect> inner = LayOutControls(c.children);
        for (const SceneControl& child : c.children) {
            DrawControl(grid, child, inner, enabled, state);
        }
    }
}

CellRect WindowCells(const SceneWindow& w) {
    return Cells(w.view.screenRect);
}

void DrawWindow(Grid& grid, const SceneWindow& w, bool active, RenderState& state) {
    const WindowView& v = w.view;
    CellRect r = WindowCells(w);
    // WS_CAPTION is made of two bits, one of which is the plain border, so both must be set;
    // testing for any bit would give a caption to a window with only a border.
    bool caption = (v.style & win::WS_CAPTION) == win::WS_CAPTION;
    // Shadow, frame, client.
    grid.Fill(r.left + 1, r.bottom + 1, r.right + 2, r.bottom + 2, Role::Shadow);
    grid.Fill(r.right + 1, r.top + 1, r.right + 2, r.bottom + 2, Role::Shadow);
    // The frame lies one cell outside the window's rectangle, at the left, right and bottom. At
    // the top it shares the caption's row when there is one; otherwise it too goes a row outside.
    // The shadow lies one cell beyond the frame, and Render allows for both when it chooses the
    // view.
    int frameTop = caption ? r.top : r.top - 1;
    grid.Frame(r.left - 1, frameTop, r.right + 1, r.bottom + 1, Role::Window, active ? kBold : 0);
    grid.Fill(r.left, r.top, r.right, r.bottom, Role::Window);
    if (caption) {
        uint8_t f = active ? kReverse | kBold : kReverse | kDim;
        grid.Fill(r.left, r.top, r.right, r.top + 1, Role::Caption, f);
        int left = r.left;
        int right = r.right;
        if ((v.style & win::WS_SYSMENU) != 0) {
            grid.Text(left, r.top, "[-]", Role::Caption, f);
            // The three cells of the mark and a blank. The F10 hint takes as much on the right,
            // and the title is centred in what remains, so it cannot run into either; it is cut
            // when too long.
            left += 4;
            if (active && r.width() >= 24) {
                grid.Text(right - 4, r.top, "F10", Role::Caption, f);
                right -= 4;
            }
        }
        int n = std::min(static_cast<int>(v.text.size()), std::max(0, right - left));
        grid.Text(left + (right - left - n) / 2, r.top, v.text, Role::Caption, f, n);
    }
    // Set before the controls are drawn, so that each control's own target replaces it on that
    // control's cells.
    grid.SetHit(r.left, r.top, r.right, r.bottom, Hit{Hit::Kind::Window, v.handle});
    std::map<win::HWND, CellRect> cells = LayOutControls(w.controls);
    for (const SceneControl& c : w.controls) {
        DrawControl(grid, c, cells, v.enabled, state);
    }
}

// The text of a box as rows. BoxCells measures with it and DrawBox draws with it, so both must
// pass the same width, or the text would not fit the height that was measured.
std::vector<std::string> BoxLines(const BoxOverlay& box, int width) {
    std::vector<std::string> lines;
    for (auto [start, length] : WrapText(box.text, width)) {
        lines.push_back(box.text.substr(start, length));
    }
    if (lines.empty()) {
        lines.emplace_back();
    }
    return lines;
}

// At least 8 cells ("[  OK  ]"); as many blanks after the label as before it.
int ButtonWidth(int id) {
    int label = static_cast<int>(BoxButtonLabel(id).size());
    int width = std::max(8, label + 4);
    // Adds a cell when the blanks could not be shared evenly. "OK" gets 8 cells with three blanks
    // on each side; "Yes" starts at 8, leaves 5 over and so gets 9.
    return width + (width - label) % 2;
}

// Measures a box and places it in screen cells, centred on its owner or, without one, on the
// screen. Nothing is drawn here, since Render needs the rectangle to choose the view first.
CellRect BoxCells(const BoxOverlay& box, int screenColumns, int screenRows) {
    std::string icon = BoxIconGlyph(box.style);
    int iconWidth = icon.empty() ? 0 : static_cast<int>(icon.size()) + 2;
    // An icon takes its three cells and two blanks. At 80 columns the text may be 56 wide; at 60
    // columns with an icon it may be 60 - 8 - 5 = 47. DrawBox repeats this sum, so a change must
    // be made in both places.
    int maxText = std::max(10, std::min(56, screenColumns - 8 - iconWidth));
    int textWidth = 0;
    std::vector<std::string> lines = BoxLines(box, maxText);
    for (const std::string& line : lines) {
        textWidth = std::max(textWidth, static_cast<int>(line.size()));
    }
    int buttons = 0;
    for (int id : box.buttons) {
        buttons += ButtonWidth(id) + 2;
    }
    int width = std::max(
        {static_cast<int>(box.caption.size()) + 6, iconWidth + textWidth + 4, buttons + 2});
    width = std::min(width, std::max(12, screenColumns - 2));
    // Five rows besides the text: the top edge with the caption, a blank, a blank below the text,
    // the buttons and the bottom edge. DrawBox counts on this when it puts the text at top + 2 and
    // the buttons at bottom - 2.
    int height = static_cast<int>(lines.size()) + 5;
    int centreColumn = screenColumns / 2;
    int centreRow = screenRows / 2;
    if (box.owner) {
        CellRect o = Cells(*box.owner);
        centreColumn = (o.left + o.right) / 2;
        centreRow = (o.top + o.bottom) / 2;
    }
    CellRect r;
    // Keeps a column free on the left and one on the right for the shadow, and below it a row for
    // the same reason. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow; a box too large for the screen then starts at the lower limit.
    r.left = std::clamp(centreColumn - width / 2, 1, std::max(1, screenColumns - width - 1));
    r.top = std::clamp(centreRow - height / 2, 0, std::max(0, screenRows - height - 1));
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

void DrawBox(Grid& grid, const BoxOverlay& box, const CellRect& r, int screenColumns) {
    grid.Fill(r.left + 1, r.bottom, r.right + 1, r.bottom + 1, Role::Shadow);
    grid.Fill(r.right, r.top + 1, r.right + 1, r.bottom + 1, Role::Shadow);
    grid.Fill(r.left, r.top, r.right, r.bottom, Role::Overlay);
    grid.Frame(r.left, r.top, r.right, r.bottom, Role::Overlay, kBold);
    uint8_t cf = kReverse | kBold;
    // The caption row lies in the frame's top edge, between its corners.
    grid.Fill(r.left + 1, r.top, r.right - 1, r.top + 1, Role::Caption, cf);
    int n = std::min(static_cast<int>(box.caption.size()), r.width() - 2);
    grid.Text(r.left + (r.width() - n) / 2, r.top, box.caption, Role::Caption, cf, n);
    std::string icon = BoxIconGlyph(box.style);
    int textLeft = r.left + 2;
    if (!icon.empty()) {
        grid.Text(textLeft, r.top + 2, icon, Role::Overlay, kBold);
        textLeft += static_cast<int>(icon.size()) + 2;
    }
    int iconWidth = icon.empty() ? 0 : static_cast<int>(icon.size()) + 2;
    int maxText = std::max(10, std::min(56, screenColumns - 8 - iconWidth));
    std::vector<std::string> lines = BoxLines(box, maxText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        grid.Text(textLeft, r.top + 2 + static_cast<int>(i), lines[i], Role::Overlay, 0,
                  r.right - 1 - textLeft);
    }
    int total = 0;
    for (int id : box.buttons) {
        total += ButtonWidth(id) + 2;
    }
    // Takes off the gap counted after the last button, so the row is centred by what is seen: OK
    // and Cancel take 8 + 2 + 10 = 20 cells.
    total -= 2;
    int column = r.left + std::max(1, (r.width() - total) / 2);
    int row = r.bottom - 2;
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        int id = box.buttons[i];
        int w = ButtonWidth(id);
        bool selected = i == box.selected;
        uint8_t f = selected ? kReverse | kBold : 0;
        grid.Fill(column, row, column + w, row + 1, Role::Button, f);
        grid.Put(column, row, selected ? '<' : '[', Role::Button, f);
        grid.Put(column + w - 1, row, selected ? '>' : ']', Role::Button, f);
        std::string label = BoxButtonLabel(id);
        int at = column + (w - static_cast<int>(label.size())) / 2;
        grid.Text(at, row, label, Role::Button, f);
        // Draws the first letter again, underlined, as the button's shortcut. It relies on the
        // label never being empty, which BoxButtonLabel ensures with "?" for an ID it does not
        // know.
        grid.Put(at, row, label[0], Role::Button, f | kUnderline);
        grid.SetHit(column, row, column + w, row + 1, Hit{Hit::Kind::BoxButton, id});
        column += w + 2;
    }
}

// The longest of title, items and hint, with a frame and a blank on each side. An "&" in an item
// is counted though it is not shown, so such a list can be a cell wider than needed.
CellRect ListCells(const ListOverlay& list) {
    int width = static_cast<int>(list.title.size()) + 4;
    for (const std::string& item : list.items) {
        width = std::max(width, static_cast<int>(item.size()) + 4);
    }
    width = std::max(width, static_cast<int>(list.hint.size()) + 4);
    CellRect r{list.column, list.row, list.column + width,
               list.row + static_cast<int>(list.items.size()) + 2};
    return r;
}

void DrawList(Grid& grid, const ListOverlay& list, const CellRect& r) {
    grid.Fill(r.left + 1, r.bottom, r.right + 1, r.bottom + 1, Role::Shadow);
    grid.Fill(r.right, r.top + 1, r.right + 1, r.bottom + 1, Role::Shadow);
    grid.Fill(r.left, r.top, r.right, r.bottom, Role::Overlay);
    grid.Frame(r.left, r.top, r.right, r.bottom, Role::Overlay, kBold);
    if (!list.title.empty()) {
        grid.Text(r.left + 2, r.top, list.title, Role::Overlay, kBold);
    }
    if (!list.hint.empty()) {
        grid.Text(r.left + 2, r.bottom - 1, list.hint, Role::Overlay, 0);
    }
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        int row = r.top + 1 + static_cast<int>(i);
        // An empty item is a separator. It gets a line and no click target, but still counts as an
        // item, so the indexes of those after it stay in step with the caller's list.
        if (list.items[i].empty()) {
            for (int c = r.left + 1; c < r.right - 1; ++c) {
                grid.Put(c, row, 0, Role::Overlay, 0, Line::Horizontal);
            }
            continue;
        }
        // The grayed list may be shorter than the items; those beyond its end count as not grayed.
        // A grayed item still gets a click target, so whoever handles the click must check that it
        // can be chosen.
        bool grayed = i < list.grayed.size() && list.grayed[i];
        uint8_t f = (i == list.selected ? kReverse : 0) | (grayed ? kDim : 0);
        grid.Fill(r.left + 1, row, r.right - 1, row + 1, Role::Overlay, f);
        DrawLabel(grid, r.left + 2, row, list.items[i], Role::Overlay, f, r.width() - 3);
        grid.SetHit(r.left + 1, row, r.right - 1, row + 1,
                    Hit{Hit::Kind::ListItem, static_cast<int>(i)});
    }
}

// The first coordinate of a view of size `view` that shows [from, to) if it can.
int Follow(int from, int to, int view, int total) {
    // As far as needed, but not past the end of the screen for a frame or shadow.
    int end = std::max(std::min(to, total), from + 1);
    // Starts from the view that ends where the part ends. With view 60 and total 80, a part from
    // 30 to 82 ends at 80 and gives origin 20. If the part starts before that origin, its start
    // wins and its end may be cut. A start of -1, the frame of a window at the screen's edge,
    // gives origin -1 and so shows the frame.
    int origin = std::max(0, end - view);
    if (from < origin) {
        origin = from;
    }
    return origin;
}

// The origin of the view along one axis: a view larger than the screen shows it in its
// middle (the origin before the screen's start), a smaller one follows the part in focus.
int Place(int from, int to, int view, int total) {
    if (view >= total) {
        // With a view of 100 columns and a screen of 80 the origin is -10, which leaves ten
        // columns of desktop on either side.
        return -((view - total) / 2);
    }
    return Follow(from, to, view, total);
}

// A rectangle moved, as little as it can be, into the view of columns by rows from an origin.
CellRect Within(CellRect r, int originColumn, int originRow, int columns, int rows) {
    auto shift = [](int from, int to, int start, int size) {
        if (to > start + size) {
            return start + size - to;
        }
        return from < start ? start - from : 0;
    };
    int dx = shift(r.left, r.right, originColumn, columns);
    int dy = shift(r.top, r.bottom, originRow, rows);
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// "[#####     ]  45%": done of total in a bar of width cells (brackets included).
std::string ProgressBar(uint64_t done, uint64_t total, int width) {
    // total must not be zero, which DrawStatus checks before it calls. The fraction is taken in
    // floating point because done times 100 could overflow for very large counts. Both figures are
    // cut, not rounded: 1 of 2 in 12 cells fills 5 of 10 and gives "50%".
    done = std::min(done, total);
    int inner = std::max(1, width - 2);
    double part = static_cast<double>(done) / static_cast<double>(total);
    int filled = std::clamp(static_cast<int>(part * inner), 0, inner);
    int percent = std::clamp(static_cast<int>(part * 100), 0, 100);
    std::string bar(1, '[');
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(inner - filled), ' ');
    bar += ']';
    std::string number = std::to_string(percent) + "%";
    // The number is padded to five cells, so the whole is width + 5 cells and does not shift as
    // the percentage gains digits.
    return bar + std::string(5 - number.size(), ' ') + number;
}

void DrawStatus(Grid& grid, const Scene& scene, int row) {
    grid.SetOrigin(0, 0);
    grid.Fill(0, row, grid.columns(), row + 1, Role::Status, kReverse);
    std::string busy = scene.busy ? "[ Busy ]" : "";
    int right = grid.columns() - static_cast<int>(busy.size());
    if (scene.progress) {
        // " FILE  [#####     ]  45%  [ Busy ]": the file cut from its start when long.
        const ProgressView& p = scene.progress.value();
        std::string bar;
        if (p.total > 0) {
            int width = std::clamp(grid.columns() / 4, 8, 32);
            bar = ProgressBar(p.done, p.total, width) + " ";
        }
        // What is left for the file name after the margins and the bar. At 80 columns and busy,
        // right is 72 and the bar 20 + 5 + 1 = 26, so 43 cells remain: a longer name becomes "..."
        // and its last 40 characters. With three cells or fewer no name is shown.
        int room = std::max(0, right - 2 - static_cast<int>(bar.size()) - 1);
        std::string file = p.file;
        if (static_cast<int>(file.size()) > room) {
            file = room > 3 ? "..." + file.substr(file.size() - static_cast<std::size_t>(room - 3))
                            : std::string();
        }
        grid.Text(1, row, file, Role::Status, kReverse);
        grid.Text(std::max(0, right - 1 - static_cast<int>(bar.size())), row, bar, Role::Status,
                  kReverse);
    } else {
        std::string text = scene.message;
        // A message in the scene takes the place of the hints; without one they suit what takes
        // the keys: the box, the list or the window.
        if (text.empty()) {
            text = scene.box    ? " Tab/arrows choose  Enter answers  letters are shortcuts"
                   : scene.list ? " Up/Down choose  Enter takes it  Esc leaves"
                                : " Tab next  Enter default  Esc cancel  F10 system menu";
            if (scene.diskettes && !scene.list) {
                text += "  F2 diskettes";
            }
        }
        grid.Text(0, row, text, Role::Status, kReverse);
    }
    if (!busy.empty()) {
        grid.Text(std::max(0, right), row, busy, Role::Status, kReverse | kBold);
    }
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> WrapText(std::string_view text, int width,
                                                          bool wordWrap) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    // At least one, so that each pass of the inner loop moves forward; a width of zero would
    // otherwise never end.
    std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
        std::size_t start = pos;
        if (!wordWrap) {
            lines.emplace_back(start, lineEnd - start);
        } else {
            do {
                std::size_t length = lineEnd - start;
                if (length <= w) {
                    lines.emplace_back(start, length);
                    break;
                }
                // The blank may lie just past the last cell, so a word that fills the width
                // exactly stays whole: "abc def" at width 3 gives (0,3) and (4,3), the blank
                // belonging to neither row. Without a usable blank the word itself is split every
                // w characters, so "abcdefgh" gives rows of 3, 3 and 2.
                std::size_t cut = text.rfind(' ', start + w);
                if (cut == std::string_view::npos || cut <= start) {
                    lines.emplace_back(start, w);
                    start += w;
                } else {
                    lines.emplace_back(start, cut - start);
                    start = cut + 1;
                }
            } while (start < lineEnd);
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
        // A carriage return with a line feed is one break; either alone is also one. A text that
        // ends in a break gets an empty last line, where a caret can stand.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        if (pos == text.size()) {
            lines.emplace_back(pos, 0);
            break;
        }
    }
    return lines;
}

std::string BoxButtonLabel(int id) {
    switch (id) {
        case win::IDOK:
            return "OK";
        case win::IDCANCEL:
            return "Cancel";
        case win::IDABORT:
            return "Abort";
        case win::IDRETRY:
            return "Retry";
        case win::IDIGNORE:
            return "Ignore";
        case win::IDYES:
            return "Yes";
        case win::IDNO:
            return "No";
        default:
            return "?";
    }
}

std::string BoxIconGlyph(win::UINT style) {
    // Only the icon bits are compared, since the style also holds the button set and other flags.
    // No icon gives an empty text, by which the callers know to leave no room for one.
    switch (style & 0xF0) {
        case win::MB_ICONHAND:
            return "(X)";
        case win::MB_ICONQUESTION:
            return "(?)";
        case win::MB_ICONEXCLAMATION:
            return "/!\\";
        case win::MB_ICONASTERISK:
            return "(i)";
        default:
            return "";
    }
}

Grid Render(const Scene& scene, RenderState& state, int columns, int rows) {
    Grid grid(columns, rows);
    // The last row belongs to the status bar, so the scene is fitted to one row less.
    int viewRows = std::max(1, grid.rows() - 1);
    int screenColumns = scene.screenWidth / kCellWidth;
    int screenRows = scene.screenHeight / kCellHeight;

    // The part to keep in view: the box or list on top, else the active window.
    CellRect focus{0, 0, 1, 1};
    std::optional<CellRect> boxRect, listRect;
    if (scene.box) {
        boxRect = BoxCells(*scene.box, screenColumns, screenRows);
        focus = *boxRect;
    }
    // Every window with its frame and shadow: kept whole in view, along each axis where it fits,
    // so that a dialog over the main window does not push the rest of it out.
    std::optional<CellRect> all;
    for (const SceneWindow& w : scene.windows) {
        CellRect r = WindowCells(w);
        // The cells DrawWindow uses outside the rectangle: one for the frame on the left, and one
        // each for frame and shadow on the right and below.
        r.left -= 1;
        r.right += 2;
        r.bottom += 2;
        if (!scene.box && w.view.handle == scene.active) {
            focus = r;
        }
        all = all ? CellRect{std::min(all->left, r.left), std::min(all->top, r.top),
                             std::max(all->right, r.right), std::max(all->bottom, r.bottom)}
                  : r;
    }
    if (all) {
        const CellRect kept{std::min(all->left, focus.left), std::min(all->top, focus.top),
                            std::max(all->right, focus.right), std::max(all->bottom, focus.bottom)};
        // Each axis is decided alone. On a terminal 60 columns wide, a window from 0 to 50 with a
        // dialog inside it needs columns -1 to 52, which fit, so the view is chosen for both. If
        // they did not fit, it would follow the dialog only.
        if (kept.width() <= grid.columns()) {
            focus.left = kept.left;
            focus.right = kept.right;
        }
        if (kept.height() <= viewRows) {
            focus.top = kept.top;
            focus.bottom = kept.bottom;
        }
    }
    int originColumn = Place(focus.left, focus.right, grid.columns(), screenColumns);
    int originRow = Place(focus.top, focus.bottom, viewRows, screenRows);
    if (scene.list) {
        // Laid over the view where it is: the windows under it do not move.
        listRect = Within(ListCells(*scene.list), originColumn, originRow, grid.columns() - 1,
                          viewRows - 1);  // room for its shadow
    }
    grid.SetOrigin(originColumn, originRow);
    grid.Fill(originColumn, originRow, originColumn + grid.columns(), originRow + viewRows,
              Role::Desktop);

    // In the scene's order, so a later window covers an earlier one. While a box is shown no
    // window is drawn as active.
    for (const SceneWindow& w : scene.windows) {
        DrawWindow(grid, w, w.view.handle == scene.active && !scene.box, state);
    }
    // DrawEdit leaves the cursor in screen cells; it is turned into grid cells here. It is hidden
    // when it falls outside the view or on the status row, and while a box or list takes the keys.
    if (grid.cursorShown) {
        grid.cursorColumn -= originColumn;
        grid.cursorRow -= originRow;
        grid.cursorShown = grid.Inside(grid.cursorColumn, grid.cursorRow) &&
                           grid.cursorRow < viewRows && !scene.box && !scene.list;
    }
    if (boxRect) {
        DrawBox(grid, *scene.box, *boxRect, screenColumns);
    }
    if (listRect) {
        DrawList(grid, *scene.list, *listRect);
    }
    // Nothing of the screen under the status bar.
    grid.SetOrigin(0, 0);
    if (grid.rows() > 1) {
        // Windows may reach below the view into this row. Clearing their targets keeps a click on
        // the status bar from going to a window hidden under it.
        grid.SetHit(0, viewRows, grid.columns(), viewRows + 1, Hit{});
        DrawStatus(grid, scene, viewRows);
    }
    return grid;
}

bool FitsDesktop(int columns, int rows) {
    return columns >= kMinColumns && rows >= kMinRows;
}

Grid RenderTooSmall(int columns, int rows) {
    Grid grid(columns, rows);
    std::string text = "This terminal is " + std::to_string(columns) + " by " +
                       std::to_string(rows) + "; the program needs " + std::to_string(kMinColumns) +
                       " by " + std::to_string(kMinRows) + ": enlarge it, or run with --batch.";
    int row = 0;
    // The message is wrapped to the width there is, and row counts the lines used, so the bar
    // below is drawn only when a row is left for it.
    for (auto [start, length] : WrapText(text, grid.columns())) {
        grid.Text(0, row++, std::string_view(text).substr(start, length), Role::Status, kBold);
    }
    // The status bar stays: how to leave.
    if (grid.rows() > row) {
        grid.Fill(0, grid.rows() - 1, grid.columns(), grid.rows(), Role::Status, kReverse);
        grid.Text(0, grid.rows() - 1, " Ctrl+C ends the program", Role::Status, kReverse);
    }
    return grid;
}

}  // namespace terminal
