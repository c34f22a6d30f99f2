// The USER services: window classes and procedures, the window tree, the message queue,
// dialogs from templates, controls, message boxes, the system menu, cursors and string
// resources. All state belongs to the window manager installed as current (see
// WindowManager); launch installs one per run, tests build their own.
//
// Coordinates are pixels. Dialog templates are in dialog units, converted with fixed base
// units: one dialog unit is 2 pixels across and 2 pixels down (a character cell of the
// dialog font is 8 by 16 pixels, so 4 by 8 dialog units).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/kernel.h"

namespace win {

using HWND = uint16_t;  // 0 is none
using HMENU = uint16_t;
using HCURSOR = uint16_t;
using HICON = uint16_t;
using UINT = unsigned;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using BOOL = int;

struct RECT {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};
struct POINT {
    int16_t x = 0, y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};
inline LPARAM MAKELPARAM(uint16_t low, uint16_t high) {
    return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
inline uint16_t LOWORD(LPARAM l) {
    return static_cast<uint16_t>(static_cast<uint32_t>(l) & 0xFFFF);
}
inline uint16_t HIWORD(LPARAM l) {
    return static_cast<uint16_t>(static_cast<uint32_t>(l) >> 16);
}

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages ----
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;  // wParam: 0 inactive, 1 active
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;  // wParam: id; lParam: low word control, high word code
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_USER = 0x0400;

// Edit control messages.
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_SCROLL = WM_USER + 5;
inline constexpr UINT EM_LINESCROLL = WM_USER + 6;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
// Button messages.
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;

// Notification codes in the high word of WM_COMMAND's lParam.
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr uint16_t EN_CHANGE = 0x0300;

// Scroll codes (WM_VSCROLL wParam).
inline constexpr WPARAM SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                        SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7,
                        SB_ENDSCROLL = 8;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                         DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
                         DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040,
                         DLGC_WANTCHARS = 0x0080, DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;

// Virtual keys (WM_KEYDOWN wParam).
inline constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                        VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                        VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                        VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;

// System commands (WM_SYSCOMMAND wParam).
inline constexpr WPARAM SC_CLOSE = 0xF060;

// PeekMessage.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// ---- Styles ----
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                          WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                          WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                          WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                          WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                          WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t DS_LOCALEDIT = 0x20, DS_MODALFRAME = 0x80;
inline constexpr uint32_t SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_BLACKFRAME = 0x7,
                          SS_GRAYRECT = 0x5, SS_LEFTNOWORDWRAP = 0xC, SS_NOPREFIX = 0x80;
inline constexpr uint32_t ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40,
                          ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2,
                          BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7,
                          BS_AUTORADIOBUTTON = 0x9;
// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;

// Button check states.
inline constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1;

// ---- Window classes and windows ----

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    int hbrBackground = 0;  // colour index + 1
    std::string lpszMenuName;
    std::string lpszClassName;
};

// Fails (false) when the name is taken. The predefined classes "static", "edit" and "button"
// exist from the start.
bool RegisterClass(const WNDCLASS& wc);

// The default position: as x (or y) of a top-level window or of a dialog template, the window
// is centred on the screen across (or down).
inline constexpr int16_t CW_USEDEFAULT = INT16_MIN;

// Creates a window; x, y, width and height in pixels (a child's relative to its parent's client
// area). Sends WM_CREATE, then WM_SIZE and WM_MOVE. 0 on failure.
HWND CreateWindow(std::string_view className, std::string_view text, uint32_t style, int x, int y,
                  int width, int height, HWND parent, int id, HINSTANCE instance);
// Sends WM_DESTROY to the window and then to its children, and removes them.
bool DestroyWindow(HWND h);
bool IsWindow(HWND h);
HWND GetParent(HWND h);
int GetDlgCtrlID(HWND h);
uint32_t GetWindowStyle(HWND h);

// A window's named properties: data a program attaches to a window and reaches again from the
// handle in its window procedures. Names match without regard to case. The data stays the
// program's (the platform never reads it); a window's properties go with it when it is
// destroyed, after its WM_DESTROY.
bool SetProp(HWND h, std::string_view name, void* data);  // false for an unknown window
void* GetProp(HWND h, std::string_view name);             // nullptr when there is none
void* RemoveProp(HWND h, std::string_view name);          // returns the data, nullptr if none

// Removes a window's property when it goes out of scope, so that data living as long as a scope
// (a program's run) is never reached from a window that outlives it.
class PropRemover {
  public:
    PropRemover(HWND window, std::string_view name) : window_(window), name_(name) {}
    ~PropRemover() { RemoveProp(window_, name_); }
    PropRemover(const PropRemover&) = delete;
    PropRemover& operator=(const PropRemover&) = delete;

