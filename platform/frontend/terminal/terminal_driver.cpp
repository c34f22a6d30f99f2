/*
 * Runs a program's windows and message boxes on a text terminal. The program's calls arrive
 * through Wait and AnswerBox, which loop over drawing a scene, reading one input and acting on it.
 * Each pass builds a new Scene from the window manager and the driver's own message_ and box_, and
 * clicks are looked up in the Grid just drawn. Input that a window takes also becomes batch
 * actions for the Recorder, unless flags left by earlier menu or diskette choices hold them back.
 * Once quit_ is set, later waits end at once and later boxes get their cancel answer.
 */
#include "platform/frontend/terminal/terminal_driver.h"

#include "platform/machine/machine.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "platform/frontend/batch/batch_driver.h"
#include "platform/kernel/progress.h"
#include "platform/kernel/run_report.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "platform/user/window_manager.h"

namespace terminal {

namespace {

// Picks the name recorded rules go under: the request's template, else the window's own template,
// else its class. The name is empty when the window has no view.
std::string WindowName(const frontend::WaitRequest& wait) {
    if (!wait.templateName.empty()) {
        return wait.templateName;
    }
    std::optional<win::tree::WindowView> view = win::tree::View(wait.window);
    if (!view) {
        return {};
    }
    return view->templateName.empty() ? view->className : view->templateName;
}

std::string DisketteName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // A path that ends in a separator has no file name: for disks/one/ the parent path is
    // disks/one, which yields one.
    if (name.empty()) {
        name = path.parent_path().filename().string();
    }
    return name;
}

}  // namespace

TerminalDriver::TerminalDriver(dos::FileSystem* fileSystem, Recorder* recorder)
    : fileSystem_(fileSystem), recorder_(recorder) {}

TerminalDriver::~TerminalDriver() {
    screen_.Close();
}

// Called at the first wait or box, so a program that shows nothing leaves the terminal alone. A
// failure is kept in failed_: later calls return false without another try or a second message, as
// do calls after Ended.
bool TerminalDriver::OpenScreen() {
    if (screen_.isOpen()) {
        return true;
    }
    if (ended_ || failed_) {
        return false;
    }
    TerminalKind kind = screen_.Open();
    if (kind != TerminalKind::Usable) {
        failed_ = true;
        const char* term = std::getenv("TERM");
        std::string shown = "the terminal (TERM=" + std::string(term != nullptr ? term : "") + ")";
        if (kind == TerminalKind::CannotDraw) {
            std::cerr << shown << " cannot draw the program's windows: use a terminal that can, of "
                      << kMinColumns << " by " << kMinRows << " or more, or run with --batch\n";
        } else {
            std::cerr << shown << " cannot be used; run with --batch\n";
        }
        return false;
    }
    return true;
}

Scene TerminalDriver::MakeScene() {
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    Scene scene = TakeScene(config.screenWidth, config.screenHeight);
    scene.diskettes = fileSystem_ != nullptr && !fileSystem_->config().floppies.empty();
    scene.message = message_;
    scene.box = box_;
    return scene;
}

bool TerminalDriver::TooSmall() const {
    return !FitsDesktop(screen_.columns(), screen_.rows());
}

// Returns the grid it has shown, because a click has to be looked up in the picture the person
// saw, not in one rendered later.
Grid TerminalDriver::Draw(const Scene& scene) {
    // A terminal too small for the desktop shows the line that says so until it is enlarged.
    Grid grid = TooSmall() ? RenderTooSmall(screen_.columns(), screen_.rows())
                           : Render(scene, state_, screen_.columns(), screen_.rows());
    screen_.Show(grid);
    return grid;
}

bool TerminalDriver::Ignored(const CursesScreen::Input& in) const {
    return TooSmall() && in.key.kind != Key::Kind::Interrupt;
}

