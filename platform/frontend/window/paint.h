// Draws the windows, message boxes and lists of a scene (platform/frontend/terminal/scene.h)
// as pixels, as the dialogs of the period looked: each top-level window, box or list as a
// picture of its own, frame included. Nothing here needs a screen.
#pragma once

#include <optional>

#include "platform/frontend/terminal/scene.h"
#include "platform/frontend/window/font.h"
#include "platform/frontend/window/image.h"
#include "platform/frontend/window/layout.h"

namespace window {

struct PaintOptions {
    bool active = true;     // the window's caption and frame as the active one's
    win::HWND pressed = 0;  // a push button held down
    std::optional<std::size_t> pressedBoxButton;  // a box's button held down
    std::optional<win::POINT> busyCursor;         // the hourglass, in the picture's pixels
};

class Renderer {
  public:
    explicit Renderer(Font font);

    const Font& font() const { return font_; }
    const Metrics& metrics() const { return metrics_; }

    Image PaintWindow(const terminal::SceneWindow& window, const PaintOptions& options = {}) const;
    Image PaintBox(const terminal::BoxOverlay& box, int screenWidth,
                   const PaintOptions& options = {}) const;
    Image PaintList(const terminal::ListOverlay& list) const;
    // Long work under way: the file it is on and a bar of its bytes (no bar when the total is
    // not known), in a small window of its own captioned caption.
    Image PaintProgress(const terminal::ProgressView& progress, std::string_view caption) const;

  private:
    Font font_;
    Metrics metrics_;
};

// The controls of a window drawn into its picture (painted by Renderer::PaintWindow).
void DrawControls(Image& image, const std::vector<PlacedControl>& controls, bool parentEnabled,
                  const Font& font, const PaintOptions& options);

}  // namespace window
