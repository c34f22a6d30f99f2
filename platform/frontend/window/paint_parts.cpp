/*
 * Paints controls and window frames straight into an Image, using rectangles whose right and
 * bottom edges lie just outside the area. Painting runs from back to front, so later calls cover
 * earlier ones and their order matters. Push buttons, caption boxes and scroll bars share the
 * bevel and triangle helpers. Button labels and captions are drawn under a clip narrowed from the
 * caller's, which is put back afterwards.
 */
#include "platform/frontend/window/paint_parts.h"

#include <algorithm>

#include "platform/frontend/terminal/scene.h"
#include "platform/frontend/window/palette.h"

namespace window {

namespace {

// A raised (or pressed) bevel inside r, two pixels deep.
void Bevel(Image& image, const Rect& r, bool pressed) {
    image.Fill(r, palette::kButtonFace);
    if (pressed) {
        image.HLine(r.left, r.right, r.top, palette::kButtonShadow);
        image.VLine(r.left, r.top, r.bottom, palette::kButtonShadow);
        return;
    }
    // The line ends shrink with i so that light and dark meet on a diagonal at the top right and
    // bottom left corners without overlapping.
    for (int i = 0; i < 2; ++i) {
        image.HLine(r.left, r.right - i - 1, r.top + i, palette::kButtonHighlight);
        image.VLine(r.left + i, r.top, r.bottom - i - 1, palette::kButtonHighlight);
        image.HLine(r.left + i, r.right, r.bottom - 1 - i, palette::kButtonShadow);
        image.VLine(r.right - 1 - i, r.top + i, r.bottom, palette::kButtonShadow);
    }
}

void TriangleDown(Image& image, int cx, int top, int half, Colour c) {
    // Each row loses a pixel at both ends: half = 3 gives rows 6, 4 and 2 pixels wide.
    for (int i = 0; i < half; ++i) {
        image.HLine(cx - half + i, cx + half - i, top + i, c);
    }
}

void TriangleUp(Image& image, int cx, int bottom, int half, Colour c) {
    for (int i = 0; i < half; ++i) {
        image.HLine(cx - half + i, cx + half - i, bottom - 1 - i, c);
    }
}

}  // namespace

void DrawPushButton(Image& image, const Rect& r, std::string_view label, const Font& font,
                    bool isDefault, bool pressed, bool focused, bool enabled) {
    if (r.width() < 4 || r.height() < 4) {
        image.Fill(r, palette::kButtonFace);
        return;
    }
    // The black border with its corner pixels left out.
    int border = isDefault ? 2 : 1;
    for (int i = 0; i < border; ++i) {
        image.HLine(r.left + 1, r.right - 1, r.top + i, palette::kBlack);
        image.HLine(r.left + 1, r.right - 1, r.bottom - 1 - i, palette::kBlack);
        image.VLine(r.left + i, r.top + 1, r.bottom - 1, palette::kBlack);
        image.VLine(r.right - 1 - i, r.top + 1, r.bottom - 1, palette::kBlack);
    }
    // The default button's thicker border shrinks the face, so bevel, centring and clip all follow
    // from this rectangle.
    Rect face = r.Inset(border, border);
    Bevel(image, face, pressed);
    int shift = pressed ? 1 : 0;
    int width = LabelWidth(label, font);
    // A 40-pixel label on a 60-pixel face starts 10 pixels in, or 11 when pressed. A label wider
    // than the face starts left of it and is cut by the clip.
    int x = face.left + (face.width() - width) / 2 + shift;
    int y = face.top + (face.height() - font.height()) / 2 + shift;
    Rect saved = image.clip();
    // Intersecting with the old clip keeps a caller's narrower limit in force.
    image.SetClip(Intersect(saved, face));
    Rect text;
    if (enabled) {
        text = DrawLabel(image, x, y, label, font, palette::kBlack);
    } else {
        // The light copy goes first, one pixel down and right, so that the gray text covers it and
        // leaves only an engraved edge.
        DrawLabel(image, x + 1, y + 1, label, font, palette::kButtonHighlight);
        text = DrawLabel(image, x, y, label, font, palette::kButtonShadow);
    }
    if (focused && !text.empty()) {
        DrawFocusRect(image, Rect{text.left - 2, text.top, text.right + 2, text.bottom});
    }
    image.SetClip(saved);
}

void DrawFocusRect(Image& image, const Rect& r) {
    // Without this, a rectangle with width but no height would still get dots along two rows.
    if (r.empty()) {
        return;
    }
    for (int x = r.left; x < r.right; x += 2) {
        image.Set(x, r.top, palette::kBlack);
        image.Set(x, r.bottom - 1, palette::kBlack);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        image.Set(r.left, y, palette::kBlack);
        image.Set(r.right - 1, y, palette::kBlack);
    }
}

Rect DrawLabel(Image& image, int x, int y, std::string_view text, const Font& font, Colour c,
               bool prefixes) {
    terminal::ShownText shown = terminal::WithoutPrefix(text, prefixes);
    int end = font.Draw(image, x, y, shown.text, c);
    if (shown.shortcut) {
        // The underline starts after the width of the text before the shortcut and is one pixel
        // shorter than the glyph's advance, but at least one pixel long.
        int at = x + font.Width(std::string_view(shown.text).substr(0, *shown.shortcut));
        int w = font.GlyphOf(shown.text[*shown.shortcut]).advance;
        image.HLine(at, at + std::max(1, w - 1), y + font.ascent() + 1, c);
    }
    return Rect{x, y, end, y + font.height()};
}

// Measures the text without its prefix marks, as DrawLabel shows it; pass both the same prefixes
// value or centring will be off.
int LabelWidth(std::string_view text, const Font& font, bool prefixes) {
    return font.Width(terminal::WithoutPrefix(text, prefixes).text);
}

void DrawFrame(Image& image, const WindowLayout& layout, std::string_view caption, uint32_t style,
               bool active, const Font& font) {
    const Rect& o = layout.outer;
    if (layout.frame >= 5) {
        image.Outline(o, palette::kBlack);
        Colour band = active ? palette::kActiveCaption : palette::kInactiveCaption;
        // With a frame of 5, insets 1 to 3 are coloured and inset 4 is the inner black line.
        // Frames of 1 to 4 get just the outer line.
        for (int i = 1; i < layout.frame - 1; ++i) {
            image.Outline(o.Inset(i, i), band);
        }
        image.Outline(o.Inset(layout.frame - 1, layout.frame - 1), palette::kBlack);
    } else if (layout.frame > 0) {
        image.Outline(o, palette::kBlack);
    }
    // Filled before the return below, so a window without a caption gets its background too.
    image.Fill(layout.client, palette::kWindow);
    if (layout.caption.empty()) {
        return;
    }
    const Rect& c = layout.caption;
    Colour bar = active ? palette::kActiveCaption : palette::kInactiveCaption;
    Colour text = active ? palette::kCaptionText : palette::kInactiveCaptionText;
    image.Fill(Rect{c.left, c.top, c.right, c.bottom - 1}, bar);
    image.HLine(c.left, c.right, c.bottom - 1, palette::kBlack);
    int box = c.height() - 1;  // square boxes as high as the bar
    int left = c.left, right = c.right;
    if ((style & win::WS_SYSMENU) != 0 && box > 4) {
        // The system-menu box: a gray square with a bar across, raised.
        Rect s{left, c.top, left + box, c.top + box};
        image.Fill(s, palette::kButtonFace);
        // The dividing line lies one column outside the box, which is why left then moves by box +
        // 1.
        image.VLine(s.right, s.top, s.bottom, palette::kBlack);
        int y = s.top + box / 2 - 1;
        image.Fill(Rect{s.left + 3, y, s.right - 3, y + 3}, palette::kWhite);
        // This line and the next form the white bar's shadow, one pixel down and to the right.
        image.HLine(s.left + 4, s.right - 2, y + 3, palette::kBlack);
        image.VLine(s.right - 3, y + 1, y + 4, palette::kBlack);
        left += box + 1;
    }
    if ((style & win::WS_MINIMIZEBOX) != 0 && box > 4) {
        Rect m{right - box, c.top, right, c.top + box};
        image.VLine(m.left - 1, m.top, m.bottom, palette::kBlack);
        Bevel(image, m, false);
        TriangleDown(image, (m.left + m.right) / 2, m.top + box / 2 - 2, box / 4 + 1,
                     palette::kBlack);
        right -= box + 1;
    }
    Rect saved = image.clip();
    // left and right have moved past the boxes drawn above, so the caption is centred in and cut
    // to what remains, above the black bottom line.
    image.SetClip(Intersect(saved, Rect{left, c.top, right, c.bottom - 1}));
    int width = font.Width(caption);
    // A caption too wide for the space starts at its left edge, so the beginning stays readable:
    // 100 free pixels give an offset of 20 for a width of 60, and 0 for 130.
    int x = left + std::max(0, (right - left - width) / 2);
    font.Draw(image, x, c.top + (c.height() - 1 - font.height()) / 2, caption, text);
    image.SetClip(saved);
}

void DrawVerticalScrollBar(Image& image, const Rect& r, int position, int range, bool enabled) {
    image.Fill(r, palette::kScrollBar);
    image.Outline(r, palette::kBlack);
    int w = r.width();
    // Two square arrow boxes would not fit, so just the empty bar is shown.
    if (r.height() < 2 * w) {
        return;
    }
    Colour arrow = enabled ? palette::kBlack : palette::kButtonShadow;
    Rect up{r.left, r.top, r.right, r.top + w};
    Rect down{r.left, r.bottom - w, r.right, r.bottom};
    for (const Rect& b : {up, down}) {
        image.Outline(b, palette::kBlack);
        Bevel(image, b.Inset(1, 1), false);
    }
    TriangleUp(image, (up.left + up.right) / 2, up.top + w / 2 + 2, w / 4 + 1, arrow);
    TriangleDown(image, (down.left + down.right) / 2, down.top + w / 2 - 2, w / 4 + 1, arrow);
    // The thumb's travel: the height less two arrow boxes and a thumb of the same size.
    int track = r.height() - 3 * w;
    if (!enabled || range <= 0 || track < 0) {
        return;
    }
    // Multiplying first keeps the fraction: with w = 16 and a height of 148 the track is 100, and
    // position 25 of 50 puts the thumb 50 pixels below the up arrow. At the full range it ends
    // where the down arrow begins.
    int at = up.bottom + std::clamp(position, 0, range) * track / range;
    // Starting one row early lets the thumb share the up arrow's black bottom line at position 0.
    Rect thumb{r.left, at - 1, r.right, at + w};
    image.Outline(thumb, palette::kBlack);
    Bevel(image, thumb.Inset(1, 1), false);
}

void DrawDownArrow(Image& image, const Rect& r, Colour c) {
    int half = std::max(1, r.width() / 4 + 1);
    TriangleDown(image, (r.left + r.right) / 2, r.top + (r.height() - half) / 2, half, c);
}

}  // namespace window