  private:
    HWND window_;
    std::string name_;
};

// A property a window has before its first message (WM_CREATE): the data a window procedure
// would take from its creation parameter. An empty name gives none.
struct WindowProp {
    std::string_view name;
    void* data = nullptr;
};

// The window's extra bytes: as many as its class registered (cbWndExtra), zero when it is made,
// read and written at a byte offset as little-endian words (2 bytes) and longs (4 bytes). An
// offset that leaves no room for the value gives 0 and changes nothing. The setters return the
// value they replace.
uint16_t GetWindowWord(HWND h, int offset);
uint16_t SetWindowWord(HWND h, int offset, uint16_t value);
int32_t GetWindowLong(HWND h, int offset);
int32_t SetWindowLong(HWND h, int offset, int32_t value);

// Subclassing: the window procedure of one window (stands for GetWindowLong/SetWindowLong with
// the window-procedure index). SetWindowProc returns the procedure it replaces.
WNDPROC GetWindowProc(HWND h);
WNDPROC SetWindowProc(HWND h, WNDPROC proc);
LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

bool SetWindowText(HWND h, std::string_view text);
// The text, cut to size - 1 characters.
std::string GetWindowText(HWND h, std::size_t size = 0x10000);
int GetWindowTextLength(HWND h);

bool ShowWindow(HWND h, int command);  // returns whether it was visible before
bool IsWindowVisible(HWND h);
// Nothing is painted: WM_PAINT is never sent; these only check the handle.
bool UpdateWindow(HWND h);
bool InvalidateRect(HWND h, const RECT* rect, bool erase);
bool EnableWindow(HWND h, bool enable);  // returns true when it was disabled before
bool IsWindowEnabled(HWND h);
HWND SetFocus(HWND h);  // returns the window that had it
HWND GetFocus();
HWND GetActiveWindow();

bool MoveWindow(HWND h, int x, int y, int width, int height, bool repaint);
bool GetWindowRect(HWND h, RECT& rect);  // screen coordinates, frame included
bool GetClientRect(HWND h, RECT& rect);  // 0,0 at the client's top left
bool ScreenToClient(HWND h, POINT& p);
bool ClientToScreen(HWND h, POINT& p);

// ---- The message queue ----

bool PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int exitCode);
LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l);
// Takes the next message, waiting for one: when the queue is empty the front end is asked for
// input (FrontEnd::Wait). Returns false for WM_QUIT (its wParam is in msg.wParam).
// When no more input will come (the front end answers End, there is no front end, or it keeps
// answering Input without giving any), the platform ends the program: inside a modal dialog's
// loop GetMessage gives WM_QUIT, so DialogBox returns 0 and the program goes on; outside any
// modal loop every window is destroyed (WM_DESTROY as usual), what is queued is dropped, and
// WM_QUIT comes with exit code 1. From then on GetMessage gives WM_QUIT (code 1) at once and
// PeekMessage shows it, so such a run never blocks.
bool GetMessage(MSG& msg, HWND filter = 0, UINT first = 0, UINT last = 0);
// Looks at the next message without waiting; PM_REMOVE takes it.
bool PeekMessage(MSG& msg, HWND filter, UINT first, UINT last, UINT remove);
bool TranslateMessage(const MSG& msg);
LRESULT DispatchMessage(const MSG& msg);
// Dialog navigation for a modeless dialog: Tab and Shift-Tab, arrows in radio groups, Enter
// (the default button), Escape (IDCANCEL), mnemonics. True when it took the message.
bool IsDialogMessage(HWND dialog, MSG& msg);

// ---- Dialogs ----

