/*
 * Works out, in pixels of the renderer's font, the rectangles of windows, message boxes and lists,
 * without drawing. LayOutWindow, LayOutBox and LayOutList first find the size of their client
 * area, then have LayOutFramed put the frame and caption around it, and last place their contents
 * from the corner of the client rectangle it returns. Controls go through Place, which works in
 * the platform's screen pixels relative to the parent, and through Shift, which brings them into
 * the picture's coordinates. Metrics does the scaling, and WrapPixels breaks text to a width for
 * the layouts here and for the painting code.
 */
#include "platform/frontend/window/layout.h"

#include <algorithm>

#include "platform/frontend/terminal/render.h"

namespace window {

namespace {

// Platform pixels of a base unit (see gdi.h).
constexpr int kPlatformBaseX = 8;
constexpr int kPlatformBaseY = 16;
// Nested controls laid out.
constexpr int kMaxDepth = 16;

// Rounds down, where C++ division rounds towards zero: -7 / 8 gives 0 with remainder -7, which is
// lowered to -1. Positions left of or above the origin thus step as evenly as those after it. The
// operands are long long so that the callers' products do not overflow an int.
int FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return static_cast<int>(q);
}

// In the platform's pixels, not the renderer's captionHeight. LayOutWindow and PicturePoint both
// take it off, and must agree for points and controls to fall in the same place.
int CaptionTop(const win::tree::WindowView& v) {
    return HasCaption(v.style) ? kPlatformBaseY : 0;
}

// Children are placed relative to their parent; this moves a whole subtree by (dx, dy).
void Shift(std::vector<PlacedControl>& controls, int dx, int dy) {
    for (PlacedControl& p : controls) {
        p.rect = p.rect.Offset(dx, dy);
        // Children are already in the same coordinates as their parent here, so they get the same
        // shift, not a growing one.
        Shift(p.children, dx, dy);
    }
}

// originX and originY are the parent's corner on the screen, in the platform's pixels. A hidden
// control is left out together with everything inside it.
void Place(const terminal::SceneControl& c, int originX, int originY, int depth, const Metrics& m,
           std::vector<PlacedControl>& out) {
    const win::tree::WindowView& v = c.view;
    if (!v.visible) {
        return;
    }
    // The rectangle's corners each go where their own dialog units do, so that controls
    // side by side in the template stay side by side.
    PlacedControl p;
    p.control = &c;
    // With baseX 7, edges at 12 and 24 go to 10 and 21. Scaling the width of 12 by itself would
    // give 10 and end the control at 20, a pixel short of a neighbour that starts at 24.
    p.rect = Rect{m.X(v.screenRect.left - originX), m.Y(v.screenRect.top - originY),
                  m.X(v.screenRect.right - originX), m.Y(v.screenRect.bottom - originY)};
    // A rectangle given the wrong way round becomes an empty one, so later code sees no negative
    // width or height.
    p.rect.right = std::max(p.rect.right, p.rect.left);
    p.rect.bottom = std::max(p.rect.bottom, p.rect.top);
    // LayOutWindow starts at depth 1, so controls at depth 16 are still placed, but their children
    // are not.
    if (depth < kMaxDepth) {
        for (const terminal::SceneControl& child : c.children) {
            // The origin passed down is the parent's unscaled corner. The children come back
            // relative to the parent, and the Shift below adds its scaled corner.
            Place(child, v.screenRect.left, v.screenRect.top, depth + 1, m, p.children);
        }
        Shift(p.children, p.rect.left, p.rect.top);
    }
    out.push_back(std::move(p));
}

}  // namespace

// A client of 200 by 100 with a frame of 5 and a caption of 22 gives an outer size of 210 by 132,
// the caption from (5, 5) to (205, 27) and the client from (5, 27) to (205, 127).
WindowLayout LayOutFramed(int clientWidth, int clientHeight, uint32_t style, const Metrics& m) {
    // Negative sizes become 0. The upper bound also limits the picture, which the painter makes as
    // large as outer.
    clientWidth = std::clamp(clientWidth, 0, kMaxClientSide);
    clientHeight = std::clamp(clientHeight, 0, kMaxClientSide);
    WindowLayout w;
    w.frame = FrameWidth(style);
    int caption = HasCaption(style) ? m.captionHeight : 0;
    w.outer = Rect{0, 0, clientWidth + 2 * w.frame, clientHeight + 2 * w.frame + caption};
    if (caption > 0) {
        w.caption = Rect{w.frame, w.frame, w.outer.right - w.frame, w.frame + caption};
    }
    w.client =
        Rect{w.frame, w.frame + caption, w.frame + clientWidth, w.frame + caption + clientHeight};
    return w;
}

