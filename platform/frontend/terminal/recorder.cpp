/*
 * Works out which button a key or click will press and writes it down as lines of a response file.
 * ActionsOfKey and ActionsOfClick only read the window tree, following the dialog manager's rules
 * for the focus, shortcuts, the default button and radio groups; Recorder::Dialog and
 * Recorder::Box turn the resulting actions and answers into "once" lines. Both go through
 * Recorder::Line, which keeps the text in memory and also appends it to the file if one is open.
 * The actions have to be asked for before the input is delivered, because focus and button states
 * may differ afterwards.
 */
#include "platform/frontend/terminal/recorder.h"

#include <cctype>
#include <optional>

#include "platform/user/tree.h"

namespace terminal {

namespace {

using win::tree::WindowView;

bool Usable(const WindowView& v) {
    return v.visible && v.enabled;
}

// The low four bits of the style hold the kind of button or static; flags such as WS_GROUP lie
// above them and must not take part in the comparison.
uint32_t Kind(const WindowView& v) {
    return v.style & 0xF;
}

// With push false, check boxes and radio buttons count too, and only the group box is left out;
// with push true, only the plain and the default push button pass.
bool IsButtonOf(const WindowView& v, bool push) {
    if (v.className != "button" || Kind(v) == win::BS_GROUPBOX) {
        return false;
    }
    bool isPush = Kind(v) == win::BS_PUSHBUTTON || Kind(v) == win::BS_DEFPUSHBUTTON;
    return push ? isPush : true;
}

bool IsRadio(const WindowView& v) {
    return v.className == "button" &&
           (Kind(v) == win::BS_RADIOBUTTON || Kind(v) == win::BS_AUTORADIOBUTTON);
}

bool WantsChars(const WindowView& v) {
    return v.className == "edit";
}

// Handles whose view cannot be read are skipped, so positions in the result need not match those
// in window.children. ChildIndex, Shortcut and Arrow all index this vector.
std::vector<WindowView> Children(const WindowView& window) {
    std::vector<WindowView> children;
    for (win::HWND h : window.children) {
        if (std::optional<WindowView> v = win::tree::View(h)) {
            children.push_back(*v);
        }
    }
    return children;
}

// The direct child of window that holds h.
std::size_t ChildIndex(const std::vector<WindowView>& children, win::HWND h) {
    // Climbs from h through its parents, so a focus inside a nested control is mapped to the
    // direct child around it. Ends with children.size(), meaning no child, when h is 0 or the
    // climb runs out of parents.
    for (win::HWND at = h; at != 0;) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].handle == at) {
                return i;
            }
        }
        std::optional<WindowView> v = win::tree::View(at);
        at = v ? v->parent : 0;
    }
    return children.size();
}

batch::Action Click(int id) {
    batch::Action a;
    a.kind = batch::ActionKind::Click;
    a.id = id;
    return a;
}

