// Dialogs from templates: a modeless dialog of a registered class, modal dialogs and their
// results, nested modal loops, activation around them.
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

// Registers three templates before each test. MAINDLG names a window class of its own, so its
// messages reach the logging procedure; Ask and INNER name none and are driven by the dialog
// procedure passed to DialogBox.
class DialogTest : public UserTest {
  protected:
    void SetUp() override {
        RegisterTestClasses();
        DialogTemplate main;
        main.name = "MAINDLG";
        main.className = "TestDialogClass";
        main.caption = "Main";
        main.style = WS_CAPTION | WS_SYSMENU;
        main.x = 40;
        main.y = 20;
        main.cx = 200;
        main.cy = 100;
        main.controls = {
            Control("static", 100, SS_LEFT, "&Name:", 4, 6, 40, 8),
            Control("edit", 101, WS_BORDER | WS_TABSTOP, "", 48, 4, 100, 12),
            Control("button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK", 10, 80, 50, 14),
            Control("button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 70, 80, 50, 14),
        };
        resources_.dialogs.push_back(main);

        DialogTemplate ask;
        ask.name = "Ask";
        ask.caption = "Ask";
        ask.style = WS_CAPTION | DS_MODALFRAME;
        ask.x = 10;
        ask.y = 10;
        ask.cx = 100;
        ask.cy = 50;
        ask.controls = {
            Control("button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 5, 30, 40, 14),
            Control("button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 55, 30, 40, 14),
        };
        resources_.dialogs.push_back(ask);
        // Differs from Ask in name alone, which is how the nested test tells from a wait request
        // which loop is running.
        DialogTemplate inner = ask;
        inner.name = "INNER";
        resources_.dialogs.push_back(inner);
    }
};

TEST_F(DialogTest, ModelessDialogOfARegisteredClassFromATemplate) {
    HWND d = CreateDialog(1, "maindlg", 0, nullptr);  // the name matches without regard to case
    ASSERT_NE(d, 0);
    EXPECT_EQ(DialogTemplateName(d), "MAINDLG");
    EXPECT_FALSE(IsWindowVisible(d));  // the template does not say WS_VISIBLE
    // No dialog procedure was passed, so the class's own procedure handles the messages.
    EXPECT_EQ(GetWindowProc(d), &LoggingWndProc);
    EXPECT_EQ(GetWindowText(d), "Main");

    // The class procedure saw WM_CREATE, then WM_MOVE with the client origin, then
    // WM_INITDIALOG after the controls were made.
    ASSERT_FALSE(LoggedOf(WM_CREATE).empty());
    auto moves = LoggedOf(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The template's 40,20 in dialog units is 80,40 in pixels, and the caption adds 16 to the top
    // of the client area.
    EXPECT_EQ(LOWORD(moves[0].lParam), 80);
    EXPECT_EQ(HIWORD(moves[0].lParam), 40 + 16);
    auto inits = LoggedOf(WM_INITDIALOG);
    ASSERT_EQ(inits.size(), 1u);
    // wParam carries the control that is to get the focus; the label with id 100 comes earlier but
    // is no tab stop.
    EXPECT_EQ(inits[0].wParam, GetDlgItem(d, 101));  // the first tab stop

    // Dialog units are 2 pixels; the caption bar is 16 pixels above the client area.
    RECT r;
    ASSERT_TRUE(GetWindowRect(d, r));
    // The template's 200 by 100 units become a client area of 400 by 200 pixels; the caption's 16
    // are added to the window's height, not taken from the client area.
    EXPECT_EQ(r, (RECT{80, 40, 480, 40 + 16 + 200}));
    ASSERT_TRUE(GetClientRect(d, r));
    EXPECT_EQ(r, (RECT{0, 0, 400, 200}));
    HWND edit = GetDlgItem(d, 101);
    ASSERT_NE(edit, 0);
    EXPECT_EQ(GetDlgCtrlID(edit), 101);
    EXPECT_EQ(GetParent(edit), d);
    ASSERT_TRUE(GetWindowRect(edit, r));
    // The edit's 48,4 in units is 96,8 in pixels from the client origin 80,56, and its size of 100
    // by 12 units is 200 by 24 pixels.
    EXPECT_EQ(r, (RECT{80 + 96, 56 + 8, 80 + 96 + 200, 56 + 8 + 24}));
    POINT p{r.left, r.top};
    ASSERT_TRUE(ScreenToClient(d, p));
    EXPECT_EQ(p, (POINT{96, 8}));
    EXPECT_EQ(GetWindowStyle(edit) & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    EXPECT_EQ(GetDlgItemText(d, 100, 100), "&Name:");
    // The size counts the terminating null, so 3 leaves two characters.
    EXPECT_EQ(GetDlgItemText(d, 100, 3), "&N");
    RECT units{1, 2, 3, 4};
    ASSERT_TRUE(MapDialogRect(d, units));
    EXPECT_EQ(units, (RECT{2, 4, 6, 8}));

    // Moving sends WM_MOVE again.
    Log().clear();
    ASSERT_TRUE(MoveWindow(d, 0, 0, 300, 200, false));
    moves = LoggedOf(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(0, 16));
    // The edit itself was not moved, but its screen position follows the parent's new client
    // origin of 0,16.
    ASSERT_TRUE(GetWindowRect(edit, r));
    EXPECT_EQ(r.left, 96);
    EXPECT_EQ(r.top, 16 + 8);
}

TEST_F(DialogTest, TheDefaultPositionCentresAcross) {
    // Starts from MAINDLG; the copy needs a name of its own so that the lookup by name finds it
    // and not the original.
    DialogTemplate t = resources_.dialogs[0];
    t.name = "CENTRED";
    t.x = CW_USEDEFAULT;
    t.y = 0;
    resources_.dialogs.push_back(t);
    HWND d = CreateDialog(1, "CENTRED", 0, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(d, r));
    // The default applies across only: y stays at the template's 0, and the height is 200 plus 16
    // for the caption.
    EXPECT_EQ(r, (RECT{120, 0, 520, 216}));  // (640 - 400) / 2
}

TEST_F(DialogTest, DefaultHandlingOfAClassDialogDestroysItOnClose) {
    HWND d = CreateDialog(1, "MAINDLG", 0, nullptr);
    ASSERT_NE(d, 0);
    HWND edit = GetDlgItem(d, 101);
    // Cleared so that the messages of creation do not mix with those of closing.
    Log().clear();
    SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0);  // -> WM_CLOSE -> DestroyWindow
    EXPECT_FALSE(IsWindow(d));
    EXPECT_FALSE(IsWindow(edit));
    auto destroys = LoggedOf(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 1u);  // the children's procedures are not logging ones
    EXPECT_EQ(destroys[0].hwnd, d);
    ASSERT_EQ(LoggedOf(WM_CLOSE).size(), 1u);
}

TEST_F(DialogTest, ShowingActivatesAndTheDialogManagerRestoresFocus) {
    HWND d = CreateDialog(1, "MAINDLG", 0, nullptr);
    Log().clear();
    ShowWindow(d, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), d);
    auto activations = LoggedOf(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].wParam, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));  // the first tab stop
    // Moves the focus off the first tab stop, so that hiding this button has a visible effect.
    SetFocus(GetDlgItem(d, IDCANCEL));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDCANCEL));
    // A hidden or disabled control gives the focus back to the dialog, which passes it on.
    ShowWindow(GetDlgItem(d, IDCANCEL), SW_HIDE);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));
    EnableWindow(GetDlgItem(d, 101), false);
    // With the edit disabled as well, the expected result is no focus at all, not a move on to OK.
    EXPECT_EQ(GetFocus(), 0);
}