// A font 7 wide on average and 13 high gives a base unit of 7 by 13 and a caption bar of 19.
Metrics Metrics::Of(const Font& font) {
    Metrics m;
    m.baseX = font.averageWidth();
    m.baseY = font.height();
    m.captionHeight = font.height() + 6;
    return m;
}

int Metrics::X(int p) const {
    return FloorDiv(static_cast<long long>(p) * baseX, kPlatformBaseX);
}

int Metrics::Y(int p) const {
    return FloorDiv(static_cast<long long>(p) * baseY, kPlatformBaseY);
}

// With baseX 7, 38 units are 266 / 4, rounded down to 66 pixels.
int Metrics::UnitsX(int units) const {
    return FloorDiv(static_cast<long long>(units) * baseX, 4);
}

int Metrics::UnitsY(int units) const {
    return FloorDiv(static_cast<long long>(units) * baseY, 8);
}

bool HasCaption(uint32_t style) {
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set, as a plain
    // border would pass a test for non-zero.
    return (style & win::WS_CAPTION) == win::WS_CAPTION;
}

int FrameWidth(uint32_t style) {
    // Tested before the thin border, because a captioned window with DS_MODALFRAME meets both
    // conditions and must get the thick frame.
    if ((style & win::DS_MODALFRAME) != 0 || (style & win::WS_CAPTION) == win::WS_DLGFRAME) {
        return 5;  // black, three of the border's colour, black
    }
    if ((style & win::WS_BORDER) != 0 || HasCaption(style)) {
        return 1;
    }
    return 0;
}

WindowLayout LayOutWindow(const terminal::SceneWindow& window, const Metrics& m) {
    const win::tree::WindowView& v = window.view;
    int width = std::max(0, m.X(v.screenRect.right) - m.X(v.screenRect.left));
    int clientTop = v.screenRect.top + CaptionTop(v);
    // Measured from below the platform's caption, since LayOutFramed adds the renderer's own. A
    // window shorter than its caption gets height 0.
    int height = std::max(0, m.Y(v.screenRect.bottom) - m.Y(clientTop));
    WindowLayout w = LayOutFramed(width, height, v.style, m);
    for (const terminal::SceneControl& c : window.controls) {
        // The origin is the client's corner, so the controls come out relative to (0, 0) of the
        // client until the Shift below moves them past the frame and caption.
        Place(c, v.screenRect.left, clientTop, 1, m, w.controls);
    }
    Shift(w.controls, w.client.left, w.client.top);
    return w;
}

win::POINT PicturePoint(const win::tree::WindowView& window, const WindowLayout& layout,
                        const Metrics& m, win::POINT screen) {
    int x = layout.client.left + m.X(screen.x - window.screenRect.left);
    int y = layout.client.top + m.Y(screen.y - window.screenRect.top - CaptionTop(window));
    // The coordinates are stored in 16 bits. Without the clamp a value such as 40000 would wrap
    // round to a negative one.
    return win::POINT{static_cast<int16_t>(std::clamp(x, -32768, 32767)),
                      static_cast<int16_t>(std::clamp(y, -32768, 32767))};
}

std::vector<std::pair<std::size_t, std::size_t>> WrapPixels(const Font& font, std::string_view text,
                                                            int width, bool wordWrap) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    width = std::max(width, 1);
    // The text's own lines first, each then broken to the width.
    for (auto [start, length] : terminal::WrapText(text, 1 << 30, false)) {
        std::size_t end = start + length;
        // An empty line has to be added here, as the loop below would not run for it and blank
        // lines would vanish from the text.
        if (!wordWrap || length == 0) {
            lines.emplace_back(start, length);
            continue;
        }
        while (start < end) {
            int used = 0;
            std::size_t cut = start;
            std::size_t lastBlank = std::string_view::npos;
            while (cut < end) {
                int w = font.GlyphOf(text[cut]).advance;
                // The first character is taken even if it is wider than the line. Otherwise cut
                // would stay at start and the loop would not end.
                if (used + w > width && cut > start) {
                    break;
                }
                if (text[cut] == ' ') {
                    lastBlank = cut;
                }
                used += w;
                ++cut;
            }
            // With glyphs of 8 pixels and a width of 40, "one two" stops at cut 5 with the last
            // blank at 3: the line is (0, 3) and the next starts at 4, the blank belonging to
            // neither. A blank at the very start is no place to break, since it would give an
            // empty line.
            if (cut < end && lastBlank != std::string_view::npos && lastBlank > start) {
                lines.emplace_back(start, lastBlank - start);
                start = lastBlank + 1;
            } else {
                lines.emplace_back(start, cut - start);
                start = cut;
            }
        }
    }
    return lines;
}

