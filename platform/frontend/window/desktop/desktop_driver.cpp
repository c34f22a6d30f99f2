/*
 * Shows each of the program's windows as a desktop window through SDL and turns desktop events
 * into input for the program. Wait and AnswerBox are the main loops: they paint, block for one
 * event, translate it and return when the program has input or an answer. Present matches the
 * desktop windows in windows_ to the current scene, and ControlUnder lays the same scene out again
 * to find what the mouse is on. Keys are converted to the terminal front end's Key, so its key
 * rules serve both. Open has to succeed before anything is shown, and Ended gives everything back.
 */
#include "platform/frontend/window/desktop/desktop_driver.h"

#include <SDL.h>

#include <cctype>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "platform/frontend/batch/batch_driver.h"
#include "platform/frontend/terminal/diskette_choices.h"
#include "platform/frontend/terminal/keys.h"
#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/frontend/window/desktop/desktop_window.h"
#include "platform/frontend/window/layout.h"
#include "platform/kernel/run_report.h"
#include "platform/machine/machine.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "platform/user/window_manager.h"

namespace window {

namespace {

using terminal::Key;

// A key of the keyboard as the terminal front end's keys are (so that both do the same).
Key KeyOf(const SDL_KeyboardEvent& e) {
    // Plain letters and digits get no kind here: they arrive as SDL_TEXTINPUT, which knows the
    // keyboard layout, and handling them in both places would enter them twice. Keys that move,
    // edit or command, Space, and letters or digits with Alt are settled from the key press.
    Key key;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    bool shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    SDL_Keycode sym = e.keysym.sym;
    switch (sym) {
        case SDLK_TAB:
            key.kind = shift ? Key::Kind::BackTab : Key::Kind::Tab;
            return key;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key.kind = Key::Kind::Enter;
            return key;
        case SDLK_ESCAPE:
            key.kind = Key::Kind::Escape;
            return key;
        case SDLK_UP:
            key.kind = Key::Kind::Up;
            return key;
        case SDLK_DOWN:
            key.kind = Key::Kind::Down;
            return key;
        case SDLK_LEFT:
            key.kind = Key::Kind::Left;
            return key;
        case SDLK_RIGHT:
            key.kind = Key::Kind::Right;
            return key;
        case SDLK_HOME:
            key.kind = Key::Kind::Home;
            return key;
        case SDLK_END:
            key.kind = Key::Kind::End;
            return key;
        case SDLK_DELETE:
            key.kind = Key::Kind::Delete;
            return key;
        case SDLK_BACKSPACE:
            key.kind = Key::Kind::Backspace;
            return key;
        case SDLK_PAGEUP:
            key.kind = Key::Kind::PageUp;
            return key;
        case SDLK_PAGEDOWN:
            key.kind = Key::Kind::PageDown;
            return key;
        case SDLK_F2:
            key.kind = Key::Kind::Diskettes;
            return key;
        case SDLK_SPACE:
            // Space is a key, not a character typed (the character that follows is dropped).
            key.kind = Key::Kind::Char;
            key.ch = ' ';
            key.alt = alt;
            return key;
        default:
            break;
    }
    // Ctrl+C is tested before the Alt case, so it interrupts even with Alt held. The limit of 128
    // comes before isalnum because SDL codes for keys without a character are far larger, and
    // isalnum is undefined for them.
    if (ctrl && sym == SDLK_c) {
        key.kind = Key::Kind::Interrupt;
    } else if (alt && sym < 128 && std::isalnum(static_cast<int>(sym)) != 0) {
        key.kind = Key::Kind::Char;
        key.ch = static_cast<char>(sym);
        key.alt = true;
    }
    return key;
}

// The characters of a text typed (UTF-8) that the Windows character set has: ASCII, and
// Latin-1 as one byte each.
std::vector<char> TypedCharacters(const char* text) {
    // A lead byte of C2 or C3 and its continuation byte give one Latin-1 character: C3 A9 becomes
    // (3 << 6) | 0x29, which is E9. Codes 80 to 9F are control codes and are dropped, and so are
    // longer sequences, byte by byte. Space is left out because KeyOf has already delivered it.
    std::vector<char> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p >= 0x20 && *p < 0x7F && *p != ' ') {
            out.push_back(static_cast<char>(*p));
        } else if ((*p == 0xC2 || *p == 0xC3) && (p[1] & 0xC0) == 0x80) {
            unsigned code = ((*p & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            if (code >= 0xA0) {
                out.push_back(static_cast<char>(code));
            }
            ++p;
        }
    }
    return out;
}

// The innermost visible, enabled control under a point that a click acts on.
win::HWND ControlAt(const std::vector<PlacedControl>& controls, int x, int y, bool enabled) {
    // Goes through all the controls without stopping early, so of overlapping siblings the last
    // one wins, and a child wins over its parent. A disabled control hides its children too.
    // Static texts and group boxes are not found themselves, but their children are searched and
    // controls they overlap can still be found.
    win::HWND found = 0;
    for (const PlacedControl& p : controls) {
        const win::tree::WindowView& v = p.control->view;
        bool on = enabled && v.enabled;
        if (!on || x < p.rect.left || x >= p.rect.right || y < p.rect.top || y >= p.rect.bottom) {
            continue;
        }
        bool clickable = v.className != "static" &&
                         !(v.className == "button" && (v.style & 0xF) == win::BS_GROUPBOX);
        if (clickable) {
            found = v.handle;
        }
        if (win::HWND inner = ControlAt(p.children, x, y, on)) {
            found = inner;
        }
    }
    return found;
}

// Right and bottom edges are outside, so rectangles that touch do not share a point: from 0 to 10,
// 9 is inside and 10 is not.
bool Inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// A scale below 1 is taken as 1, since window positions are multiplied by it.
DesktopDriver::DesktopDriver(dos::FileSystem* fileSystem, const Renderer& renderer, int scale)
    : fileSystem_(fileSystem), renderer_(renderer), scale_(scale < 1 ? 1 : scale) {}

DesktopDriver::~DesktopDriver() {
    Ended(0);
}

bool DesktopDriver::Open() {
    if (open_) {
        return true;
    }
    if (ended_ || failed_) {
        return false;
    }
    // Set before SDL_Init, which would otherwise install its own handlers for SIGINT and SIGTERM;
    // with the hint, a Ctrl+C in the starting terminal keeps its usual effect.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failed_ = true;
        std::cerr << "the window front end cannot reach a desktop: " << SDL_GetError()
                  << "; run in a terminal or with --batch\n";
        return false;
    }
    // SDL falls back on drivers that show nothing (offscreen, dummy) where no desktop is.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver != nullptr ? driver : "";
    if (name != "x11" && name != "wayland") {
        SDL_Quit();
        failed_ = true;
        std::cerr << "the window front end cannot reach a desktop (no X11 or Wayland display); "
                     "run in a terminal or with --batch\n";
        return false;
    }
    // Makes SDL send the SDL_TEXTINPUT events from which ordinary characters are taken.
    SDL_StartTextInput();
    open_ = true;
    return true;
}

// Takes positions as SDL reports them and unscales them to the layout's pixels. The scene is taken
// afresh, so the answer fits the controls as they are now, not as they were last painted. A result
// of 0 means no control; systemBox tells whether the point was on the menu box instead.
win::HWND DesktopDriver::ControlUnder(win::HWND top, int x, int y, bool& systemBox) {
    systemBox = false;
    auto shown = windows_.find(top);
    if (shown == windows_.end()) {
        return 0;
    }
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    const terminal::Scene scene = terminal::TakeScene(config.screenWidth, config.screenHeight);
    for (const terminal::SceneWindow& w : scene.windows) {
        if (w.view.handle != top) {
            continue;
        }
        WindowLayout layout = LayOutWindow(w, renderer_.metrics());
        int px = shown->second->Unscaled(x), py = shown->second->Unscaled(y);
        // The system-menu box: the square at the caption's left.
        const Rect& c = layout.caption;
        // The box is as wide as the caption is high: with the caption's left at 2 and a height of
        // 20, it covers x from 2 to 21.
        if ((w.view.style & win::WS_SYSMENU) != 0 &&
            Inside(Rect{c.left, c.top, c.left + c.height(), c.bottom}, px, py)) {
            systemBox = true;
            return 0;
        }
        return ControlAt(layout.controls, px, py, w.view.enabled);
    }
    return 0;
}

// Windows still in the scene move from windows_ to kept, new ones are made there, and those left
// behind are destroyed when kept replaces the map. An existing window gets a new title and picture
// but no new position, so it stays where the person has dragged it.
void DesktopDriver::Present(bool busy, win::HWND pressed) {
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    terminal::Scene scene = terminal::TakeScene(config.screenWidth, config.screenHeight);
    std::map<win::HWND, std::unique_ptr<DesktopWindow>> kept;
    const Metrics& m = renderer_.metrics();
    for (const terminal::SceneWindow& w : scene.windows) {
        PaintOptions options;
        options.active = w.view.handle == scene.active;
        options.pressed = pressed;
        Image picture = renderer_.PaintWindow(w, options);
        auto found = windows_.find(w.view.handle);
        if (found == windows_.end()) {
            auto made = std::make_unique<DesktopWindow>(
                w.view.text, m.X(w.view.screenRect.left) * scale_,
                m.Y(w.view.screenRect.top) * scale_, picture, scale_);
            if (options.active) {
                made->Raise();
            }
            kept[w.view.handle] = std::move(made);
        } else {
            found->second->SetTitle(w.view.text);
            found->second->Show(picture);
            kept[w.view.handle] = std::move(found->second);
        }
    }
    windows_ = std::move(kept);
    // The busy cursor while the program works or shows its wait cursor.
    bool wait = busy || scene.busy;
    // A reference to the field itself, so the cursor made here is stored, reused at later calls
    // and freed in Ended.
    SDL_Cursor*& cursor = wait ? waitCursor_ : arrowCursor_;
    if (cursor == nullptr) {
        cursor = SDL_CreateSystemCursor(wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (cursor != nullptr) {
        SDL_SetCursor(cursor);
    }
}

// Paints without waiting for an event, so the work can go on. It does not open the desktop itself:
// before the first wait or box there is nothing to draw on, and it returns false.
bool DesktopDriver::Pulse() {
    if (!open_) {
        return false;
    }
    Present(true);
    // The file being worked on and a bar of its bytes, in a small window over the active one.
    const platform::Progress& progress = platform::LatestProgress();
    if (!progress.file.empty()) {
        std::string caption;
        if (std::optional<win::tree::WindowView> v = win::tree::View(win::tree::ActiveWindow())) {
            caption = v->text;
        }
        Image picture = renderer_.PaintProgress(
            terminal::ProgressView{progress.file, progress.done, progress.total}, caption);
        // Made at the first pulse that names a file and reused after that; Wait and AnswerBox take
        // it away.
        if (progress_ == nullptr) {
            progress_ =
                std::make_unique<DesktopWindow>(caption, 60 * scale_, 60 * scale_, picture, scale_);
        } else {
            progress_->Show(picture);
        }
    }
    // Lets SDL answer the desktop during long work, so the windows are not taken for hung. Input
    // stays queued for the next SDL_WaitEvent.
    SDL_PumpEvents();
    return true;
}

// Runs the list in a window of its own, which closes when the method returns. The position is in
// unscaled pixels. The layout is computed once because ListKey changes the selection and not the
// items. Clicks on other windows are read from the queue and dropped, so the program gets no input
// from them while the list is open.
std::optional<std::size_t> DesktopDriver::RunList(terminal::ListOverlay list,
                                                  const std::vector<bool>& choosable, int x,
                                                  int y) {
    ListLayout layout = LayOutList(list, renderer_.font(), renderer_.metrics());
    DesktopWindow changer(list.title, x * scale_, y * scale_, renderer_.PaintList(list), scale_);
    changer.Raise();
    std::optional<std::size_t> chosen;
    while (!chosen) {
        changer.Show(renderer_.PaintList(list));
        SDL_Event e;
        if (SDL_WaitEvent(&e) == 0) {
            return false;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == changer.id()) {
            int x = changer.Unscaled(e.button.x), y = changer.Unscaled(e.button.y);
            for (std::size_t i = 0; i < layout.items.size(); ++i) {
                if (Inside(layout.items[i], x, y) && i < choosable.size() && choosable[i]) {
                    chosen = i;
                }
            }
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            return std::nullopt;
        } else if (e.type == SDL_KEYDOWN) {
            terminal::ListStep step = terminal::ListKey(KeyOf(e.key), choosable, list.selected);
            if (step.left) {
                return std::nullopt;
            }
            if (step.chosen) {
                chosen = list.selected;
            }
        } else if (e.type == SDL_QUIT) {
            return std::nullopt;
        }
    }
    return chosen;
}

// Separators and grayed items keep their rows but cannot be chosen, so the chosen row is also the
// index into items. True means the window accepted the item, and Wait can then return.
bool DesktopDriver::SystemMenu(win::HWND window) {
    std::vector<win::tree::SystemMenuItem> items = win::tree::SystemMenuItems(window);
    std::optional<win::tree::WindowView> view = win::tree::View(window);
    if (items.empty() || !view) {
        return false;
    }
    terminal::ListOverlay list;
    list.title = view->text;
    std::vector<bool> choosable;
    for (const auto& item : items) {
        list.items.push_back(item.separator ? std::string() : item.text);
        list.grayed.push_back(item.grayed);
        choosable.push_back(!item.separator && !item.grayed);
    }
    while (list.selected < choosable.size() && !choosable[list.selected]) {
        ++list.selected;
    }
    const Metrics& m = renderer_.metrics();
    std::optional<std::size_t> chosen = RunList(list, choosable, m.X(view->screenRect.left),
                                                m.Y(view->screenRect.top) + m.captionHeight);
    return chosen && win::input::ChooseSystemMenuItem(window, items[*chosen].id);
}

// Every row can be chosen, and entries gives the drive and diskette index behind it; a negative
// index empties the drive. A change in the drive asked for clears the request, whichever diskette
// went in, while a failed insert leaves it pending. Indexes count from 0 and the report from 1, so
// index 0 is reported as diskette 1.
bool DesktopDriver::Diskettes() {
    if (fileSystem_ == nullptr || fileSystem_->config().floppies.empty()) {
        return false;
    }
    terminal::DisketteChoices choices = terminal::DisketteChoicesOf(*fileSystem_, askedFor_);
    std::optional<std::size_t> chosen =
        RunList(choices.list, std::vector<bool>(choices.list.items.size(), true), 40, 40);
    if (!chosen) {
        return false;
    }
    auto [drive, index] = choices.entries[*chosen];
    if (!fileSystem_->InsertDiskette(drive, index)) {
        return false;
    }
    if (askedFor_ && askedFor_->drive == drive) {
        askedFor_.reset();
    }
    if (std::string problem = fileSystem_->DisketteProblem(drive); !problem.empty()) {
        platform::ReportDisketteUnusable({drive, index + 1, std::move(problem)});
    }
    return index >= 0;
}

// Returns the ID of the chosen button, with 0 meaning that the box is still open. After quitting,
// or with no desktop, it answers with the cancel button at once, so the program is not left
// waiting.
int DesktopDriver::AnswerBox(const frontend::BoxRequest& request) {
    progress_.reset();  // the work waits for the answer
    terminal::BoxOverlay box = terminal::BoxOverlayOf(request);
    if (quit_ || !Open()) {
        quit_ = true;
        return batch::CancelBoxButton(request.style);
    }
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    const Metrics& m = renderer_.metrics();
    BoxLayout layout = LayOutBox(box, renderer_.font(), m, config.screenWidth);
    // Centred over its owner, else on the screen.
    int cx = m.X(config.screenWidth) / 2, cy = m.Y(config.screenHeight) / 2;
    if (box.owner) {
        cx = m.X((box.owner->left + box.owner->right) / 2);
        cy = m.Y((box.owner->top + box.owner->bottom) / 2);
    }
    // Brings the program's windows up to date first, so the box does not open over windows that
    // have since closed.
    Present(false);
    PaintOptions options;
    // Half the box's outer size is taken from the centre before scaling: a centre of 400 and a
    // width of 300 give 250, or 500 at scale 2.
    DesktopWindow shown(box.caption, (cx - layout.frame.outer.width() / 2) * scale_,
                        (cy - layout.frame.outer.height() / 2) * scale_,
                        renderer_.PaintBox(box, config.screenWidth, options), scale_);
    shown.Raise();
    int answer = 0;
    while (answer == 0) {
        shown.Show(renderer_.PaintBox(box, config.screenWidth, options));
        SDL_Event e;
        if (SDL_WaitEvent(&e) == 0) {
            quit_ = true;
            answer = batch::CancelBoxButton(request.style);
            break;
        }
        // Pressing selects a button and draws it held down; the answer comes on release, and only
        // over that same button. Letting go elsewhere releases it without an answer, so a press
        // can be taken back.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == shown.id()) {
            int x = shown.Unscaled(e.button.x), y = shown.Unscaled(e.button.y);
            for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
                if (Inside(layout.buttons[i], x, y)) {
                    box.selected = i;
                    options.pressedBoxButton = i;
                }
            }
        } else if (e.type == SDL_MOUSEBUTTONUP && options.pressedBoxButton) {
            std::size_t i = *options.pressedBoxButton;
            options.pressedBoxButton.reset();
            int x = shown.Unscaled(e.button.x), y = shown.Unscaled(e.button.y);
            if (e.button.windowID == shown.id() && Inside(layout.buttons[i], x, y)) {
                answer = box.buttons[i];
            }
        } else if (e.type == SDL_KEYDOWN) {
            Key key = KeyOf(e.key);
            // Ctrl+C ends the program as well as the box, through quit_, whereas closing the box's
            // window gives the cancel answer alone.
            if (key.kind == Key::Kind::Interrupt) {
                quit_ = true;
                answer = batch::CancelBoxButton(request.style);
            } else if (key.kind == Key::Kind::Diskettes) {
                Diskettes();
                shown.Raise();
            } else if (std::optional<int> id = terminal::BoxKey(key, box.buttons, box.selected)) {
                answer = *id;
            }
        } else if (e.type == SDL_TEXTINPUT) {
            // Ordinary letters come this way and not through KeyOf, so each is wrapped as a Char
            // key for BoxKey to match.
            for (char c : TypedCharacters(e.text.text)) {
                Key key;
                key.kind = Key::Kind::Char;
                key.ch = c;
                if (std::optional<int> id = terminal::BoxKey(key, box.buttons, box.selected)) {
                    answer = *id;
                }
            }
        } else if ((e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                    e.window.windowID == shown.id()) ||
                   e.type == SDL_QUIT) {
            answer = batch::CancelBoxButton(request.style);
        }
    }
    return answer;
}

// Paints and handles one event per pass, and returns Input once the program has accepted
// something. Events that nothing takes lead to another pass. pressed lives across passes, because
// a click is a press and a release in separate events.
frontend::WaitAnswer DesktopDriver::Wait(const frontend::WaitRequest& wait) {
    progress_.reset();
    if (quit_ || !Open()) {
        quit_ = true;
        return frontend::WaitAnswer::End;
    }
    win::HWND pressed = 0;
    for (;;) {
        Present(false, pressed);
        SDL_Event e;
        if (SDL_WaitEvent(&e) == 0) {
            quit_ = true;
            return frontend::WaitAnswer::End;
        }
        // The program's window of a desktop window.
        auto windowOf = [this](uint32_t id) -> win::HWND {
            for (const auto& [h, w] : windows_) {
                if (w->id() == id) {
                    return h;
                }
            }
            return 0;
        };
        switch (e.type) {
            case SDL_QUIT:
                // The window is asked to close, so the program can still refuse or put a question;
                // if the request is not accepted, the wait goes on.
                if (win::input::Close(wait.window)) {
                    return frontend::WaitAnswer::Input;
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE &&
                    windowOf(e.window.windowID) == wait.window && win::input::Close(wait.window)) {
                    return frontend::WaitAnswer::Input;
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                // A control is held down until the button is let go over it.
                win::HWND top = windowOf(e.button.windowID);
                if (top == 0 || e.button.button != SDL_BUTTON_LEFT) {
                    break;
                }
                bool systemBox = false;
                // Holds the control down for the next Present to draw; the click itself waits for
                // the release. The menu box opens at the press, and only on the window being
                // waited for.
                pressed = ControlUnder(top, e.button.x, e.button.y, systemBox);
                if (systemBox && top == wait.window) {
                    pressed = 0;
                    if (SystemMenu(top)) {
                        return frontend::WaitAnswer::Input;
                    }
                }
                break;
            }
            case SDL_MOUSEBUTTONUP: {
                win::HWND top = windowOf(e.button.windowID);
                win::HWND held = pressed;
                // Cleared whatever the release hits, so no control stays drawn as held. The click
                // goes through if the release finds the same control that was pressed.
                pressed = 0;
                bool systemBox = false;
                if (top != 0 && held != 0 &&
                    ControlUnder(top, e.button.x, e.button.y, systemBox) == held &&
                    win::input::Click(held)) {
                    return frontend::WaitAnswer::Input;
                }
                break;
            }
            case SDL_KEYDOWN: {
                Key key = KeyOf(e.key);
                if (key.kind == Key::Kind::Diskettes) {
                    // Changing a diskette is no input to the window, so the wait goes on whatever
                    // the result.
                    Diskettes();
                    break;
                }
                terminal::InputAction action = terminal::WindowKeyAction(key);
                if (action.kind == terminal::InputAction::Kind::SystemMenu) {
                    if (SystemMenu(wait.window)) {
                        return frontend::WaitAnswer::Input;
                    }
                    break;
                }
                if (action.kind == terminal::InputAction::Kind::Quit) {
                    quit_ = true;
                    return frontend::WaitAnswer::End;
                }
                bool given = action.kind == terminal::InputAction::Kind::KeyDown
                                 ? win::input::KeyDown(action.vk, action.shift, action.alt)
                                 : action.kind == terminal::InputAction::Kind::Char &&
                                       win::input::Char(action.ch);
                if (given) {
                    return frontend::WaitAnswer::Input;
                }
                break;
            }
            case SDL_TEXTINPUT: {
                // KeyOf has already made an Alt key of this letter; passing on its text would
                // deliver it twice.
                if ((SDL_GetModState() & KMOD_ALT) != 0) {
                    break;
                }
                bool given = false;
                for (char c : TypedCharacters(e.text.text)) {
                    // Char is called before given is tested: the other order would skip the
                    // remaining characters once one was accepted.
                    given = win::input::Char(c) || given;
                }
                if (given) {
                    return frontend::WaitAnswer::Input;
                }
                break;
            }
            default:
                break;
        }
    }
}

// Kept until the diskette in that drive is changed through the list or another request replaces
// it.
void DesktopDriver::DisketteRequested(const dos::DisketteRequest& request) {
    askedFor_ = request;  // the diskette changer offers it first
}

void DesktopDriver::Ended(int) {
    // Windows and cursors go before SDL_Quit, since they belong to SDL and cannot be released
    // after it. The pointers and open_ are reset, so a second call, such as the destructor's after
    // the program has ended, finds nothing left to free. ended_ stops Open from starting SDL
    // again.
    ended_ = true;
    progress_.reset();
    windows_.clear();
    for (SDL_Cursor** cursor : {&arrowCursor_, &waitCursor_}) {
        if (*cursor != nullptr) {
            SDL_FreeCursor(*cursor);
            *cursor = nullptr;
        }
    }
    if (open_) {
        SDL_Quit();
        open_ = false;
    }
}

}  // namespace window
