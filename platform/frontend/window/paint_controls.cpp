// The controls of a window: static texts and frames, buttons of every kind, edits, lists and
// combo boxes.
#include <algorithm>

#include "platform/frontend/terminal/render.h"
#include "platform/frontend/window/paint.h"
#include "platform/frontend/window/paint_parts.h"
#include "platform/frontend/window/palette.h"

namespace window {

namespace {

using win::tree::WindowView;

// Also the width of a combo box's drop-down button, without its border.
constexpr int kScrollBarWidth = 16;
constexpr int kCheckSize = 12;
constexpr int kEditMargin = 2;

// Holds references, so it must not outlive the call of DrawControls that makes it.
struct Drawing {
    Image& image;
    const Font& font;
    const PaintOptions& options;
};

void DrawStatic(const Drawing& d, const WindowView& v, const Rect& r, bool enabled) {
    // The low four bits hold the kind as a number, not as flags, which is why it is compared
    // whole.
    uint32_t kind = v.style & 0xF;
    if (kind == win::SS_BLACKFRAME) {
        d.image.Outline(r, palette::kBlack);
        return;
    }
    if (kind == win::SS_GRAYRECT) {
        d.image.Fill(r, palette::kButtonShadow);
        return;
    }
    // Kinds that are neither a frame, a rectangle nor text leave the picture as it is.
    if (kind != win::SS_LEFT && kind != win::SS_CENTER && kind != win::SS_RIGHT &&
        kind != win::SS_LEFTNOWORDWRAP) {
        return;
    }
    bool prefixes = (v.style & win::SS_NOPREFIX) == 0;
    terminal::ShownText shown = terminal::WithoutPrefix(v.text, prefixes);
    Colour c = enabled ? palette::kWindowText : palette::kGrayText;
    // A static without word wrap is still broken at the line ends in its text.
    auto lines = WrapPixels(d.font, shown.text, r.width(), kind != win::SS_LEFTNOWORDWRAP);
    int y = r.top;
    for (auto [start, length] : lines) {
        // A line that starts above the bottom is drawn even if it does not fit whole; the clip set
        // by DrawOne cuts it off.
        if (y >= r.bottom) {
            break;
        }
        std::string_view line = std::string_view(shown.text).substr(start, length);
        int width = d.font.Width(line);
        int x = r.left;
        if (kind == win::SS_CENTER) {
            x += (r.width() - width) / 2;
        } else if (kind == win::SS_RIGHT) {
            x += r.width() - width;
        }
        d.font.Draw(d.image, x, y, line, c);
        // The shortcut is a position in the whole shown text, so the line that contains it has to
        // be found and the position made relative to that line. With lines (0, 3) and (4, 3), a
        // shortcut at 5 is character 1 of the second.
        if (shown.shortcut && *shown.shortcut >= start && *shown.shortcut < start + length) {
            std::size_t at = *shown.shortcut - start;
            int ux = x + d.font.Width(line.substr(0, at));
            int w = d.font.GlyphOf(line[at]).advance;
            // One pixel shorter than the character's advance, to keep clear of the next letter,
            // but at least one pixel long.
            d.image.HLine(ux, ux + std::max(1, w - 1), y + d.font.ascent() + 1, c);
        }
        y += d.font.height();
    }
}

// box is taken to be square: the cross and the circle are both measured from its width.
void DrawCheck(const Drawing& d, const Rect& box, bool radio, bool checked, bool enabled) {
    Colour ink = enabled ? palette::kBlack : palette::kGrayText;
    if (!radio) {
        d.image.Fill(box, palette::kWhite);
        d.image.Outline(box, ink);
        if (checked) {
            // Both diagonals stay inside the outline: in a box of 12, i runs from 1 to 10.
            for (int i = 1; i < box.width() - 1; ++i) {
                d.image.Set(box.left + i, box.top + i, ink);
                d.image.Set(box.right - 1 - i, box.top + i, ink);
            }
        }
        return;
    }
    // A circle of the box's size, a dot in it when checked.
    int size = box.width();
    // Distances are doubled so that the centre of an even size can lie between two pixels: for 12,
    // the columns 5 and 6 are at -1 and 1, and the circle comes out symmetrical.
    int c2 = size - 1;
    // As the distances are doubled, their squares are compared with squared diameters. For size 12
    // these are 144, 100 and 36: pixel (0, 5) has 121 + 1 = 122 and is on the ring, (4, 4) has 18
    // and is in the dot, and the corner (0, 0) has 242 and is outside.
    int outer = size * size, inner = (size - 2) * (size - 2), dot = (size - 6) * (size - 6);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int dx = 2 * x - c2, dy = 2 * y - c2;
            int dist = dx * dx + dy * dy;
            if (dist > outer) {
                // Pixels outside the circle are not touched, so the background shows at the
                // corners.
                continue;
            }
            Colour col = dist > inner ? ink : (checked && dist <= dot ? ink : palette::kWhite);
            d.image.Set(box.left + x, box.top + y, col);
        }
    }
}