// Dialog procedures for the modal tests.
HWND modalSeen = 0;
// Written by AskProc on WM_INITDIALOG, as modalSeen is, and read by the test once DialogBox has
// returned.
bool ownerDisabledDuringDialog = false;
// A test that checks the owner's state must set this before it opens the dialog, since AskProc
// looks at it during initialisation.
HWND mainForModal = 0;
// Ends with 10 for OK and 20 for Cancel, values that differ from the button ids, so a test can see
// that the result comes from EndDialog and not from the command.
BOOL AskProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            modalSeen = h;
            ownerDisabledDuringDialog = !IsWindowEnabled(mainForModal);
            // The value is the last argument of DialogBoxParam, handed on as lParam of
            // WM_INITDIALOG.
            if (l == 42) {
                EndDialog(h, 42);  // ends before the loop runs
            }
            // Returning 1 leaves the choice of the first focus to the dialog manager.
            return 1;
        case WM_COMMAND:
            if (w == IDOK || w == IDCANCEL) {
                EndDialog(h, w == IDOK ? 10 : 20);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

int innerResult = 0;
BOOL OuterProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND && w == IDOK) {
        // Runs a second modal loop inside the handling of this command: the outer dialog does not
        // end until INNER has returned. The result is passed on plus one, so the two levels can be
        // told apart.
        innerResult = DialogBox(1, "INNER", h, AskProc);
        EndDialog(h, innerResult + 1);
        return 1;
    }
    // Everything but OK is handled as in Ask, so Cancel here would still give 20, and the outer
    // dialog also records itself in modalSeen until INNER replaces it.
    return AskProc(h, msg, w, l);
}

