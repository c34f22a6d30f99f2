// The terminal itself, through curses: shows a grid of cells and reads keys and clicks. This is
// the only file that calls the library.
#pragma once

#include "platform/frontend/terminal/keys.h"
#include "platform/frontend/terminal/screen_grid.h"

struct screen;  // the library's SCREEN

namespace terminal {

// Whether the terminal library has a description of the terminal (TERM), and whether that
// terminal can draw windows.
enum class TerminalKind { Unknown, CannotDraw, Usable };
TerminalKind KindOfTerminal();

class CursesScreen {
  public:
    CursesScreen() = default;
    ~CursesScreen();
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    // Takes over the terminal; what stands in the way when it cannot.
    TerminalKind Open();
    // Gives the terminal back as it was.
    void Close();
    bool isOpen() const { return open_; }

    int columns() const;
    int rows() const;
    void Show(const Grid& grid);

    struct Input {
        Key key;
        int column = -1, row = -1;  // a click
    };
    // Waits for the next key or click.
    Input Read();

  private:
    ::screen* screen_ = nullptr;
    bool open_ = false;
    bool colour_ = false;
};

}  // namespace terminal