// Group boxes, check boxes and radio buttons are handled first; whatever other kind remains is
// drawn as a push button.
void DrawButton(const Drawing& d, const WindowView& v, const Rect& r, bool enabled) {
    uint32_t kind = v.style & 0xF;
    Colour text = enabled ? palette::kWindowText : palette::kGrayText;
    if (kind == win::BS_GROUPBOX) {
        // The top edge runs at half the height of the label, so that the label sits on the line.
        int mid = r.top + d.font.height() / 2;
        d.image.Outline(Rect{r.left, mid, r.right, r.bottom}, palette::kBlack);
        if (!v.text.empty()) {
            int x = r.left + d.font.averageWidth();
            int w = LabelWidth(v.text, d.font);
            // Wipes the piece of outline behind the label, a pixel wider on both sides. It has to
            // come after the outline and before the label.
            d.image.Fill(Rect{x - 1, r.top, x + w + 1, r.top + d.font.height()}, palette::kWindow);
            DrawLabel(d.image, x, r.top, v.text, d.font, text);
        }
        return;
    }
    if (kind == win::BS_CHECKBOX || kind == win::BS_AUTOCHECKBOX || kind == win::BS_RADIOBUTTON ||
        kind == win::BS_AUTORADIOBUTTON) {
        bool radio = kind == win::BS_RADIOBUTTON || kind == win::BS_AUTORADIOBUTTON;
        // Centred on the control's height: in a control 20 high the box starts 4 below the top.
        int top = r.top + (r.height() - kCheckSize) / 2;
        DrawCheck(d, Rect{r.left, top, r.left + kCheckSize, top + kCheckSize}, radio,
                  v.checked == win::BST_CHECKED, enabled);
        int x = r.left + kCheckSize + 4;
        int y = r.top + (r.height() - d.font.height()) / 2;
        Rect label = DrawLabel(d.image, x, y, v.text, d.font, text);
        // The focus goes round the label as DrawLabel reports it, not round the whole control, so
        // a button without a label shows none.
        if (v.focused && !label.empty()) {
            DrawFocusRect(d.image, Rect{label.left - 1, label.top, label.right + 1, label.bottom});
        }
        return;
    }
    // A pressed handle of 0 means that no button is held down, so it must not match a control
    // whose handle is 0.
    DrawPushButton(d.image, r, v.text, d.font, v.defaultPushButton,
                   d.options.pressed != 0 && d.options.pressed == v.handle, v.focused, enabled);
}

// The single-line edit's first pixel shown, so that the caret stays in view.
int EditScroll(const Font& font, std::string_view text, std::size_t caret, int width) {
    // A caret at 130 in a field 100 wide scrolls by 130 - 99 = 31 and so stands in the last
    // visible column. While the caret fits, the text is not scrolled.
    int caretX = font.Width(text.substr(0, caret));
    return std::max(0, caretX - std::max(0, width - 1));
}

