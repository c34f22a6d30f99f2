// One desktop window (SDL2) that shows a picture: a top-level window of the program, a message
// box or the diskette changer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontend/window/image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace window {

class DesktopWindow {
  public:
    // A window of the picture's size (times scale) at (x, y) of the desktop, titled title
    // (Windows-1252); throws std::runtime_error when SDL cannot make it.
    DesktopWindow(const std::string& title, int x, int y, const Image& picture, int scale);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Shows the picture (resized to it when its size changed).
    void Show(const Image& picture);
    void SetTitle(const std::string& title);
    // Puts the window on top with the keyboard focus.
    void Raise();
    uint32_t id() const;
    // A point of the window in the picture's pixels.
    int Unscaled(int v) const { return v / scale_; }

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    int scale_;
    int width_ = 0, height_ = 0;
};

}  // namespace window
