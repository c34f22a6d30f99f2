/*
 * Starts the program: a second instance only reports that and leaves, while the first registers
 * the window class, creates the dialog and pumps messages until WM_QUIT. WinMain and Run each make
 * a state for the run and hand it to RunImageConverter; one returns the exit code, the other the
 * outcome left in the state.
 */
#include "vtlimage/walk/win_main.h"

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "vtlimage/resources/dialog_ids.h"
#include "vtlimage/resources/string_ids.h"
#include "vtlimage/walk/image_state.h"
#include "vtlimage/walk/main_window.h"
#include "vtlimage/walk/report_message.h"

namespace vtlimage {

namespace {

constexpr int kWindowExtraBytes = 30;  // under Windows 3 and later

}  // namespace

int RunImageConverter(ImageConverterState& state, win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show) {
    state.instance = instance;
    // For Windows 3.10 the low word of GetVersion is 0x0A03, so the mask gives 3.
    state.windowsMajor = static_cast<uint8_t>(win::GetVersion() & 0xFF);

    if (previous != 0) {
        const win::HWND firstWindow =
            win::GetInstanceData(previous, kMainWindowVariable).value_or(0);
        ReportMessage(instance, firstWindow, MSG_ALREADY_RUNNING);
        return 0;
    }

    win::WNDCLASS wc;
    wc.style = win::CS_VREDRAW | win::CS_HREDRAW;
    wc.lpfnWndProc = WNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = state.windowsMajor >= 3 ? kWindowExtraBytes : 0;
    wc.hInstance = instance;
    wc.hIcon = win::LoadIcon(instance, kIconName);
    wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
    wc.hbrBackground = win::GetStockObject(win::WHITE_BRUSH);
    wc.lpszClassName = kClassName;
    if (!win::RegisterClass(wc)) {
        return 0;
    }

    state.mainWindow = win::CreateDialog(instance, kDialogName, 0, nullptr, StateProperty(state));
    if (state.mainWindow == 0) {
        return 0;
    }
    // The window holds the state for the run alone (its windows go with the machine).
    win::PropRemover released(state.mainWindow, kStateProperty);
    win::PublishInstanceData(kMainWindowVariable, state.mainWindow);
    if (state.windowsMajor < 3) {
        ReportMessage(instance, state.mainWindow, MSG_OLD_WINDOWS);
        return 0;
    }

    // Set before the loop starts, since OnStart reads it when the posted IM_START is dispatched.
    state.commandLine = std::string(commandLine);
    win::ShowWindow(state.mainWindow, show);
    win::UpdateWindow(state.mainWindow);

    win::MSG msg;
    while (win::GetMessage(msg)) {
        // IsDialogMessage itself dispatches what it handles, such as the Tab key, so those
        // messages must not be dispatched again here. The IsWindow test skips it once the dialog
        // is destroyed and its handle is stale.
        if (!win::IsWindow(state.mainWindow) || !win::IsDialogMessage(state.mainWindow, msg)) {
            win::TranslateMessage(msg);
            win::DispatchMessage(msg);
        }
    }
    return msg.wParam;
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show) {
    // Outlives the window's pointer to it, since RunImageConverter removes the property before it
    // returns.
    ImageConverterState state;
    return RunImageConverter(state, instance, previous, commandLine, show);
}

platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show) {
    ImageConverterState state;
    RunImageConverter(state, instance, previous, commandLine, show);
    return state.outcome;
}

}  // namespace vtlimage