// text is a piece of the control's text that begins at lineStart. The selection counts from the
// start of the whole text, so each character's position is worked out before it is compared.
void DrawEditText(const Drawing& d, std::string_view text, std::size_t lineStart, int x, int y,
                  const terminal::SceneControl& c, bool enabled) {
    // The selection, when the edit has the focus, is drawn in the highlight colours.
    const WindowView& v = c.view;
    // Ends beyond the text are cut to its length, and a start that is not before the end selects
    // nothing.
    std::size_t selA = std::min(c.selectionStart, v.text.size());
    std::size_t selB = std::min(c.selectionEnd, v.text.size());
    Colour ink = enabled ? palette::kWindowText : palette::kGrayText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t at = lineStart + i;
        const Font::Glyph& g = d.font.GlyphOf(text[i]);
        bool selected = v.focused && at >= selA && at < selB;
        if (selected) {
            d.image.Fill(Rect{x, y, x + g.advance, y + d.font.height()}, palette::kHighlight);
        }
        // Characters are drawn singly so that the colour can change at either end of the
        // selection. Draw returns where the next one goes.
        x = d.font.Draw(d.image, x, y, text.substr(i, 1), selected ? palette::kHighlightText : ink);
    }
}

void DrawEdit(const Drawing& d, const terminal::SceneControl& c, const Rect& r, bool enabled) {
    const WindowView& v = c.view;
    Rect inside = r;
    d.image.Fill(r, palette::kWindow);
    if ((v.style & win::WS_BORDER) != 0) {
        d.image.Outline(r, palette::kBlack);
        inside = r.Inset(1, 1);
    }
    bool multi = (v.style & win::ES_MULTILINE) != 0;
    // Without room for both, the text keeps the whole width and no scroll bar is drawn.
    bool bar = multi && (v.style & win::WS_VSCROLL) != 0 && inside.width() > kScrollBarWidth;
    Rect text = inside;
    if (bar) {
        text.right -= kScrollBarWidth - 1;
    }
    text = text.Inset(kEditMargin, 0);
    // A caret beyond the text counts as being at its end.
    std::size_t caret = std::min(c.caret, v.text.size());
    bool showCaret = v.focused && (v.style & win::ES_READONLY) == 0;
    Rect saved = d.image.clip();
    // Intersected with the clip in force, so that an edit reaching past its parent does not draw
    // outside it. It is put back before the scroll bar, which lies outside the text area.
    d.image.SetClip(Intersect(saved, text));
    if (!multi) {
        int scroll = EditScroll(d.font, v.text, caret, text.width());
        int y = text.top + (text.height() - d.font.height()) / 2;
        // Scrolled text starts left of the field, and the clip hides the part before it.
        DrawEditText(d, v.text, 0, text.left - scroll, y, c, enabled);
        if (showCaret) {
            int x = text.left - scroll + d.font.Width(std::string_view(v.text).substr(0, caret));
            d.image.VLine(x, y, y + d.font.height(), palette::kBlack);
        }
        d.image.SetClip(saved);
        return;
    }
    // The edit's own lines, broken to the width unless it scrolls sideways; the first shown is
    // where its first visible line begins.
    bool wrap = (v.style & win::ES_AUTOHSCROLL) == 0;
    auto logical = terminal::WrapText(v.text, 1 << 30, false);
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    int first = 0;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        if (static_cast<int>(i) == v.firstVisibleLine) {
            first = static_cast<int>(lines.size());
        }
        auto [start, length] = logical[i];
        if (!wrap) {
            lines.emplace_back(start, length);
            continue;
        }
        for (auto [s, n] :
             WrapPixels(d.font, std::string_view(v.text).substr(start, length), text.width())) {
            // WrapPixels counts from the start of the piece it is given. Adding start makes the
            // position one in the whole text, as DrawEditText needs for the selection.
            lines.emplace_back(start + s, n);
        }
    }
    // Counts lines that fit whole, but at least one, so that a very low edit still shows
    // something.
    int fit = std::max(1, text.height() / d.font.height());
    for (int i = 0; i < fit; ++i) {
        std::size_t line = static_cast<std::size_t>(first + i);
        if (line >= lines.size()) {
            break;
        }
        auto [start, length] = lines[line];
        int y = text.top + i * d.font.height();
        DrawEditText(d, std::string_view(v.text).substr(start, length), start, text.left, y, c,
                     enabled);
        bool last = line + 1 == lines.size();
        if (showCaret && caret >= start &&
            (caret < start + length || (caret == start + length && (last || length == 0)))) {
            int x = text.left + d.font.Width(std::string_view(v.text).substr(start, caret - start));
            d.image.VLine(x, y, y + d.font.height(), palette::kBlack);
        }
    }
    d.image.SetClip(saved);
    if (bar) {
        // The larger of the control's own count and the lines broken here, as breaking to this
        // width can give more lines.
        int total = std::max(v.lineCount, static_cast<int>(lines.size()));
        bool more = total > fit || first > 0;
        // Reaches over the edit's outline at the top, right and bottom, so that the two borders do
        // not stand side by side.
        Rect b{inside.right - kScrollBarWidth, r.top, r.right, r.bottom};
        // The range is the number of lines that do not fit: 10 lines with room for 4 give 6.
        DrawVerticalScrollBar(d.image, b, first, std::max(0, total - fit), more && enabled);
    }
}

