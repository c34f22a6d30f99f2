/*
 * Runs the converter's dialog: fills in the data directory at the start, converts it on request
 * and ends the program when the window closes. WNDPROC takes the window's messages, fetches the
 * state from the window's property and hands the work to the handlers above it. The handlers share
 * that state: its command line supplies the first directory, and its focusControl carries the
 * focus from one activation to the next. A conversion runs inside the handling of its command,
 * which returns only when the walk has ended.
 */
#include "vtlimage/walk/main_window.h"

#include <string>

#include "platform/kernel/kernel.h"
#include "vtlimage/resources/dialog_ids.h"
#include "vtlimage/resources/string_ids.h"
#include "vtlimage/walk/directory_walk.h"
#include "vtlimage/walk/image_state.h"
#include "vtlimage/walk/report_message.h"

namespace vtlimage {

namespace {

// Room for a directory of at most 128 characters, terminator included.
constexpr std::size_t kDirectorySize = 129;
constexpr std::size_t kStringSize = 256;
constexpr char kProfileSection[] = "vantrel";
constexpr char kProfileKey[] = "data";

void EnableProgressLabels(win::HWND window, bool enable) {
    win::EnableWindow(win::GetDlgItem(window, ID_CATEGORY_LABEL), enable);
    win::EnableWindow(win::GetDlgItem(window, ID_ITEM_LABEL), enable);
}

// The command line takes precedence over the profile entry, which is read only when the command
// line is empty; with neither, the directory field is left as it was.
void OnStart(ImageConverterState& state, win::HWND window) {
    win::SetFocus(win::GetDlgItem(window, ID_DIRECTORY));
    win::SetDlgItemText(window, ID_STATUS,
                        win::LoadString(state.instance, IDS_SELECT_CONVERT, kStringSize));
    EnableProgressLabels(window, false);
    if (!state.commandLine.empty()) {
        win::SetDlgItemText(window, ID_DIRECTORY, state.commandLine);
        return;
    }
    const std::string directory =
        win::GetProfileString(kProfileSection, kProfileKey, "", kDirectorySize);
    if (!directory.empty()) {
        win::SetDlgItemText(window, ID_DIRECTORY, directory);
    }
}

void OnConvert(ImageConverterState& state, win::HWND window) {
    const std::string directory = win::GetDlgItemText(window, ID_DIRECTORY, kDirectorySize);
    if (directory.empty()) {
        ReportMessage(state.instance, window, MSG_NO_DIRECTORY);
        return;
    }
    const std::string question = win::LoadString(state.instance, IDS_BACKUP_WARNING, kStringSize);
    if (win::MessageBox(window, question, kMessageCaption,
                        win::MB_ICONQUESTION | win::MB_OKCANCEL) == win::IDCANCEL) {
        return;
    }
    EnableProgressLabels(window, true);
    WalkDataDirectory(state, window, directory);
    EnableProgressLabels(window, false);
    state.focusControl = win::GetDlgItem(window, ID_CANCEL);
    win::SetFocus(state.focusControl);
}

win::LRESULT OnActivate(ImageConverterState& state, win::HWND window, bool active) {
    if (active) {
        // Still 0 before the first deactivation or conversion, or when GetFocus found no focus at
        // the last deactivation; Cancel then takes it.
        if (state.focusControl == 0) {
            state.focusControl = win::GetDlgItem(window, ID_CANCEL);
        }
        win::SetFocus(state.focusControl);
    } else {
        state.focusControl = win::GetFocus();
    }
    return 1;
}

}  // namespace

win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Outside the run (a window may still get messages after the entry point has returned) the
    // messages that work on the state have their default handling.
    ImageConverterState* state = StateOf(window);
    switch (message) {
        case win::WM_CREATE:
            // Posted rather than called, because a dialog's controls are created after its own
            // WM_CREATE and OnStart needs them; the command line, too, is stored only after
            // CreateDialog returns.
            win::PostMessage(window, IM_START, 0, 0);
            return win::DefWindowProc(window, message, wParam, lParam);
        case IM_START:
            if (state == nullptr) {
                break;
            }
            OnStart(*state, window);
            return 0;
        case win::WM_COMMAND:
            if (wParam == ID_CONVERT && state != nullptr) {
                OnConvert(*state, window);
                return 0;
            }
            // Works without the state too. WM_CLOSE gets its default handling, which destroys the
            // window, and WM_DESTROY then ends the message loop.
            if (wParam == ID_CANCEL) {
                win::PostMessage(window, win::WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case win::WM_ACTIVATE:
            if (state == nullptr) {
                break;
            }
            return OnActivate(*state, window, wParam != 0);
        case win::WM_DESTROY:
            win::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace vtlimage