// "&&" stands for a plain ampersand and is stepped over as a pair: "Save && E&xit" gives 'X'. An
// "&" at the very end marks nothing, and 0 means the text has no shortcut.
char MnemonicOf(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

// A static with SS_NOPREFIX shows its "&" as it is, so it has no shortcut; the kinds up to
// SS_RIGHT are the left, centred and right-aligned texts.
bool HasMnemonics(const WindowView& v) {
    if (v.className == "static") {
        return (v.style & win::SS_NOPREFIX) == 0 && Kind(v) <= win::SS_RIGHT;
    }
    return v.className == "button";
}

// What the dialog manager does with a shortcut key: the control it presses, if any.
std::vector<batch::Action> Shortcut(const std::vector<WindowView>& children, std::size_t focus,
                                    char c) {
    std::size_t n = children.size();
    if (n == 0) {
        return {};
    }
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The search begins after the focus and ends with the focus itself, so of two controls with
    // the same letter the next one wins. With no focused child the start is the last one: of 4
    // children, (3 + 1) % 4 is child 0.
    std::size_t start = focus < n ? focus : n - 1;
    for (std::size_t step = 1; step <= n; ++step) {
        const WindowView& v = children[(start + step) % n];
        if (!Usable(v) || !HasMnemonics(v) || MnemonicOf(v.text) != key) {
            continue;
        }
        if (IsButtonOf(v, false)) {
            return {Click(v.id)};
        }
        return {};  // a label: the focus moves on
    }
    return {};
}

// The radio button the arrows reach from the focus, if the focus is a radio button.
std::vector<batch::Action> Arrow(const std::vector<WindowView>& children, std::size_t focus,
                                 bool backwards) {
    if (focus >= children.size() || !IsRadio(children[focus])) {
        return {};
    }
    std::size_t begin = focus;
    // A radio group begins at the nearest control at or before the focus that has WS_GROUP, or at
    // the first child if none has it.
    while (begin > 0 && (children[begin].style & win::WS_GROUP) == 0) {
        --begin;
    }
    // The search for the end starts one past begin, since begin's own WS_GROUP would stop it at
    // once.
    std::size_t end = begin + 1;
    while (end < children.size() && (children[end].style & win::WS_GROUP) == 0) {
        ++end;
    }
    std::size_t n = end - begin;
    std::size_t at = focus - begin;
    for (std::size_t step = 1; step < n; ++step) {
        // Wraps within the group. In a group of 3 with the focus at 0, going backwards gives (0 +
        // 3 - 1) % 3 = 2, the last one.
        std::size_t i = begin + (backwards ? (at + n - step) % n : (at + step) % n);
        if (!Usable(children[i])) {
            continue;
        }
        // The first usable control on the way decides: if it is no radio button, nothing is
        // clicked and the search goes no further.
        if (IsRadio(children[i])) {
            return {Click(children[i].id)};
        }
        return {};
    }
    return {};
}

}  // namespace

// Text recorded before the file is opened stays in text_ and is not written to the file
// afterwards.
bool Recorder::Open(const std::string& hostPath) {
    out_.open(hostPath, std::ios::binary | std::ios::trunc);
    if (!out_) {
        return false;
    }
    Line("# What was done at the terminal; replay with --batch --answers FILE.");
    return true;
}

// Flushed after each line, so what was recorded is out of the stream's buffer even if the program
// ends abruptly.
void Recorder::Line(const std::string& line) {
    text_ += line;
    text_ += '\n';
    if (out_.is_open()) {
        out_ << line << '\n';
        out_.flush();
    }
}

// A quote inside the text is doubled so that it does not end the quoted part: Say "yes" is written
// as "Say ""yes""".
void Recorder::Box(std::string_view text, int answer) {
    std::string line = "once box ";
    std::string key = BoxKeyText(text);
    line += '"';
    for (char c : key) {
        line += c;
        if (c == '"') {
            line += '"';
        }
    }
    line += "\" ";
    line += batch::ButtonName(static_cast<batch::Button>(answer));
    Line(line);
}

void Recorder::Dialog(std::string_view windowName, const std::vector<batch::Action>& actions) {
    if (actions.empty()) {
        return;
    }
    // A blank or '#' in the name would split or cut the rule line. The actions are dropped, and a
    // remark in the file shows where an answer is missing.
    if (!RecordableName(windowName)) {
        Line("# (a window without a template name was answered here)");
        return;
    }
    std::string line = "once dialog " + std::string(windowName);
    for (const batch::Action& action : actions) {
        line += ' ';
        line += batch::FormatAction(action);
    }
    Line(line);
}

bool RecordableName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '\r' || c == '\n') {
            return false;
        }
    }
    return true;
}

