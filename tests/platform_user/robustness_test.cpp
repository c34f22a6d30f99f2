// A long deterministic mix of input, API calls with good and bad handles, destruction and
// pumping: nothing may crash, and the focus and the active window are always live windows.
#include <random>

#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

// Ends the dialog on OK or Cancel, so a random key or click can close it in the middle of the run.
// Returning 1 for WM_INITDIALOG leaves the first focus to the dialog code.
BOOL AnyProc(HWND h, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_COMMAND && (w == IDOK || w == IDCANCEL)) {
        EndDialog(h, static_cast<int>(w));
        return 1;
    }
    return msg == WM_INITDIALOG ? 1 : 0;
}

class RobustnessTest : public UserTest {};

TEST_F(RobustnessTest, RandomInputAndCallsNeverBreakTheTree) {
    DialogTemplate t;
    t.name = "ANY";
    t.caption = "Any";
    t.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.cx = 160;
    t.cy = 100;
    t.controls = {
        Control("static", 100, SS_LEFT, "&Label", 2, 2, 40, 8),
        Control("edit", 101, WS_TABSTOP | ES_MULTILINE, "a\r\nb", 44, 2, 100, 30),
        Control("edit", 102, WS_TABSTOP, "", 44, 36, 100, 12),
        Control("button", 201, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "&One", 2, 50, 40, 10),
        Control("button", 202, BS_AUTORADIOBUTTON, "&Two", 2, 62, 40, 10),
        Control("button", 301, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "&Check", 50, 50, 40, 10),
        Control("button", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK", 2, 80, 40, 14),
        Control("button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 50, 80, 40, 14),
    };
    resources_.dialogs.push_back(t);

    // The fixed seed gives the same numbers on each run, so the round printed by a failed check
    // can be reached again.
    std::mt19937 random(12345);
    // Gives 0 to n - 1, and n must be above zero because of the remainder.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The letters match the marked ones in the labels: O for One, T for Two, C for Check, L for
    // Label. The array has 16 entries, the count given to pick below.
    const WPARAM keys[] = {VK_TAB,  VK_RETURN, VK_ESCAPE, VK_SPACE, VK_UP,     VK_DOWN,
                           VK_LEFT, VK_RIGHT,  VK_HOME,   VK_END,   VK_DELETE, VK_BACK,
                           'O',     'T',       'C',       'L'};
    HWND dialog = CreateDialog(1, "ANY", 0, AnyProc);
    ASSERT_NE(dialog, 0);
    for (int round = 0; round < 4000; ++round) {
        // The dialog is made again when an earlier round destroyed it, and otherwise about once in
        // 200 rounds. DestroyWindow may therefore get a dead handle here.
        if (!IsWindow(dialog) || pick(200) == 0) {
            DestroyWindow(dialog);
            dialog = CreateDialog(1, "ANY", 0, AnyProc);
            ASSERT_NE(dialog, 0);
        }
        // The view is read without a check, which relies on the dialog having just been found or
        // made alive. The list is built anew each round because controls can disappear.
        std::vector<HWND> handles = tree::View(dialog)->children;
        handles.push_back(dialog);
        // Adds one handle between 0 and 0xFFFF, which usually belongs to no window but may happen
        // to hit a live one.
        handles.push_back(static_cast<HWND>(pick(0x10000)));
        HWND any = handles[pick(static_cast<int>(handles.size()))];
        switch (pick(14)) {
            case 0:
                input::KeyDown(keys[pick(16)], pick(2) == 0, pick(4) == 0);
                break;
            case 1:
                input::Click(any);
                break;
            case 2:
                // Types 0 to 39 letters and a line break, also into windows that take no text.
                input::TypeText(any, std::string(static_cast<std::size_t>(pick(40)), 'x') + "\r\n");
                break;
            case 3:
                input::Char(static_cast<char>(pick(256)));
                break;
            case 4:
                SetFocus(any);
                break;
            case 5:
                // True for two of the three values, so windows are enabled more often than
                // disabled and input keeps having an effect.
                EnableWindow(any, pick(3) != 0);
                break;
            case 6:
                ShowWindow(any, pick(3) != 0 ? SW_SHOW : SW_HIDE);
                break;
            case 7:
                // Message numbers run up to 0x4FF, past WM_USER, with arbitrary parameters. A
                // handler that used such an lParam as an address without checking it could crash
                // the run.
                SendMessage(any, static_cast<UINT>(pick(0x500)), static_cast<WPARAM>(pick(0x10000)),
                            static_cast<LPARAM>(random()));
                break;
            case 8:
                // One control at a time is destroyed here, and rarely, so the dialog keeps most of
                // its controls for a while.
                if (any != dialog && pick(10) == 0) {
                    DestroyWindow(any);
                }
                break;
            case 9:
                input::Close(any);
                break;
            case 10:
                // x runs from -30 to 669 and y from -20 to 499, so negative coordinates are
                // covered.
                input::MoveMouse(POINT{static_cast<int16_t>(pick(700) - 30),
                                       static_cast<int16_t>(pick(520) - 20)});
                break;
            case 11:
                // The position runs from -5 to 14, so negative values are tried as well.
                SendMessage(any, WM_VSCROLL, static_cast<WPARAM>(pick(9)),
                            static_cast<LPARAM>(pick(20) - 5));
                break;
            case 12:
                // Width and height can be 0, and the corner can lie up to 100 to the left or
                // above.
                MoveWindow(any, pick(600) - 100, pick(400) - 100, pick(300), pick(300), false);
                break;
            default:
                SendMessage(any, EM_LIMITTEXT, static_cast<WPARAM>(pick(50)), 0);
                break;
        }
        // The action may have destroyed the dialog, and then the messages are dispatched without
        // it. The checks come after draining, when posted effects have been handled too.
        DrainQueue(IsWindow(dialog) ? dialog : 0);
        HWND focus = GetFocus();
        HWND active = GetActiveWindow();
        ASSERT_TRUE(focus == 0 || IsWindow(focus)) << round;
        ASSERT_TRUE(active == 0 || IsWindow(active)) << round;
        // GetDlgItem gives 0 once the control or its dialog is gone, and the length check is
        // skipped.
        if (HWND edit = GetDlgItem(dialog, 102)) {
            ASSERT_LE(GetWindowTextLength(edit), 30000) << round;
        }
    }
}

}  // namespace
}  // namespace usertest
