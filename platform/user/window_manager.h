// The window manager: every window, class, queued message, cursor and menu of one run. The
// USER functions of user.h work on the manager installed as current; launch installs one per
// run and tests build their own. When none is installed, a process-wide default manager
// serves, so a call never finds "no window manager".
//
// Fixed metrics (pixels; the screen is 640 by 480 unless configured):
// - One dialog unit is 2 pixels across and 2 down; a character cell is 8 by 16.
// - A top-level window with a caption (WS_CAPTION) has a caption bar of one cell height (16
//   pixels) above its client area. Frames and borders take no room: a window without a
//   caption, and every child window, has its client area equal to its window rectangle.
// - A dialog made from a template has its window's top-left corner at the template's
//   position, relative to the owner's client area (to the screen without an owner), and a
//   client area of the template's size. CW_USEDEFAULT as a position centres the window on the
//   screen in that direction.
#pragma once

#include <memory>

#include "platform/user/user.h"

namespace win {

struct WindowManagerConfig {
    int screenWidth = 640;
    int screenHeight = 480;
    // Without a mouse the cursor display count starts at -1 (the cursor is hidden until a
    // program raises the count), with one at 0.
    bool mousePresent = true;
};

class WindowManager {
  public:
    explicit WindowManager(WindowManagerConfig config = {});
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    const WindowManagerConfig& config() const;
    // True once the platform ended the program because no more input would come (the front end
    // answered a wait with End, or there was no front end).
    bool endedForLackOfInput() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace win
