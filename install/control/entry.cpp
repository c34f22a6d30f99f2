/*
 * Starts the installer, refuses a second instance, and runs the message loop until the program
 * quits. RunInstaller fills a state made by its caller, creates the main window and posts
 * IM_START, so the installation itself is driven by messages inside the loop. WinMain and Run
 * differ only in what they return: the exit code or the outcome kept in the state.
 */
#include "install/control/entry.h"

#include "install/control/busy_cursor.h"
#include "install/control/main_window.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/messages.h"
#include "platform/kernel/kernel.h"

namespace install {

namespace {
constexpr std::string_view kHardDiskSwitch = "/HD";
}

int RunInstaller(InstallerState& st, win::HINSTANCE instance, win::HINSTANCE previous,
                 std::string_view commandLine) {
    // The low byte holds the major version: 0x0A03 for Windows 3.10 gives 3.
    st.majorVersion = static_cast<uint16_t>(win::GetVersion() & 0xFF);
    st.script.messages.instance = instance;

    if (previous != 0) {
        // The message texts and the owner window are taken from the first instance. If that one
        // has not published its window yet, the message has no owner.
        st.script.messages.instance = previous;
        BuildCaption(st, "");
        win::HWND first = win::GetInstanceData(previous, kInstallerWindowVariable).value_or(0);
        ShowInstallMessage(st.script, {.owner = first,
                                       .number = InfoMessage::AlreadyRunning,
                                       .caption = Text(st.captionText),
                                       .style = win::MB_OK | win::MB_ICONEXCLAMATION});
        return 0;
    }
    if (!RegisterMainWindowClass(st)) {
        return 0;
    }
    st.instance = instance;
    st.hardDiskSwitch = commandLine == kHardDiskSwitch;
    // The arrow becomes the active cursor and the cursor shows for the whole run.
    BeginBusyCursor(st, win::IDC_ARROW);

    st.installerWindow = CreateMainWindow(st);
    if (st.installerWindow == 0) {
        return 0;
    }
    // The window holds the state for the run alone (its windows go with the machine).
    win::PropRemover released(st.installerWindow, kStateProperty);
    // The owner and the published window are set before the loop can dispatch IM_START, because a
    // posted message waits in the queue.
    st.script.messages.owner = st.installerWindow;
    win::PublishInstanceData(kInstallerWindowVariable, st.installerWindow);
    win::PostMessage(st.installerWindow, IM_START, 0, 0);

    win::MSG msg;
    while (win::GetMessage(msg)) {
        // Keyboard input such as Tab is handled here as in a dialog; a message taken this way must
        // not be dispatched again.
        if (!win::IsDialogMessage(st.installerWindow, msg)) {
            win::TranslateMessage(msg);
            win::DispatchMessage(msg);
        }
    }
    // The loop ends at WM_QUIT, whose wParam carries the exit code.
    return msg.wParam;
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int /*show: not used*/) {
    InstallerState state;
    return RunInstaller(state, instance, previous, commandLine);
}

platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int /*show: not used*/) {
    InstallerState state;
    // The exit code is dropped because the caller wants the outcome, which must be read before the
    // state goes out of scope.
    RunInstaller(state, instance, previous, commandLine);
    return state.outcome;
}

}  // namespace install