// Declines while the screen is not open, so that work alone does not take the terminal over, and
// while box_ is set, because the program then waits for a person and is not busy.
bool TerminalDriver::Pulse() {
    if (!screen_.isOpen() || box_) {
        return false;
    }
    // The program is at work: busy, and on the file it last reported.
    Scene scene = MakeScene();
    scene.busy = true;
    const platform::Progress& progress = platform::LatestProgress();
    if (!progress.file.empty()) {
        scene.progress = ProgressView{progress.file, progress.done, progress.total};
    }
    Draw(scene);
    return true;
}

// Writes one rule: carried diskette inserts, then the texts of edits typed into, then the given
// actions. After a diskette change, typing in one edit and a click, the order is Insert, Set,
// click. With no actions nothing is written, and the inserts and edits stay for the next call.
void TerminalDriver::Record(const std::string& name, std::vector<batch::Action> actions) {
    // What was gathered during an unrecorded wait is dropped, or it would turn up in the rule of a
    // later window.
    if (recorder_ == nullptr || waitUnrecorded_) {
        typed_.clear();
        carried_.clear();
        return;
    }
    if (actions.empty()) {
        return;
    }
    std::vector<batch::Action> all = carried_;
    carried_.clear();
    for (win::HWND edit : typed_) {
        // The text is read now, so many key presses make a single Set. An edit that has gone since
        // has no view and is left out.
        if (std::optional<win::tree::WindowView> v = win::tree::View(edit)) {
            batch::Action set;
            set.kind = batch::ActionKind::Set;
            set.id = v->id;
            set.text = v->text;
            all.push_back(set);
        }
    }
    typed_.clear();
    all.insert(all.end(), actions.begin(), actions.end());
    recorder_->Dialog(name, all);
}

// Shows the list over the current scene until an item is chosen or the list is left. ListKey moves
// the selection in this method's own copy. chosen is written just before the list is returned.
// Ctrl+C also sets quit_, by which Wait tells it from a list merely closed.
std::optional<ListOverlay> TerminalDriver::RunList(ListOverlay list,
                                                   const std::vector<bool>& choosable,
                                                   std::size_t& chosen) {
    for (;;) {
        Scene scene = MakeScene();
        scene.list = list;
        Grid grid = Draw(scene);
        CursesScreen::Input in = screen_.Read();
        if (Ignored(in)) {
            continue;
        }
        if (in.key.kind == Key::Kind::Mouse) {
            const Hit& hit = grid.HitAt(in.column, in.row);
            // A click on an item that can be chosen takes it at once. On a separator or grayed
            // item the list stays open, and a click elsewhere closes it.
            if (hit.kind == Hit::Kind::ListItem &&
                static_cast<std::size_t>(hit.value) < choosable.size() &&
                choosable[static_cast<std::size_t>(hit.value)]) {
                chosen = static_cast<std::size_t>(hit.value);
                return list;
            }
            if (hit.kind != Hit::Kind::ListItem) {
                return std::nullopt;
            }
            continue;
        }
        if (in.key.kind == Key::Kind::Interrupt) {
            quit_ = true;
            return std::nullopt;
        }
        std::vector<char> shortcuts;
        for (const std::string& item : list.items) {
            // The letter that picks the item, in upper case, or 0 for none: text Exit with
            // shortcut position 1 gives X. The cast matters because toupper is undefined for
            // negative values, which a char above 0x7F can have.
            ShownText shown = WithoutPrefix(item);
            shortcuts.push_back(shown.shortcut
                                    ? static_cast<char>(std::toupper(
                                          static_cast<unsigned char>(shown.text[*shown.shortcut])))
                                    : 0);
        }
        ListStep step = ListKey(in.key, choosable, list.selected, shortcuts);
        if (step.left) {
            return std::nullopt;
        }
        if (step.chosen) {
            chosen = list.selected;
            return list;
        }
    }
}

