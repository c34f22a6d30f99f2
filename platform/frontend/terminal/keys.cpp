/*
 * Decides what a key press means, without calling curses. DecodeKey turns the codes that
 * CursesScreen::Read gathers into a Key, and the caller then interprets that Key by context:
 * WindowKeyAction makes input for a window, BoxKey moves among the buttons of a message box or
 * picks one, and ListKey does the same for the rows of a list. Nothing is remembered between
 * calls: the current choice lives in the caller's selected, which BoxKey and ListKey update in
 * place.
 */
#include "platform/frontend/terminal/keys.h"

#include <cctype>

#include "platform/frontend/terminal/render.h"

namespace terminal {

namespace {

constexpr int kEscape = 27;

Key Plain(Key::Kind kind) {
    Key key;
    key.kind = kind;
    return key;
}

// A character code of the terminal: control keys and the bytes of the Windows character set
// (Latin-1 letters stand for themselves).
Key FromCharacter(int code) {
    switch (code) {
        case '\t':
            return Plain(Key::Kind::Tab);
        case '\r':
        case '\n':
            return Plain(Key::Kind::Enter);
        case kEscape:
            return Plain(Key::Kind::Escape);
        // Terminals differ in which of these two codes their Backspace key sends.
        case 8:
        case 127:
            return Plain(Key::Kind::Backspace);
        case 3:
            return Plain(Key::Kind::Interrupt);
        case 12:
            return Plain(Key::Kind::Redraw);
        default:
            break;
    }
    // Codes 0x80 to 0x9F give None: in Latin-1 they are control characters, not letters.
    if ((code >= 32 && code < 127) || (code >= 0xA0 && code <= 0xFF)) {
        Key key = Plain(Key::Kind::Char);
        key.ch = static_cast<char>(static_cast<unsigned char>(code));
        return key;
    }
    return Plain(Key::Kind::None);
}

}  // namespace

Key DecodeKey(const KeyCodes& codes, bool function, int code, std::optional<int> following) {
    if (function) {
        // The key values arrive at run time, so they cannot be the labels of a switch; the table
        // is searched in order and the first match wins.
        const std::pair<int, Key::Kind> table[] = {
            {codes.up, Key::Kind::Up},
            {codes.down, Key::Kind::Down},
            {codes.left, Key::Kind::Left},
            {codes.right, Key::Kind::Right},
            {codes.home, Key::Kind::Home},
            {codes.end, Key::Kind::End},
            {codes.deleteKey, Key::Kind::Delete},
            {codes.backspace, Key::Kind::Backspace},
            {codes.pageUp, Key::Kind::PageUp},
            {codes.pageDown, Key::Kind::PageDown},
            {codes.backTab, Key::Kind::BackTab},
            {codes.enter, Key::Kind::Enter},
            {codes.f2, Key::Kind::Diskettes},
            {codes.f10, Key::Kind::SystemMenu},
            {codes.mouse, Key::Kind::Mouse},
            {codes.resize, Key::Kind::Resize},
        };
        for (const auto& [value, kind] : table) {
            if (code == value) {
                return Plain(kind);
            }
        }
        return Plain(Key::Kind::None);
    }
    if (code == kEscape && following) {
        // Tested before FromCharacter, which would make the space a Char with alt, and
        // WindowKeyAction gives no key press for that.
        if (*following == ' ') {
            return Plain(Key::Kind::SystemMenu);
        }
        Key key = FromCharacter(*following);
        if (key.kind == Key::Kind::Char) {
            key.alt = true;
            return key;
        }
        // Escape followed by a code that is no printable character counts as one Escape, and the
        // second code is used up: 27 then 9 gives Escape and no Tab.
        return key.kind == Key::Kind::Escape ? key : Plain(Key::Kind::Escape);
    }
    return FromCharacter(code);
}

InputAction WindowKeyAction(const Key& key) {
    InputAction a;
    auto down = [&](win::WPARAM vk, bool shift = false) {
        a.kind = InputAction::Kind::KeyDown;
        a.vk = vk;
        a.shift = shift;
        return a;
    };
    switch (key.kind) {
        case Key::Kind::Tab:
            return down(win::VK_TAB);
        case Key::Kind::BackTab:
            return down(win::VK_TAB, true);
        case Key::Kind::Enter:
            return down(win::VK_RETURN);
        case Key::Kind::Escape:
            return down(win::VK_ESCAPE);
        case Key::Kind::Up:
            return down(win::VK_UP);
        case Key::Kind::Down:
            return down(win::VK_DOWN);
        case Key::Kind::Left:
            return down(win::VK_LEFT);
        case Key::Kind::Right:
            return down(win::VK_RIGHT);
        case Key::Kind::Home:
            return down(win::VK_HOME);
        case Key::Kind::End:
            return down(win::VK_END);
        case Key::Kind::Delete:
            return down(win::VK_DELETE);
        case Key::Kind::Backspace:
            return down(win::VK_BACK);
        case Key::Kind::PageUp:
            return down(win::VK_PRIOR);
        case Key::Kind::PageDown:
            return down(win::VK_NEXT);
        case Key::Kind::SystemMenu:
            a.kind = InputAction::Kind::SystemMenu;
            return a;
        case Key::Kind::Diskettes:
            a.kind = InputAction::Kind::Diskettes;
            return a;
        case Key::Kind::Redraw:
        case Key::Kind::Resize:
            a.kind = InputAction::Kind::Redraw;
            return a;
        case Key::Kind::Interrupt:
            a.kind = InputAction::Kind::Quit;
            return a;
        case Key::Kind::Char:
            if (key.alt) {
                // Alt with a letter or digit: the key, as WM_SYSKEYDOWN (a mnemonic).
                unsigned char c = static_cast<unsigned char>(key.ch);
                // Windows key codes for letters and digits equal their upper-case ASCII codes, so
                // Alt+y goes out as 0x59. Punctuation and characters above 127 have no such match,
                // so no key press is made for them.
                if (std::isalnum(c) != 0 && c < 128) {
                    a.kind = InputAction::Kind::KeyDown;
                    a.vk = static_cast<win::WPARAM>(std::toupper(c));
                    a.alt = true;
                }
                return a;
            }
            if (key.ch == ' ') {
                return down(win::VK_SPACE);
            }
            a.kind = InputAction::Kind::Char;
            a.ch = key.ch;
            return a;
        case Key::Kind::Mouse:
        case Key::Kind::None:
            break;
    }
    return a;
}

std::optional<int> BoxKey(const Key& key, const std::vector<int>& buttons, std::size_t& selected) {
    if (buttons.empty()) {
        return std::nullopt;
    }
    std::size_t n = buttons.size();
    // An index out of range, perhaps kept from a box with more buttons, starts again at the first
    // button.
    selected = selected < n ? selected : 0;
    switch (key.kind) {
        case Key::Kind::Tab:
        case Key::Kind::Right:
        case Key::Kind::Down:
            selected = (selected + 1) % n;
            return std::nullopt;
        case Key::Kind::BackTab:
        case Key::Kind::Left:
        case Key::Kind::Up:
            // Adding n first keeps the unsigned value from wrapping below zero: with 3 buttons, 0
            // goes to (0 + 3 - 1) % 3 = 2, the last.
            selected = (selected + n - 1) % n;
            return std::nullopt;
        case Key::Kind::Enter:
            return buttons[selected];
        case Key::Kind::Char:
            if (key.ch == ' ') {
                return buttons[selected];
            }
            for (int id : buttons) {
                char first = BoxButtonLabel(id)[0];
                // Only the typed key is raised to upper case, so a letter matches only a label
                // that starts with a capital. If two labels share a first letter, the earlier
                // button wins.
                if (std::toupper(static_cast<unsigned char>(key.ch)) == first) {
                    return id;
                }
            }
            return std::nullopt;
        case Key::Kind::Escape:
            for (int id : buttons) {
                if (id == win::IDCANCEL) {
                    return id;
                }
            }
            // With OK alone there is nothing to decide, so Escape counts as OK. A box of Yes and
            // No has no neutral answer, and Escape does nothing there.
            if (n == 1 && buttons[0] == win::IDOK) {
                return win::IDOK;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

ListStep ListKey(const Key& key, const std::vector<bool>& choosable, std::size_t& selected,
                 const std::vector<char>& shortcuts) {
    ListStep step;
    std::size_t n = choosable.size();
    // Walks round the list from selected to the next choosable row. The last step, k equal to n,
    // comes back to the start, so a sole choosable row stays selected, and with none selected is
    // unchanged. If only rows 0 and 3 of four are choosable, Down from 0 passes 1 and 2 and stops
    // at 3.
    auto move = [&](bool back) {
        for (std::size_t k = 1; k <= n; ++k) {
            // Adding n * 2 keeps the unsigned difference from wrapping: back from row 0 of 4 is (0
            // + 8 - 1) % 4 = 3.
            std::size_t i = back ? (selected + n * 2 - k) % n : (selected + k) % n;
            if (choosable[i]) {
                selected = i;
                return;
            }
        }
    };
    switch (key.kind) {
        case Key::Kind::Up:
        case Key::Kind::BackTab:
            if (n > 0) {
                move(true);
            }
            break;
        case Key::Kind::Down:
        case Key::Kind::Tab:
            if (n > 0) {
                move(false);
            }
            break;
        case Key::Kind::Enter:
            // The range test comes first because choosable may be empty or shorter than the
            // caller's index; Enter on a row that is not choosable does nothing.
            step.chosen = selected < n && choosable[selected];
            break;
        case Key::Kind::Char:
            if (key.ch == ' ') {
                step.chosen = selected < n && choosable[selected];
                break;
            }
            for (std::size_t i = 0; i < n && i < shortcuts.size(); ++i) {
                char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key.ch)));
                // Shortcuts have to be stored in upper case, as only the typed key is raised; 0
                // marks a row without one, and shortcuts may be shorter than the list. A row that
                // is not choosable is passed over, so a later row with the same letter can still
                // answer.
                if (shortcuts[i] != 0 && shortcuts[i] == upper && choosable[i]) {
                    selected = i;
                    step.chosen = true;
                    break;
                }
            }
            break;
        case Key::Kind::Escape:
        case Key::Kind::SystemMenu:
        case Key::Kind::Diskettes:
        case Key::Kind::Interrupt:
            // The list is left without a choice, and selected keeps its place.
            step.left = true;
            break;
        default:
            break;
    }
    return step;
}

}  // namespace terminal
