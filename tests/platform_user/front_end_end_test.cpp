// When no more input will come (the front end answers End, or there is none), the platform
// ends the program: windows are destroyed and GetMessage gives WM_QUIT with exit code 1, also
// from inside a modal dialog. A front end that ends the run at a box ends it the same way, and
// every later box gets Cancel without being asked.
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

// A main window whose WM_DESTROY posts quit 0, as the programs' windows do.
LRESULT MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Log().push_back(Logged{h, msg, w, l});
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

BOOL PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? 1 : 0;
}

// The program opens a modal dialog (with openerDialog as its procedure) while handling its
// message.
DLGPROC openerDialog = PlainDialogProc;
int openerResult = 0;
bool openerSawMainAlive = false;
LRESULT OpenerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER) {
        openerResult = DialogBox(1, "QUESTION", h, openerDialog);
        openerSawMainAlive = IsWindow(h);
        return 0;
    }
    return MainProc(h, msg, w, l);
}

// The program asks two boxes from a modal dialog it opens while handling its message.
int boxAnswers[2] = {};
BOOL AskingDialogProc(HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        PostMessage(h, WM_USER, 0, 0);
        return 1;
    }
    if (msg == WM_USER) {
        boxAnswers[0] = MessageBox(h, "Go on?", "Test", MB_YESNO);
        boxAnswers[1] = MessageBox(h, "Really?", "Test", MB_OK);
        return 1;
    }
    return 0;
}

class FrontEndEndTest : public UserTest {
  protected:
    void SetUp() override {
        openerDialog = PlainDialogProc;
        WNDCLASS wc;
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "Main";
        ASSERT_TRUE(RegisterClass(wc));
        main_ = CreateWindow("Main", "main", WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 1);
        ASSERT_NE(main_, 0);
        DialogTemplate t;
        t.name = "QUESTION";
        t.style = WS_CAPTION;
        t.cx = 50;
        t.cy = 30;
        t.controls = {Control("button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 2, 2, 20, 10)};
        resources_.dialogs.push_back(t);
    }
    // The program's loop: returns the quit code.
    int RunLoop() {
        MSG msg;
        while (GetMessage(msg)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
        return msg.wParam;
    }
    HWND main_ = 0;
};

TEST_F(FrontEndEndTest, EndDestroysTheWindowsAndQuitsWithOne) {
    PostMessage(main_, WM_USER, 0, 0);
    EXPECT_EQ(RunLoop(), 1);
    ASSERT_EQ(frontEnd_.waits.size(), 1u);  // asked once, after the queued message
    EXPECT_EQ(frontEnd_.waits[0].window, main_);
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_EQ(LoggedOf(WM_DESTROY).size(), 1u);
    EXPECT_TRUE(machine_.windows().endedForLackOfInput());
    // Every later wait ends at once; nothing is asked any more.
    MSG msg;
    EXPECT_FALSE(GetMessage(msg));
    EXPECT_EQ(msg.wParam, 1);
    PostQuitMessage(0);
    EXPECT_FALSE(GetMessage(msg));
    EXPECT_EQ(msg.wParam, 1);
    EXPECT_EQ(frontEnd_.waits.size(), 1u);
}

TEST_F(FrontEndEndTest, WithoutAFrontEndTheFirstWaitEnds) {
    machine_.SetFrontEnd(nullptr);
    EXPECT_EQ(RunLoop(), 1);
    EXPECT_FALSE(IsWindow(main_));
}

TEST_F(FrontEndEndTest, EndInsideAModalDialogEndsTheLoopAndThenTheProgram) {
    openerResult = -5;
    openerSawMainAlive = false;
    PostMessage(main_, WM_USER, 0, 0);
    SetWindowProc(main_, OpenerProc);
    EXPECT_EQ(RunLoop(), 1);
    EXPECT_EQ(openerResult, 0);
    EXPECT_TRUE(openerSawMainAlive);  // the program unwound before its windows went
    EXPECT_FALSE(IsWindow(main_));
    ASSERT_EQ(frontEnd_.waits.size(), 1u);
    EXPECT_EQ(frontEnd_.waits[0].templateName, "QUESTION");
    EXPECT_TRUE(tree::TopLevelWindows().empty());
    // A dialog after the end does not wait either.
    EXPECT_EQ(DialogBox(1, "QUESTION", 0, PlainDialogProc), 0);
    EXPECT_EQ(frontEnd_.waits.size(), 1u);
}

TEST_F(FrontEndEndTest, AFrontEndThatEndsTheRunAtABoxEndsItByOrdinaryReturns) {
    openerResult = -5;
    openerSawMainAlive = false;
    boxAnswers[0] = boxAnswers[1] = -5;
    frontEnd_.boxAnswer = [](const frontend::BoxRequest&) {
        input::EndRun();
        return IDYES;
    };
    openerDialog = AskingDialogProc;
    PostMessage(main_, WM_USER, 0, 0);
    SetWindowProc(main_, OpenerProc);
    EXPECT_EQ(RunLoop(), 1);
    // The box being answered and the next one return Cancel; only the first was asked.
    EXPECT_EQ(boxAnswers[0], IDCANCEL);
    EXPECT_EQ(boxAnswers[1], IDCANCEL);
    ASSERT_EQ(frontEnd_.boxes.size(), 1u);
    EXPECT_EQ(frontEnd_.boxes[0].text, "Go on?");
    // The modal loop ended (DialogBox gave 0), then the program's loop, then its windows.
    EXPECT_EQ(openerResult, 0);
    EXPECT_TRUE(openerSawMainAlive);
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_TRUE(frontEnd_.waits.empty());  // nothing waited for input
    EXPECT_TRUE(machine_.windows().endedForLackOfInput());
    EXPECT_EQ(MessageBox(0, "After", "Test", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(frontEnd_.boxes.size(), 1u);
}

TEST_F(FrontEndEndTest, AFrontEndThatGivesNothingCannotKeepTheProgramWaiting) {
    for (int i = 0; i < 100; ++i) {
        frontEnd_.steps.push_back(
            [](const frontend::WaitRequest&) { return frontend::WaitAnswer::Input; });
    }
    EXPECT_EQ(RunLoop(), 1);
    EXPECT_LT(frontEnd_.waits.size(), 100u);
}

}  // namespace
}  // namespace usertest