// items, list.items and choosable run in step, so separators keep a row and the index from RunList
// also finds the item. False means the window was given no input.
bool TerminalDriver::SystemMenu(win::HWND window, const std::string& name) {
    std::vector<win::tree::SystemMenuItem> items = win::tree::SystemMenuItems(window);
    std::optional<win::tree::WindowView> view = win::tree::View(window);
    if (items.empty() || !view) {
        message_ = " This window has no system menu.";
        return false;
    }
    ListOverlay list;
    std::vector<bool> choosable;
    for (const auto& item : items) {
        list.items.push_back(item.separator ? std::string() : item.text);
        list.grayed.push_back(item.grayed);
        choosable.push_back(!item.separator && !item.grayed);
    }
    list.selected = 0;
    while (list.selected < choosable.size() && !choosable[list.selected]) {
        ++list.selected;
    }
    list.column = Column(view->screenRect.left);
    list.row = Row(view->screenRect.top) + 1;
    std::size_t chosen = 0;
    if (!RunList(list, choosable, chosen)) {
        return false;
    }
    const win::tree::SystemMenuItem& item = items[chosen];
    if (!win::input::ChooseSystemMenuItem(window, item.id)) {
        return false;
    }
    if (item.id == win::SC_CLOSE) {
        batch::Action close;
        close.kind = batch::ActionKind::Close;
        Record(name, {close});
    } else {
        // A response file cannot choose other items: what they show is not recorded.
        unrecorded_ = true;
        // Has to outlast this wait: unrecorded_ is cleared when the next Wait starts, while this
        // holds until the window waits again or is gone.
        menuAtWork_ = window;
    }
    return true;
}

// Builds a row for each diskette and one more per drive that empties it; entries holds the drive
// and zero-based index behind every row. If drive A comes first with two diskettes, rows 0 and 1
// are (A, 0) and (A, 1), row 2 is (A, -1), and the next drive starts at row 3.
std::optional<batch::Action> TerminalDriver::Diskettes() {
    if (fileSystem_ == nullptr || fileSystem_->config().floppies.empty()) {
        message_ = " There is no diskette drive.";
        return std::nullopt;
    }
    const std::optional<dos::DisketteRequest> pending = askedFor_;
    ListOverlay list;
    list.title = "Diskettes";
    list.hint = "Enter inserts";
    std::vector<bool> choosable;
    std::vector<std::pair<char, int>> entries;
    for (const auto& [drive, floppy] : fileSystem_->config().floppies) {
        int inserted = fileSystem_->InsertedDiskette(drive);
        for (std::size_t i = 0; i < floppy.diskettes.size(); ++i) {
            int index = static_cast<int>(i);
            std::string name = DisketteName(floppy.diskettes[i]);
            if (i < floppy.media.size() && !floppy.media[i].member.empty()) {
                name += ":" + floppy.media[i].member;  // an image in an archive
            }
            std::string item = std::string(1, drive) + ": " + std::to_string(i + 1) + "  " + name;
            if (index == inserted) {
                item += "  (in the drive)";
                if (std::string label = fileSystem_->DisketteLabel(drive); !label.empty()) {
                    item += "  label " + label;
                }
            }
            if (pending && pending->drive == drive && pending->number == index) {
                item += "  (asked for)";
                // entries.size() is the index of the row about to be added. A pending request
                // decides the selection; without one, it goes to a diskette already in a drive.
                list.selected = entries.size();
            } else if (!pending && index == inserted) {
                list.selected = entries.size();
            }
            list.items.push_back(item);
            choosable.push_back(true);
            entries.emplace_back(drive, index);
        }
        list.items.push_back(std::string(1, drive) + ": no diskette");
        choosable.push_back(true);
        entries.emplace_back(drive, -1);
    }
    list.column = 2;
    list.row = 2;
    std::size_t chosen = 0;
    if (!RunList(list, choosable, chosen)) {
        return std::nullopt;
    }
    auto [drive, index] = entries[chosen];
    if (!fileSystem_->InsertDiskette(drive, index)) {
        return std::nullopt;
    }
    // A change in the drive asked for settles the request, even if another diskette or none was
    // chosen.
    if (pending && pending->drive == drive) {
        askedFor_.reset();
    }
    message_ = index < 0 ? " Drive " + std::string(1, drive) + ": is empty."
                         : " Diskette " + std::to_string(index + 1) + " is in drive " +
                               std::string(1, drive) + ":.";
    if (std::string problem = fileSystem_->DisketteProblem(drive); !problem.empty()) {
        // A damaged image leaves the drive empty: the person is told why.
        message_ = " Diskette " + std::to_string(index + 1) + " cannot be used: " + problem;
        platform::ReportDisketteUnusable({drive, index + 1, std::move(problem)});
    }
    if (index < 0) {
        unrecorded_ = true;  // a response file cannot empty a drive
        return std::nullopt;
    }
    batch::Action insert;
    insert.kind = batch::ActionKind::Insert;
    insert.drive = drive;
    insert.diskette = index + 1;
    return insert;
}