// The items of a list or combo box: the lines of its text.
std::vector<std::string_view> Items(std::string_view text) {
    // The items are views into text and are valid only as long as its characters are.
    std::vector<std::string_view> items;
    for (auto [start, length] : terminal::WrapText(text, 1 << 30, false)) {
        items.push_back(text.substr(start, length));
    }
    // An empty last line is not an item. Just one is dropped, and empty lines further up stay as
    // items.
    if (!items.empty() && items.back().empty()) {
        items.pop_back();
    }
    return items;
}

void DrawList(const Drawing& d, const WindowView& v, const Rect& r, bool enabled) {
    d.image.Fill(r, palette::kWindow);
    d.image.Outline(r, palette::kBlack);
    std::vector<std::string_view> items = Items(v.text);
    Rect inside = r.Inset(1, 1);
    // Inside a border, a list 50 high has 48 pixels, which is 3 rows of a 16-pixel font.
    int fit = std::max(1, inside.height() / d.font.height());
    bool bar = (v.style & win::WS_VSCROLL) != 0 && inside.width() > kScrollBarWidth;
    Rect text = inside;
    if (bar) {
        // The text area runs one column into the scroll bar, so the highlight leaves no gap beside
        // it. The bar is drawn afterwards, over that column.
        text.right -= kScrollBarWidth - 1;
    }
    Rect saved = d.image.clip();
    d.image.SetClip(Intersect(saved, text));
    Colour ink = enabled ? palette::kWindowText : palette::kGrayText;
    for (int i = 0; i < fit && static_cast<std::size_t>(i) < items.size(); ++i) {
        int y = text.top + i * d.font.height();
        bool selected = i == 0;  // the first item is the one chosen
        // Without the focus the row is filled with the window colour, so the chosen item then
        // looks like the others.
        if (selected) {
            d.image.Fill(Rect{text.left, y, text.right, y + d.font.height()},
                         v.focused ? palette::kHighlight : palette::kWindow);
        }
        d.font.Draw(d.image, text.left + 2, y, items[static_cast<std::size_t>(i)],
                    selected && v.focused ? palette::kHighlightText : ink);
        if (selected && v.focused) {
            DrawFocusRect(d.image, Rect{text.left, y, text.right, y + d.font.height()});
        }
    }
    d.image.SetClip(saved);
    if (bar) {
        // The rows are drawn from the first item on, so the bar stands at 0 and its range is the
        // number of items below. When all of them fit, it is drawn disabled.
        int range = std::max(0, static_cast<int>(items.size()) - fit);
        DrawVerticalScrollBar(d.image,
                              Rect{inside.right - kScrollBarWidth, r.top, r.right, r.bottom}, 0,
                              range, range > 0 && enabled);
    }
}

