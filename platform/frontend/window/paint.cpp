/*
 * Turns a window, message box, list or progress display into a picture of its own. The painting
 * methods share one path: get a layout from the renderer's metrics, make an image of the layout's
 * outer size in the window colour, draw the frame, then draw the contents into the layout's
 * rectangles. Controls are handed on to DrawControls under a clip, while boxes, lists and progress
 * are drawn right here. The methods are const and take what varies from their arguments, so the
 * font and its metrics are the shared state.
 */
#include "platform/frontend/window/paint.h"

#include <algorithm>

#include "platform/frontend/terminal/render.h"
#include "platform/frontend/window/icons.h"
#include "platform/frontend/window/paint_parts.h"
#include "platform/frontend/window/palette.h"

namespace window {

// The metrics are read from font_, as the parameter has been moved from. This relies on font_
// being declared before metrics_ in the class, since members are initialised in that order.
Renderer::Renderer(Font font) : font_(std::move(font)), metrics_(Metrics::Of(font_)) {}

Image Renderer::PaintWindow(const terminal::SceneWindow& window,
                            const PaintOptions& options) const {
    WindowLayout layout = LayOutWindow(window, metrics_);
    Image image(layout.outer.width(), layout.outer.height(), palette::kWindow);
    DrawFrame(image, layout, window.view.text, window.view.style, options.active, font_);
    // Keeps controls that reach past the client off the frame and caption. The clip is lifted
    // again before the hourglass, which may lie over the frame.
    image.SetClip(layout.client);
    DrawControls(image, layout.controls, window.view.enabled, font_, options);
    image.ResetClip();
    if (options.busyCursor) {
        DrawHourglass(image, options.busyCursor->x, options.busyCursor->y);
    }
    return image;
}

Image Renderer::PaintBox(const terminal::BoxOverlay& box, int screenWidth,
                         const PaintOptions& options) const {
    BoxLayout layout = LayOutBox(box, font_, metrics_, screenWidth);
    const WindowLayout& frame = layout.frame;
    Image image(frame.outer.width(), frame.outer.height(), palette::kWindow);
    DrawFrame(image, frame, box.caption, win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME,
              options.active, font_);
    if (!layout.icon.empty()) {
        DrawBoxIcon(image, layout.icon.left, layout.icon.top, box.style, font_);
    }
    int y = layout.text.top;
    for (auto [start, length] : layout.lines) {
        font_.Draw(image, layout.text.left, y, std::string_view(box.text).substr(start, length),
                   palette::kWindowText);
        y += font_.height();
    }
    for (std::size_t i = 0; i < layout.buttons.size() && i < box.buttons.size(); ++i) {
        // The shortcut of a box button is its first letter.
        std::string label(1, '&');
        label += terminal::BoxButtonLabel(box.buttons[i]);
        bool selected = i == box.selected;
        // The selected button is drawn both as the default one and as the one with the focus.
        // Buttons of a box are always enabled.
        DrawPushButton(image, layout.buttons[i], label, font_, selected,
                       options.pressedBoxButton && *options.pressedBoxButton == i, selected, true);
    }
    return image;
}

Image Renderer::PaintList(const terminal::ListOverlay& list) const {
    ListLayout layout = LayOutList(list, font_, metrics_);
    const WindowLayout& frame = layout.frame;
    Image image(frame.outer.width(), frame.outer.height(), palette::kWindow);
    DrawFrame(image, frame, list.title, win::WS_CAPTION | win::DS_MODALFRAME, true, font_);
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const Rect& r = layout.items[i];
        // An empty item is a separator: a line across the middle of its row, with no highlight
        // even when it is selected.
        if (list.items[i].empty()) {
            image.HLine(r.left, r.right, (r.top + r.bottom) / 2, palette::kBlack);
            continue;
        }
        bool selected = i == list.selected;
        // grayed may be shorter than the items; those past its end count as not grayed.
        bool grayed = i < list.grayed.size() && list.grayed[i];
        if (selected) {
            image.Fill(r, palette::kHighlight);
        }
        // Gray wins over the selection, so a grayed item that is selected has gray text on the
        // highlight.
        Colour c = grayed     ? palette::kGrayText
                   : selected ? palette::kHighlightText
                              : palette::kWindowText;
        DrawLabel(image, r.left + 2, r.top + 1, list.items[i], font_, c);
    }
    if (!layout.hint.empty()) {
        image.HLine(frame.client.left, frame.client.right, layout.hint.top - 2,
                    palette::kButtonShadow);
        font_.Draw(image, layout.hint.left + 2, layout.hint.top + 1, list.hint, palette::kGrayText);
    }
    return image;
}

