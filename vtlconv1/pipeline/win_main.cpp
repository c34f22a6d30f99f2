/*
 * Starts the converter and runs its message loop. RunConverter turns away a second instance,
 * registers the window class, creates the dialog with the state attached, and posts CVM_INIT, so
 * that the start-up tests run from the loop. WinMain and Run each make a fresh state for it; the
 * first returns the exit code, the second the outcome left in the state.
 */
#include "vtlconv1/pipeline/win_main.h"

#include <optional>

#include "platform/kernel/kernel.h"
#include "vtlconv1/pipeline/conversion_steps.h"
#include "vtlconv1/pipeline/converter_state.h"
#include "vtlconv1/pipeline/directory_tests.h"
#include "vtlconv1/pipeline/main_window.h"
#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

constexpr int kDialogClassExtraBytes = 30;
constexpr int kWindowBackground = 6;  // the window colour + 1

bool RegisterConvertClass(win::HINSTANCE instance) {
    win::WNDCLASS wc;
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = WNDPROC;
    wc.cbClsExtra = 0;
    // The low byte of GetVersion is the major version. From 3 on, a dialog with a class of its own
    // needs these extra window bytes for the dialog manager's data.
    wc.cbWndExtra = (win::GetVersion() & 0xFF) >= 3 ? kDialogClassExtraBytes : 0;
    wc.hInstance = instance;
    wc.hIcon = win::LoadIcon(instance, kIconName);
    wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
    wc.hbrBackground = kWindowBackground;
    wc.lpszClassName = std::string(kClassName);
    return win::RegisterClass(wc);
}

}  // namespace

int RunConverter(ConverterState& state, win::HINSTANCE instance, win::HINSTANCE previous,
                 std::string_view commandLine) {
    state.instance = instance;
    // The callback holds a reference, so the state must outlive each use of it.
    state.step.advanceProgress = [&state] { AdvanceProgress(state, false); };

    if (previous != 0) {
        std::optional<uint16_t> other = win::GetInstanceData(previous, kMainWindowVariable);
        // If the earlier instance has published no window, the box has no owner.
        ShowMessage(instance, other.value_or(0), IDS_ALREADY_RUNNING);
        return 0;
    }
    if (!RegisterConvertClass(instance)) {
        return 0;
    }
    win::HWND window = win::CreateDialog(instance, kDialogName, 0, nullptr, StateProperty(state));
    if (window == 0) {
        return 0;
    }
    // The window holds the state for the run alone (its windows go with the machine).
    win::PropRemover released(window, kStateProperty);
    win::PublishInstanceData(kMainWindowVariable, window);
    // OnInit reads what this call leaves in the state, so it must come before the loop handles
    // CVM_INIT.
    TakeCommandLine(state, commandLine);
    win::PostMessage(window, CVM_INIT, 0, 0);

    win::MSG msg;
    while (win::GetMessage(msg)) {
        // Dialog keys such as Tab and Enter are handled here and must not be dispatched a second
        // time.
        if (!win::IsDialogMessage(window, msg)) {
            win::TranslateMessage(msg);
            win::DispatchMessage(msg);
        }
    }
    // GetMessage ended on WM_QUIT, whose wParam is the code given to PostQuitMessage; WNDPROC
    // passes 0.
    return msg.wParam;
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int /*show*/) {
    ConverterState state;
    return RunConverter(state, instance, previous, commandLine);
}

platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int /*show*/) {
    ConverterState state;
    RunConverter(state, instance, previous, commandLine);
    return state.outcome;
}

}  // namespace vtlconv1