// Loops until a button's ID is known, with 0 standing for no answer yet. After quitting, or with
// no screen, the box gets its cancel button unseen, so the program can go on to its end.
int TerminalDriver::AnswerBox(const frontend::BoxRequest& request) {
    BoxOverlay box;
    box.caption = request.caption;
    box.text = request.text;
    box.style = request.style;
    box.buttons = batch::BoxButtons(request.style);
    int preset = batch::DefaultBoxButton(request.style);
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons[i] == preset) {
            box.selected = i;
        }
    }
    if (std::optional<win::tree::WindowView> owner = win::tree::View(request.owner)) {
        box.owner = owner->screenRect;
    }
    int answer = 0;
    if (quit_ || !OpenScreen()) {
        quit_ = true;
        answer = batch::CancelBoxButton(request.style);
    }
    while (answer == 0) {
        // Set again in each pass because BoxKey may move the selection. A diskette list opened
        // from here is drawn with this box in its scene.
        box_ = box;
        Grid grid = Draw(MakeScene());
        CursesScreen::Input in = screen_.Read();
        if (Ignored(in)) {
            continue;
        }
        message_.clear();
        if (in.key.kind == Key::Kind::Mouse) {
            const Hit& hit = grid.HitAt(in.column, in.row);
            if (hit.kind == Hit::Kind::BoxButton) {
                answer = hit.value;
            }
            continue;
        }
        if (in.key.kind == Key::Kind::Interrupt) {
            quit_ = true;
            answer = batch::CancelBoxButton(request.style);
            break;
        }
        if (in.key.kind == Key::Kind::Diskettes) {
            // The batch changer puts in the diskette asked for: another one is not replayed.
            const std::optional<dos::DisketteRequest> pending = askedFor_;
            // pending was copied first because Diskettes may clear askedFor_. Requests count from
            // 0 and actions from 1: number 1 is met by diskette 2, while diskette 3 in the same
            // drive sets offPath_.
            if (std::optional<batch::Action> insert = Diskettes();
                insert && pending &&
                (insert->drive != pending->drive || insert->diskette != pending->number + 1)) {
                offPath_ = true;
            }
            continue;
        }
        if (std::optional<int> id = BoxKey(in.key, box.buttons, box.selected)) {
            answer = *id;
        }
    }
    box_.reset();
    if (screen_.isOpen()) {
        Draw(MakeScene());  // the box is gone while the program goes on
    }
    // Boxes brought up by input that a response file cannot repeat are left out, and so is an
    // answer that came from quitting.
    if (recorder_ != nullptr && !unrecorded_ && !quit_ && !offPath_ && menuAtWork_ == 0) {
        recorder_->Box(request.text, answer);
    }
    return answer;
}