void DrawCombo(const Drawing& d, const WindowView& v, const Rect& r, bool enabled) {
    // The field and its drop-down button, one line high at the top of the rectangle.
    int height = std::min(r.height(), d.font.height() + 6);
    Rect field{r.left, r.top, r.right, r.top + height};
    // One pixel wider than a scroll bar, for its left border; the other three edges lie on the
    // field's outline. In a field narrower than that, the button takes the whole field.
    Rect button{std::max(field.left, field.right - kScrollBarWidth - 1), field.top, field.right,
                field.bottom};
    d.image.Fill(field, palette::kWindow);
    d.image.Outline(field, palette::kBlack);
    d.image.Outline(button, palette::kBlack);
    d.image.Fill(button.Inset(1, 1), palette::kButtonFace);
    d.image.HLine(button.left + 1, button.right - 1, button.top + 1, palette::kButtonHighlight);
    d.image.VLine(button.left + 1, button.top + 1, button.bottom - 1, palette::kButtonHighlight);
    DrawDownArrow(d.image, button, enabled ? palette::kBlack : palette::kGrayText);
    std::vector<std::string_view> items = Items(v.text);
    // Ends where the button begins, so neither the highlight nor a long item runs into it.
    Rect text{field.left + 1, field.top + 1, button.left, field.bottom - 1};
    if (v.focused) {
        d.image.Fill(text, palette::kHighlight);
    }
    // Without items there is no first one to show, and the field stays blank, though still
    // highlighted when it has the focus.
    if (!items.empty()) {
        Rect saved = d.image.clip();
        d.image.SetClip(Intersect(saved, text));
        d.font.Draw(d.image, text.left + 2, text.top + (text.height() - d.font.height()) / 2,
                    items.front(),
                    v.focused ? palette::kHighlightText
                              : (enabled ? palette::kWindowText : palette::kGrayText));
        d.image.SetClip(saved);
    }
}

// Draws a control and then what is inside it. A disabled parent makes its children look disabled
// too, however deep they lie, as the combined state is passed down.
void DrawOne(const Drawing& d, const PlacedControl& p, bool parentEnabled) {
    const terminal::SceneControl& c = *p.control;
    const WindowView& v = c.view;
    bool enabled = parentEnabled && v.enabled;
    Rect saved = d.image.clip();
    // The clip shrinks with each level, so a child is cut at the edges of its parent. It is put
    // back at the end, or the next sibling would be cut to this control's rectangle.
    d.image.SetClip(Intersect(saved, p.rect));
    if (v.className == "static") {
        DrawStatic(d, v, p.rect, enabled);
    } else if (v.className == "button") {
        DrawButton(d, v, p.rect, enabled);
    } else if (v.className == "edit") {
        DrawEdit(d, c, p.rect, enabled);
    } else if (v.className == "listbox") {
        DrawList(d, v, p.rect, enabled);
    } else if (v.className == "combobox") {
        DrawCombo(d, v, p.rect, enabled);
    } else if (!v.text.empty()) {
        // A control of another class has just its text drawn, at its top-left corner.
        d.font.Draw(d.image, p.rect.left, p.rect.top, v.text,
                    enabled ? palette::kWindowText : palette::kGrayText);
    }
    // Children come after their parent so that its background does not cover them. The recursion
    // ends with the layout, which places controls to a limited depth.
    DrawControls(d.image, p.children, enabled, d.font, d.options);
    d.image.SetClip(saved);
}

}  // namespace

// Draws in the order of the layout, so where controls overlap the later one is on top. The clip is
// left as it was found, since DrawOne restores it.
void DrawControls(Image& image, const std::vector<PlacedControl>& controls, bool parentEnabled,
                  const Font& font, const PaintOptions& options) {
    Drawing d{image, font, options};
    for (const PlacedControl& p : controls) {
        DrawOne(d, p, parentEnabled);
    }
}

}  // namespace window