// Of lines equally long the first is kept. "Error\r\nDisk full" gives "Disk full"; the empty piece
// between \r and \n never wins.
std::string BoxKeyText(std::string_view text) {
    std::string_view best;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (line.size() > best.size()) {
            best = line;
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    return std::string(best);
}

std::vector<batch::Action> ActionsOfKey(win::HWND window, const InputAction& input,
                                        win::HWND& typedInto) {
    // Cleared first, so that no early return leaves a handle from an earlier key with the caller.
    typedInto = 0;
    std::optional<WindowView> top = win::tree::View(window);
    if (!top) {
        return {};
    }
    std::optional<WindowView> focus = win::tree::View(win::tree::FocusWindow());
    bool inEdit = focus && focus->className == "edit" && focus->enabled &&
                  (focus->style & win::ES_READONLY) == 0;
    bool multiline = inEdit && (focus->style & win::ES_MULTILINE) != 0;
    if (input.kind == InputAction::Kind::Char) {
        if (inEdit) {
            typedInto = focus->handle;
            return {};
        }
    } else if (input.kind == InputAction::Kind::KeyDown && !input.alt) {
        // These keys change the text of an edit that can be written to. Return does so only in a
        // multiline edit; in a single-line one it goes on to the default button below.
        if (inEdit && (input.vk == win::VK_BACK || input.vk == win::VK_DELETE ||
                       input.vk == win::VK_SPACE || (multiline && input.vk == win::VK_RETURN))) {
            typedInto = focus->handle;
            return {};
        }
    }
    bool dialog = !top->templateName.empty();
    if (!dialog) {
        return {};  // only dialogs turn keys into presses
    }
    std::vector<WindowView> children = Children(*top);
    std::size_t at = ChildIndex(children, focus ? focus->handle : 0);
    const WindowView* f = at < children.size() ? &children[at] : nullptr;
    if (input.kind == InputAction::Kind::Char) {
        // Reached with a read-only or disabled edit in focus: its characters are neither typing
        // nor shortcuts.
        if (focus && WantsChars(*focus)) {
            return {};
        }
        if (std::isalnum(static_cast<unsigned char>(input.ch)) == 0) {
            return {};
        }
        return Shortcut(children, at, input.ch);
    }
    if (input.kind != InputAction::Kind::KeyDown) {
        return {};
    }
    // The virtual-key codes of letters and digits equal their upper-case characters, so the code
    // can serve as the shortcut letter. This works from within an edit too, since the typing check
    // above leaves Alt keys out.
    if (input.alt) {
        return Shortcut(children, at, static_cast<char>(input.vk));
    }
    switch (input.vk) {
        // The focused push button comes first, then the first one marked as default, then the
        // control with IDOK. If the one found is hidden or disabled, nothing is pressed and no
        // later choice is tried.
        case win::VK_RETURN: {
            if (f != nullptr && IsButtonOf(*f, true)) {
                return Usable(*f) ? std::vector<batch::Action>{Click(f->id)}
                                  : std::vector<batch::Action>{};
            }
            const WindowView* press = nullptr;
            for (const WindowView& c : children) {
                if (press == nullptr && IsButtonOf(c, true) && c.defaultPushButton) {
                    press = &c;
                }
            }
            if (press == nullptr) {
                for (const WindowView& c : children) {
                    if (press == nullptr && c.id == win::IDOK) {
                        press = &c;
                    }
                }
            }
            if (press != nullptr && Usable(*press)) {
                return {Click(press->id)};
            }
            return {};
        }
        // A Cancel button that is disabled or hidden takes Escape without effect; the window is
        // closed only if there is no such button at all.
        case win::VK_ESCAPE: {
            for (const WindowView& c : children) {
                if (c.id == win::IDCANCEL && c.className == "button") {
                    return Usable(c) ? std::vector<batch::Action>{Click(c.id)}
                                     : std::vector<batch::Action>{};
                }
            }
            batch::Action close;
            close.kind = batch::ActionKind::Close;
            return {close};
        }
        case win::VK_SPACE:
            // The focus must be the child itself and not a control nested in it. Check boxes and
            // radio buttons are pressed by Space as well as push buttons.
            if (f != nullptr && focus && focus->handle == f->handle && IsButtonOf(*f, false) &&
                Usable(*f)) {
                return {Click(f->id)};
            }
            return {};
        case win::VK_LEFT:
        case win::VK_UP:
        case win::VK_RIGHT:
        case win::VK_DOWN:
            return Arrow(children, at, input.vk == win::VK_LEFT || input.vk == win::VK_UP);
        default:
            return {};
    }
}

// Edits, labels, group boxes and windows without a parent give no action.
std::vector<batch::Action> ActionsOfClick(win::HWND control) {
    std::optional<WindowView> v = win::tree::View(control);
    if (!v || v->parent == 0 || !IsButtonOf(*v, false)) {
        return {};
    }
    return {Click(v->id)};
}

}  // namespace terminal