// Every control of a template is made a visible child window (WS_CHILD | WS_VISIBLE are added,
// as the resource compiler does); the other style bits are taken as written.
struct ControlTemplate {
    std::string className;  // "static", "edit", "button" or a registered class
    int id = 0;
    uint32_t style = 0;  // WS_*, and the class's own style bits
    std::string text;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    std::string name;       // resource name, matched without regard to case
    std::string className;  // empty: the platform's dialog class
    std::string caption;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units, relative to the owner's client area
    std::vector<ControlTemplate> controls;
};

// A program's resources: its string table and dialog templates, declared in its resources
// folder and handed to launch.
struct Resources {
    std::map<UINT, std::string> strings;
    std::vector<DialogTemplate> dialogs;
    std::vector<std::string> icons;  // icon resource names, matched without regard to case
};

// The string's text cut to size - 1 characters; empty when there is no such string.
std::string LoadString(HINSTANCE instance, UINT id, std::size_t size);

// A modeless dialog: with a class name in the template its class procedure serves it; else
// the platform's dialog procedure calls dialogProc. Not shown unless the template says
// WS_VISIBLE. 0 on failure.
HWND CreateDialog(HINSTANCE instance, std::string_view templateName, HWND owner,
                  DLGPROC dialogProc);
// The same with a property the dialog has from its first message on.
HWND CreateDialog(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc,
                  WindowProp initial);
// A modal dialog with its own message loop; the owner is disabled while it runs (from before
// WM_INITDIALOG until the dialog ends). Returns the value given to EndDialog, -1 when it cannot
// be made, 0 when the loop ended for another reason (WM_QUIT, the dialog destroyed).
int DialogBox(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc);
int DialogBoxParam(HINSTANCE instance, std::string_view templateName, HWND owner,
                   DLGPROC dialogProc, LPARAM initParam);
// The same with a property the dialog has from its first message on.
int DialogBox(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc,
              WindowProp initial);
bool EndDialog(HWND dialog, int result);
// The template name a dialog was made from (empty for other windows).
std::string DialogTemplateName(HWND h);

HWND GetDlgItem(HWND dialog, int id);
std::string GetDlgItemText(HWND dialog, int id, std::size_t size);
bool SetDlgItemText(HWND dialog, int id, std::string_view text);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l);
bool CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// Dialog units to pixels for this dialog.
bool MapDialogRect(HWND dialog, RECT& rect);

// ---- Message boxes ----
inline constexpr UINT MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ABORTRETRYIGNORE = 0x0002,
                      MB_YESNOCANCEL = 0x0003, MB_YESNO = 0x0004, MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONHAND = 0x0010, MB_ICONSTOP = 0x0010, MB_ICONQUESTION = 0x0020,
                      MB_ICONEXCLAMATION = 0x0030, MB_ICONASTERISK = 0x0040,
                      MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7;

// Shows a modal box and returns the ID of the button pressed. The owner may be a window of a
// previous instance (its handle as that instance published it). 0 when no box can be shown.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// ---- Menus ----
inline constexpr UINT MF_STRING = 0x0000, MF_SEPARATOR = 0x0800, MF_APPEND = 0x0100,
                      MF_GRAYED = 0x0001;
HMENU GetSystemMenu(HWND h, bool revert);
// Appends an item (MF_APPEND) or a separator to a menu; choosing an item of the system menu
// sends WM_SYSCOMMAND with its id.
bool ChangeMenu(HMENU menu, UINT position, std::string_view text, UINT id, UINT flags);

// ---- Cursors and icons ----
inline constexpr uint16_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514;
inline constexpr uint16_t IDI_APPLICATION = 32512;
// instance 0 with a system cursor id; a program's own cursors are not used here.
HCURSOR LoadCursor(HINSTANCE instance, uint16_t id);
HCURSOR SetCursor(HCURSOR cursor);  // returns the previous cursor
HCURSOR GetCursor();
int ShowCursor(bool show);  // returns the new display count
bool GetCursorPos(POINT& p);
// instance 0 with "IDI_APPLICATION" (or "#32512"): the system icon; else an icon the
// program's resources name. 0 for an unknown name.
HICON LoadIcon(HINSTANCE instance, std::string_view name);

}  // namespace win