int BoxButtonWidth(const std::vector<int>& buttons, const Font& font, const Metrics& m) {
    int widest = 0;
    for (int id : buttons) {
        widest = std::max(widest, font.Width(terminal::BoxButtonLabel(id)));
    }
    return std::max(m.UnitsX(38), widest + 2 * m.baseX);
}

BoxLayout LayOutBox(const terminal::BoxOverlay& box, const Font& font, const Metrics& m,
                    int screenWidth) {
    constexpr int kIconSize = 32;
    BoxLayout b;
    int margin = m.UnitsX(6);
    int gapY = m.UnitsY(6);
    bool icon = !terminal::BoxIconGlyph(box.style).empty();
    int textLeft = margin + (icon ? kIconSize + margin : 0);
    // For a screen 640 wide and a base of 8 by 16, five eighths are 400; an icon puts textLeft at
    // 12 + 32 + 12 = 56, which leaves 344. On a very narrow screen the text still gets ten average
    // characters.
    int maxText = std::max(m.baseX * 10, m.X(screenWidth) * 5 / 8 - textLeft);
    b.lines = WrapPixels(font, box.text, maxText);
    int textWidth = 0;
    for (auto [start, length] : b.lines) {
        textWidth =
            std::max(textWidth, font.Width(std::string_view(box.text).substr(start, length)));
    }
    int textHeight = static_cast<int>(b.lines.size()) * font.height();
    int top = margin;
    int textTop = top;
    // Text lower than the icon is centred beside it: one line of 16 pixels starts 8 below the
    // icon's top.
    if (icon && textHeight < kIconSize) {
        textTop = top + (kIconSize - textHeight) / 2;
    }
    int contentBottom = std::max(textTop + textHeight, icon ? top + kIconSize : top);
    int buttonWidth = BoxButtonWidth(box.buttons, font, m);
    int buttonHeight = m.UnitsY(14);
    int buttonGap = m.UnitsX(4);
    int n = static_cast<int>(box.buttons.size());
    int buttonsWidth = n * buttonWidth + std::max(0, n - 1) * buttonGap;
    int captionWidth = font.Width(box.caption) + 2 * m.captionHeight + 2 * margin;
    // The widest of the text row, the button row and the caption decides, so a long title also
    // widens the box.
    int clientWidth =
        std::max({textLeft + textWidth + margin, buttonsWidth + 2 * margin, captionWidth});
    int buttonsTop = contentBottom + gapY;
    int clientHeight = buttonsTop + buttonHeight + margin;
    // The frame and caption bits must match those PaintBox hands to DrawFrame, or the drawn frame
    // would not fit these rectangles.
    b.frame =
        LayOutFramed(clientWidth, clientHeight,
                     win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME, m);
    int ox = b.frame.client.left, oy = b.frame.client.top;
    if (icon) {
        b.icon = Rect{ox + margin, oy + top, ox + margin + kIconSize, oy + top + kIconSize};
    }
    b.text =
        Rect{ox + textLeft, oy + textTop, ox + textLeft + textWidth, oy + textTop + textHeight};
    int x = ox + (clientWidth - buttonsWidth) / 2;
    for (int i = 0; i < n; ++i) {
        b.buttons.push_back(
            Rect{x, oy + buttonsTop, x + buttonWidth, oy + buttonsTop + buttonHeight});
        x += buttonWidth + buttonGap;
    }
    return b;
}

ListLayout LayOutList(const terminal::ListOverlay& list, const Font& font, const Metrics& m) {
    ListLayout l;
    int margin = m.UnitsX(4);
    int lineHeight = font.height() + 2;
    int width = font.Width(list.title) + 2 * m.captionHeight;
    for (const std::string& item : list.items) {
        width = std::max(width, font.Width(terminal::WithoutPrefix(item).text) + 2 * margin);
    }
    width = std::max(width, font.Width(list.hint) + 2 * margin);
    int height = margin + static_cast<int>(list.items.size()) * lineHeight + margin;
    if (!list.hint.empty()) {
        height += lineHeight + margin;
    }
    // width is that of an item's rectangle; the margins on either side of it are added here and
    // taken off again below.
    l.frame = LayOutFramed(width + 2 * margin, height,
                           win::WS_POPUP | win::WS_CAPTION | win::DS_MODALFRAME, m);
    int ox = l.frame.client.left, oy = l.frame.client.top;
    int y = oy + margin;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        // Empty items get a rectangle too, because PaintList uses the same index for the
        // rectangles and the list's items.
        l.items.push_back(Rect{ox + margin, y, l.frame.client.right - margin, y + lineHeight});
        y += lineHeight;
    }
    if (!list.hint.empty()) {
        l.hint =
            Rect{ox + margin, y + margin, l.frame.client.right - margin, y + margin + lineHeight};
    }
    return l;
}

}  // namespace window
