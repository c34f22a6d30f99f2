// Keys as the terminal reports them, and what each one does: in a window it becomes the key or
// character a person would give (so the dialog manager's navigation does the work); in a
// message box or a list it moves the choice or answers.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/user/user.h"

namespace terminal {

struct Key {
    enum class Kind {
        None,
        Char,  // ch: a byte of the Windows character set
        Tab,
        BackTab,
        Enter,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Home,
        End,
        Delete,
        Backspace,
        PageUp,
        PageDown,
        SystemMenu,  // F10, Alt+Space
        Diskettes,   // F2
        Mouse,
        Resize,
        Redraw,     // Ctrl+L
        Interrupt,  // Ctrl+C: the person ends the program
    } kind = Kind::None;
    char ch = 0;
    bool alt = false;
    friend bool operator==(const Key&, const Key&) = default;
};

// Codes the terminal library reports, given by the caller so this stays free of the library.
struct KeyCodes {
    int up, down, left, right, home, end, deleteKey, backspace, pageUp, pageDown, backTab, enter,
        f2, f10, mouse, resize;
};

// Decodes one key. function: code is a function-key code (else a character). An Escape is
// an Alt prefix when another key follows it at once (following: that key's character code).
Key DecodeKey(const KeyCodes& codes, bool function, int code, std::optional<int> following);

// What a key does while a window waits for input.
struct InputAction {
    enum class Kind { None, KeyDown, Char, SystemMenu, Diskettes, Redraw, Quit } kind = Kind::None;
    win::WPARAM vk = 0;
    bool shift = false;
    bool alt = false;
    char ch = 0;
    friend bool operator==(const InputAction&, const InputAction&) = default;
};
InputAction WindowKeyAction(const Key& key);

// A key in a message box: moves `selected` over the buttons, or answers (the button's ID).
// Escape answers Cancel where there is one (OK in a box with only OK); a letter answers the
// button it begins.
std::optional<int> BoxKey(const Key& key, const std::vector<int>& buttons, std::size_t& selected);

// A key in a list: moves `selected` (skipping entries that cannot be chosen), chooses (true)
// or leaves the list (left set).
struct ListStep {
    bool chosen = false;
    bool left = false;
};
// shortcuts: each entry's "&" letter (upper case, 0 for none); a letter chooses its entry.
ListStep ListKey(const Key& key, const std::vector<bool>& choosable, std::size_t& selected,
                 const std::vector<char>& shortcuts = {});

}  // namespace terminal