Image Renderer::PaintProgress(const terminal::ProgressView& progress,
                              std::string_view caption) const {
    const Metrics& m = metrics_;
    int margin = m.UnitsX(6);
    int width = std::max(m.UnitsX(160), font_.Width(caption) + 2 * m.captionHeight);
    int barHeight = font_.height() + 4;
    // Room for the bar is kept even when the total is unknown, so the window has the same height
    // either way.
    int height = margin + font_.height() + margin + barHeight + margin;
    const uint32_t style = win::WS_POPUP | win::WS_CAPTION | win::DS_MODALFRAME;
    WindowLayout layout = LayOutFramed(width, height, style, m);
    Image image(layout.outer.width(), layout.outer.height(), palette::kWindow);
    DrawFrame(image, layout, caption, style, true, font_);
    const Rect& c = layout.client;
    // The file, cut from its start when it does not fit.
    std::string file = progress.file;
    int room = c.width() - 2 * margin;
    // Characters go from the front so that the end of the path, with the file's name, stays
    // readable.
    while (!file.empty() && font_.Width(file) > room) {
        file.erase(0, 1);
    }
    // The dots replace three characters that are left instead of adding to the length. With three
    // or fewer left there would be nothing of the name after them, so they are omitted.
    if (file.size() < progress.file.size() && file.size() > 3) {
        file.replace(0, 3, "...");
    }
    font_.Draw(image, c.left + margin, c.top + margin, file, palette::kWindowText);
    // A total of 0 means that the size is not known. Returning here also keeps the division for
    // the bar from dividing by zero.
    if (progress.total == 0) {
        return image;
    }
    Rect bar{c.left + margin, c.top + 2 * margin + font_.height(), c.right - margin,
             c.top + 2 * margin + font_.height() + barHeight};
    image.Outline(bar, palette::kBlack);
    Rect inner = bar.Inset(1, 1);
    // A count beyond the total is cut to it, so that the bar ends inside its outline and the text
    // stops at 100%.
    uint64_t done = std::min(progress.done, progress.total);
    // With 300 of 1200 bytes done and an inner width of 200, 50 pixels are filled.
    int filled = static_cast<int>(static_cast<double>(done) / static_cast<double>(progress.total) *
                                  inner.width());
    image.Fill(Rect{inner.left, inner.top, inner.left + filled, inner.bottom}, palette::kHighlight);
    // The percentage centred, white over the filled part.
    std::string percent =
        std::to_string(static_cast<int>(done * 100 / std::max<uint64_t>(progress.total, 1))) + "%";
    int x = inner.left + (inner.width() - font_.Width(percent)) / 2;
    int y = inner.top + (inner.height() - font_.height()) / 2;
    Rect saved = image.clip();
    // The same text is drawn twice at the same place, with clips that meet at the end of the
    // filled part. A digit lying across that edge thus changes colour within itself.
    image.SetClip(Rect{inner.left, inner.top, inner.left + filled, inner.bottom});
    font_.Draw(image, x, y, percent, palette::kHighlightText);
    image.SetClip(Rect{inner.left + filled, inner.top, inner.right, inner.bottom});
    font_.Draw(image, x, y, percent, palette::kWindowText);
    image.SetClip(saved);
    return image;
}

}  // namespace window