TEST_F(DialogTest, ModalDialogReturnsTheEndDialogValueAndGivesActivationBack) {
    HWND main = CreateDialog(1, "MAINDLG", 0, nullptr);
    mainForModal = main;
    ShowWindow(main, SW_SHOW);
    HWND mainEdit = GetDlgItem(main, 101);
    ASSERT_EQ(GetFocus(), mainEdit);
    Log().clear();
    // DialogBox does not return until the dialog ends, so the checks on its running state have to
    // be made from inside, in a step called when the modal loop waits for input. WM_INITDIALOG has
    // been handled by then, which is why modalSeen is already set.
    frontEnd_.steps.push_back([&](const frontend::WaitRequest& wait) {
        EXPECT_EQ(wait.templateName, "Ask");
        EXPECT_EQ(wait.window, modalSeen);
        EXPECT_FALSE(IsWindowEnabled(main));
        EXPECT_EQ(win::tree::ModalWindow(), modalSeen);
        PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);  // Enter: the default button
        return frontend::WaitAnswer::Input;
    });
    EXPECT_EQ(DialogBox(1, "Ask", main, AskProc), 10);
    EXPECT_TRUE(ownerDisabledDuringDialog);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindow(modalSeen));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), mainEdit);  // the dialog manager gave the focus back
    auto activations = LoggedOf(WM_ACTIVATE);
    // Both entries belong to the main window, whose class logs: it loses activation when Ask opens
    // and regains it when Ask ends.
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].wParam, 0);
    EXPECT_EQ(activations[1].wParam, 1);
    EXPECT_EQ(win::tree::ModalWindow(), 0);
}

TEST_F(DialogTest, EndDialogDuringInitialisationAndUnknownTemplates) {
    EXPECT_EQ(DialogBoxParam(1, "Ask", 0, AskProc, 42), 42);
    // EndDialog was called while handling WM_INITDIALOG, so the loop must not ask for input even
    // once; a wait here would have no step to answer it.
    EXPECT_TRUE(frontEnd_.waits.empty());
    // An unknown template gives -1 from the modal call but 0 from CreateDialog, which returns a
    // handle.
    EXPECT_EQ(DialogBox(1, "NOSUCH", 0, AskProc), -1);
    EXPECT_EQ(CreateDialog(1, "NOSUCH", 0, AskProc), 0);
}

TEST_F(DialogTest, NestedModalLoops) {
    HWND main = CreateDialog(1, "MAINDLG", 0, nullptr);
    mainForModal = main;
    ShowWindow(main, SW_SHOW);
    std::vector<std::string> waitedIn;
    // Serves both levels: the focus is looked up at the time of the wait, so Enter goes to
    // whichever dialog is in front.
    auto pressOk = [&](const frontend::WaitRequest& wait) {
        waitedIn.push_back(wait.templateName);
        PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        return frontend::WaitAnswer::Input;
    };
    frontEnd_.steps = {pressOk, pressOk};
    // The first Enter makes OuterProc open INNER, the second ends INNER with 10, and OuterProc
    // then ends Ask with 10 + 1 = 11.
    EXPECT_EQ(DialogBox(1, "Ask", main, OuterProc), 11);
    EXPECT_EQ(innerResult, 10);
    EXPECT_EQ(waitedIn, (std::vector<std::string>{"Ask", "INNER"}));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    // Both dialogs must be gone from the list of top-level windows, not merely hidden.
    EXPECT_EQ(win::tree::TopLevelWindows(), (std::vector<HWND>{main}));
}

}  // namespace
}  // namespace usertest