frontend::WaitAnswer TerminalDriver::Wait(const frontend::WaitRequest& wait) {
    unrecorded_ = false;
    offPath_ = false;
    // Settled before any input is read: once the window waits again or is gone, its menu item has
    // finished and recording can resume.
    if (menuAtWork_ != 0 && (wait.window == menuAtWork_ || !win::IsWindow(menuAtWork_))) {
        menuAtWork_ = 0;
    }
    waitUnrecorded_ = menuAtWork_ != 0;
    if (quit_ || !OpenScreen()) {
        quit_ = true;
        return frontend::WaitAnswer::End;
    }
    std::string name = WindowName(wait);
    for (;;) {
        Scene scene = MakeScene();
        Grid grid = Draw(scene);
        CursesScreen::Input in = screen_.Read();
        if (Ignored(in)) {
            continue;
        }
        message_.clear();
        if (in.key.kind == Key::Kind::Mouse) {
            const Hit& hit = grid.HitAt(in.column, in.row);
            if (hit.kind != Hit::Kind::Window) {
                continue;
            }
            win::HWND h = static_cast<win::HWND>(hit.value);
            std::optional<win::tree::WindowView> v = win::tree::View(h);
            if (!v || v->parent == 0) {
                continue;  // a click on a window's own area does nothing here
            }
            // Taken before the click is delivered, since the click may change or close the control
            // they describe. They are recorded if the click is accepted.
            std::vector<batch::Action> actions = ActionsOfClick(h);
            if (win::input::Click(h)) {
                Record(name, actions);
                return frontend::WaitAnswer::Input;
            }
            continue;
        }
        InputAction action = WindowKeyAction(in.key);
        switch (action.kind) {
            case InputAction::Kind::None:
            case InputAction::Kind::Redraw:
                continue;
            case InputAction::Kind::Quit:
                quit_ = true;
                return frontend::WaitAnswer::End;
            case InputAction::Kind::SystemMenu:
                if (SystemMenu(wait.window, name)) {
                    return frontend::WaitAnswer::Input;
                }
                if (quit_) {
                    return frontend::WaitAnswer::End;
                }
                continue;
            case InputAction::Kind::Diskettes:
                if (std::optional<batch::Action> insert = Diskettes()) {
                    // A diskette change is no input to the window, so the wait goes on and the
                    // insert is kept for the next rule written.
                    carried_.push_back(*insert);
                }
                if (quit_) {
                    return frontend::WaitAnswer::End;
                }
                continue;
            case InputAction::Kind::KeyDown:
            case InputAction::Kind::Char: {
                win::HWND typedInto = 0;
                std::vector<batch::Action> actions = ActionsOfKey(wait.window, action, typedInto);
                bool given = action.kind == InputAction::Kind::Char
                                 ? win::input::Char(action.ch)
                                 : win::input::KeyDown(action.vk, action.shift, action.alt);
                if (!given) {
                    continue;
                }
                if (!actions.empty()) {
                    Record(name, actions);
                }
                // Has to follow Record, which empties typed_; the other way round, this edit would
                // be missing from the next rule.
                if (typedInto != 0) {
                    typed_.insert(typedInto);  // its text is read when the next rule is made
                }
                return frontend::WaitAnswer::Input;
            }
        }
    }
}

// lastRequest_ stays when a diskette change clears askedFor_, so a repeated request can be told
// from a new one; a repeat leaves offPath_ as it is. Numbers count from 0 here and from 1 in the
// message: number 0 is shown as Diskette 1.
void TerminalDriver::DisketteRequested(const dos::DisketteRequest& request) {
    if (!lastRequest_ || lastRequest_->drive != request.drive ||
        lastRequest_->number != request.number) {
        offPath_ = false;  // the program has gone on to another diskette
    }
    lastRequest_ = request;
    askedFor_ = request;  // the diskette list offers it first
    message_ = " Diskette " + std::to_string(request.number + 1) + " is asked for in drive " +
               std::string(1, request.drive) + ": (F2 changes diskettes).";
}

// ended_ keeps OpenScreen from taking the terminal over again once it has been given back.
void TerminalDriver::Ended(int) {
    ended_ = true;
    screen_.Close();
}

}  // namespace terminal
