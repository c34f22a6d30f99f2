// What the terminal shows, taken from the window tree: the top-level windows with their
// controls, and what the terminal itself lays over them (a message box, a list to choose from).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/user/tree.h"
#include "platform/user/user.h"

namespace terminal {

struct SceneControl {
    win::tree::WindowView view;
    std::size_t caret = 0;                             // edits: the caret's offset in the text
    std::size_t selectionStart = 0, selectionEnd = 0;  // edits: the selected characters
    std::vector<SceneControl> children;
};

struct SceneWindow {
    win::tree::WindowView view;
    std::vector<SceneControl> controls;  // in tab order
};

// A message box shown by the terminal over its owner.
struct BoxOverlay {
    std::optional<win::RECT> owner;  // the owner's screen rectangle, when it is known
    std::string caption;
    std::string text;
    win::UINT style = 0;
    std::vector<int> buttons;  // IDs in order
    std::size_t selected = 0;  // the button Enter presses
};

// A list to choose from (the system menu, the diskettes of a drive).
struct ListOverlay {
    std::string title;
    std::vector<std::string> items;  // "" for a separator
    std::vector<bool> grayed;
    std::size_t selected = 0;
    int column = 0, row = 0;  // screen cell of its top-left corner (before scrolling)
    std::string hint;         // shown at its bottom edge
};

// Long work under way: the file it is on and how far it has come.
struct ProgressView {
    std::string file;
    uint64_t done = 0;
    uint64_t total = 0;  // 0: not known (no bar)
};

struct Scene {
    int screenWidth = 640, screenHeight = 480;  // pixels
    std::vector<SceneWindow> windows;           // bottom-most first
    win::HWND active = 0;
    bool busy = false;                     // the wait cursor is showing
    bool diskettes = false;                // there is a diskette drive to change
    std::string message;                   // a line for the status bar ("" for the key hints)
    std::optional<ProgressView> progress;  // shown on the status bar while the work runs
    std::optional<BoxOverlay> box;
    std::optional<ListOverlay> list;
};

// The visible top-level windows and their controls, as the window tree shows them now.
Scene TakeScene(int screenWidth, int screenHeight);

// The control's text as shown: "&" marks the next character as the shortcut, "&&" is "&".
struct ShownText {
    std::string text;
    std::optional<std::size_t> shortcut;  // index in text of the underlined character
};
ShownText WithoutPrefix(std::string_view text, bool prefixes = true);

}  // namespace terminal
