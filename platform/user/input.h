// Input as a person gives it, turned into the messages a real user's keys and clicks make.
// Front ends call these while the platform waits for them (FrontEnd::Wait) or at any time
// between messages.
//
// Like hardware input, each call only queues messages (posted, in call order); the program
// sees them when its message loop takes them, so dialog navigation applies where the program
// runs IsDialogMessage and inside the platform's modal dialog loops. Each call returns false,
// and queues nothing, when the input cannot be given (an unknown handle, a disabled or hidden
// target, a window of the wrong kind).
//
// Every call works on the current window manager (see window_manager.h).
#pragma once

#include <string_view>

#include "platform/user/user.h"

namespace win::input {

// A key pressed (and released) with the focus window as target (the active window when no
// window has the focus): WM_KEYDOWN, or WM_SYSKEYDOWN when alt is held. shift and alt are the
// states of the Shift and Alt keys as the message is handled. Letter keys are 'A'..'Z', digit
// keys '0'..'9'. TranslateMessage turns the message into WM_CHAR (WM_SYSCHAR with alt).
bool KeyDown(WPARAM vk, bool shift = false, bool alt = false);

// A character typed: WM_CHAR to the focus window.
bool Char(char c);

// A click (WM_LBUTTONDOWN then WM_LBUTTONUP at the window's centre; the mouse moves there, as
// GetCursorPos then reports) on a visible, enabled window whose parents are visible and
// enabled. The click activates the window's top-level window. The controls act on it as they do for
// a mouse click: a control takes the focus; a push button sends WM_COMMAND (its id, BN_CLICKED) to
// its parent (a dialog's procedure); an auto check box toggles and notifies; an auto radio button
// checks itself, unchecks the others of its group and notifies; a plain check box or radio button
// only notifies; an edit takes the focus.
bool Click(HWND h);

// Replaces the whole text of an edit control as typing would: a click gives it the focus, all
// of its text is selected and the characters of text are typed over it (WM_CHAR each; a
// backspace when text is empty). The edit keeps at most its EM_LIMITTEXT limit; a read-only
// edit keeps its text. In a single-line edit line breaks cannot be typed and are left out; in
// a multi-line edit "\r\n", "\n" and "\r" each type one line break.
bool TypeText(HWND edit, std::string_view text);

// Chooses an item of a top-level window's system menu: WM_SYSCOMMAND with the item's id.
// False for an id that is not in the menu, a separator or a grayed item.
bool ChooseSystemMenuItem(HWND top, UINT id);

// Closes a top-level window as its Close item would: WM_SYSCOMMAND with SC_CLOSE, which
// DefWindowProc turns into WM_CLOSE.
bool Close(HWND top);

// Moves the mouse to a screen point: GetCursorPos reports it at once, and WM_MOUSEMOVE (client
// coordinates in lParam) goes to the innermost visible window under the point, if any.
bool MoveMouse(POINT screen);

// Ends the run, as a person switching the machine off would: no more input will come. Every
// GetMessage from then on gives WM_QUIT (after a modal dialog loop has ended, every window is
// destroyed first, as when a wait gets no input), and every message box, the one being answered
// included, returns IDCANCEL at once without being shown, so the program's own loops end by
// their ordinary returns.
void EndRun();

}  // namespace win::input
