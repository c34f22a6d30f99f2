// The window front end: a person at a desktop (X11 or Wayland, through SDL2) sees each
// top-level window of the program as a desktop window of its own, drawn by the renderer, and
// answers with the mouse and the keyboard. Keys go to the program as key presses and
// characters, so the platform's dialog manager does the navigation: Tab, Shift+Tab, arrows,
// Alt+letter, Enter, Escape, Space. A control clicked is held down (a push button drawn
// pressed) until the mouse button is let go, and clicked when that is over it.
//
// A message box is a desktop window of its own: its buttons are clicked, or chosen with Tab
// or the arrows and Enter, the first letter of a button, or Escape. F2 opens the diskette
// changer, a small window listing the diskettes of the diskette drives with the one the
// program asked for chosen already (Up, Down and Enter, a click, Escape leaves it). Closing
// the waiting window closes it as its Close item does; Ctrl+C ends the program.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/window/paint.h"
#include "platform/kernel/progress.h"

struct SDL_Cursor;

namespace window {

class DesktopWindow;

class DesktopDriver : public frontend::FrontEnd, public platform::ProgressListener {
  public:
    // fileSystem: the machine's, for the diskette changer (may be null); scale: the integer
    // factor of every window's pixels.
    DesktopDriver(dos::FileSystem* fileSystem, const Renderer& renderer, int scale);
    ~DesktopDriver() override;

    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override;
    void Ended(int status) override;
    // Long work goes on: the windows are drawn again, with the busy cursor, and a small window
    // shows the file being worked on and a bar of its bytes.
    bool Pulse() override;

    // The person ended the program (Ctrl+C), or no window could be opened.
    bool quit() const { return quit_; }

  private:
    bool Open();
    // The program's top-level windows drawn in their desktop windows (made and closed as the
    // program's come and go).
    void Present(bool busy, win::HWND pressed = 0);
    // The control a click at (x, y) of the desktop window of top acts on (0 for none);
    // systemBox set when the point is on its system-menu box.
    win::HWND ControlUnder(win::HWND top, int x, int y, bool& systemBox);
    // Runs the diskette changer; true when a diskette went in.
    bool Diskettes();
    // Runs the system menu of a window; true when an item was chosen (input was given).
    bool SystemMenu(win::HWND window);
    // A list in a small window of its own at (x, y) of the desktop; the item chosen.
    std::optional<std::size_t> RunList(terminal::ListOverlay list,
                                       const std::vector<bool>& choosable, int x, int y);

    dos::FileSystem* fileSystem_;
    const Renderer& renderer_;
    int scale_;
    std::map<win::HWND, std::unique_ptr<DesktopWindow>> windows_;
    std::unique_ptr<DesktopWindow> progress_;  // shown while long work runs
    std::optional<dos::DisketteRequest> askedFor_;
    SDL_Cursor* arrowCursor_ = nullptr;
    SDL_Cursor* waitCursor_ = nullptr;
    bool open_ = false;
    bool quit_ = false;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace window
