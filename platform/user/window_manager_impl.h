// The state of one window manager and the helpers the files of this folder share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace win::user_detail {

// Metrics (see window_manager.h).
inline constexpr int kDialogUnitX = 2;  // pixels per horizontal dialog unit
inline constexpr int kDialogUnitY = 2;  // pixels per vertical dialog unit
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kCaptionHeight = kCellHeight;

// Edit controls.
inline constexpr std::size_t kDefaultEditLimit = 30000;
inline constexpr std::size_t kLargestEditLimit = 65535;  // EM_LIMITTEXT with 0

// A wait answered with Input that still leaves the queue empty this many times in a row ends
// the program as End would: a front end that gives nothing must not keep the program asking.
inline constexpr int kMaxFruitlessWaits = 16;

// Hit-test code of the client area.
inline constexpr LRESULT kHitClient = 1;

// The class name of the platform's own dialog class.
inline constexpr std::string_view kDialogClassName = "#dialog";

enum class Builtin { None, Static, Edit, Button, Dialog };

struct ClassEntry {
    WNDCLASS wc;
    Builtin builtin = Builtin::None;
};

struct MenuItem {
    UINT id = 0;
    std::string text;
    bool separator = false;
    bool grayed = false;
};

struct Window {
    HWND handle = 0;
    HWND parent = 0;  // child windows only
    HWND owner = 0;   // top-level windows only
    std::string className;
    Builtin builtin = Builtin::None;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    int id = 0;
    std::string text;
    uint32_t style = 0;
    RECT rect;  // frame included; relative to the parent's client area, or the screen
    std::vector<HWND> children;
    bool destroying = false;
    std::vector<uint8_t> extraBytes;     // cbWndExtra of the class
    std::map<std::string, void*> props;  // key: upper-cased name

    // Dialogs.
    bool isDialog = false;
    DLGPROC dialogProc = nullptr;
    std::string templateName;
    int defaultId = 0;    // the id of the template's default push button, 0 when none
    HWND savedFocus = 0;  // the control that had the focus when the dialog was deactivated
    bool modal = false;
    bool endRequested = false;
    int endResult = 0;

    // Buttons.
    UINT check = BST_UNCHECKED;

    // Edit controls.
    std::size_t limit = kDefaultEditLimit;
    int firstLine = 0;
    std::size_t selStart = 0, selEnd = 0;

    // The system menu (top-level windows with WS_SYSMENU).
    HMENU systemMenu = 0;
    std::vector<MenuItem> systemMenuItems;
};

struct QueuedMessage {
    MSG msg;
    bool shift = false;
    bool alt = false;
};

}  // namespace win::user_detail

namespace win {

struct WindowManager::Impl {
    explicit Impl(WindowManagerConfig c);

    WindowManagerConfig config;
    std::map<std::string, user_detail::ClassEntry> classes;  // key: upper-cased name
    std::map<HWND, std::unique_ptr<user_detail::Window>> windows;
    std::map<HMENU, HWND> menus;  // system menu -> its window
    std::vector<HWND> zOrder;     // top-level windows, topmost first
    HWND active = 0;
    HWND focus = 0;
    uint16_t lastHandle = 0;

    std::deque<user_detail::QueuedMessage> queue;
    bool quitPending = false;
    int quitCode = 0;
    bool ended = false;       // no more input will come: every GetMessage gives WM_QUIT
    bool boxesEnded = false;  // the front end ended the run: every box gives IDCANCEL at once
    int fruitlessWaits = 0;
    int modalDepth = 0;            // modal dialog loops running
    std::vector<HWND> modalStack;  // their dialogs, innermost last
    bool shiftDown = false;        // key states of the keyboard message last taken
    bool altDown = false;

    HCURSOR cursor = 0;
    int cursorCount = 0;
    POINT cursorPos;
};

}  // namespace win

namespace win::user_detail {

WindowManager::Impl& Manager();
Window* Find(HWND h);
// A new handle: never 0, not one in use, not reused before the counter wraps.
uint16_t NewHandle();
std::string UpperName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);
int16_t Clamp16(int v);

// Window tree helpers.
HWND TopLevelOf(HWND h);
bool IsDescendant(HWND ancestor, HWND h);  // h is ancestor or inside it
RECT ScreenRect(const Window& w);
POINT ClientOrigin(const Window& w);  // screen coordinates
int NonClientTop(const Window& w);
bool EnabledWithParents(HWND h);
bool VisibleWithParents(HWND h);
HWND CreateWindowInternal(std::string_view className, std::string_view text, uint32_t style, int x,
                          int y, int width, int height, HWND parentOrOwner, int id,
                          HINSTANCE instance, bool dialog, WindowProp initial = {});
// Activation: makes top the active window (0: none), sending WM_ACTIVATE as Windows does.
void Activate(HWND top);
// The window to activate when the given one goes away: the topmost other visible, enabled
// top-level window, preferring the owner.
HWND NextToActivate(HWND leaving);
// Destroys every window, owned windows first.
void DestroyAllWindows();
// Called when the focus moves inside a dialog (default push button, saved focus).
void FocusChangedInDialog(HWND focus);
// Hooks of the controls for text set from outside (SetWindowText).
void EditTextReplaced(Window& w);

// Message queue helpers.
LRESULT Send(HWND h, UINT msg, WPARAM w, LPARAM l);
void Post(HWND h, UINT msg, WPARAM w, LPARAM l, bool shift = false, bool alt = false);
void PurgeMessagesOf(HWND h);
// What happens when a queued input message is taken from the queue (cursor shape, activation).
void InputTaken(const MSG& msg);
// No more input will come: GetMessage gives WM_QUIT from now on (see message_queue.cpp).
void EndRunForLackOfInput();
// Runs one modal loop until the dialog ends; returns its result.
int RunModalLoop(HWND dialog);

// Resources.
const Resources* ProgramResources();  // the current machine's, null for none

// The default handling of windows that are not dialogs.
LRESULT GenericDefault(HWND h, UINT msg, WPARAM w, LPARAM l);

// Dialogs.
const DialogTemplate* FindTemplate(std::string_view name);
LRESULT DialogDefault(HWND h, UINT msg, WPARAM w, LPARAM l);
HWND FirstTabStop(HWND dialog);
// Gives a control the focus as the dialog manager does (first focus, Tab, a mnemonic): an edit
// gets its whole text selected.
void FocusByKeyboard(HWND control);
HWND DialogOf(HWND control);  // the dialog whose direct child the control is, else 0
// Sends WM_COMMAND with the button's id and BN_CLICKED to its parent.
void NotifyClicked(HWND button);
// The click behaviour of a button (toggle, group check, notification).
void PressButton(HWND button);
bool IsPushButton(const Window& w);
bool IsRadioButton(const Window& w);
uint32_t ButtonKind(const Window& w);

// Window procedures of the predefined classes.
LRESULT StaticWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT EditWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DialogWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);

// Edit control state for the tree view.
int EditLineCount(const Window& w);
int EditVisibleLines(const Window& w);

// Menus and cursors.
void CreateSystemMenu(Window& w);
uint16_t CursorId(HCURSOR cursor);

}  // namespace win::user_detail
