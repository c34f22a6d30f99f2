// When no more input will come (the front end answers End, or there is none), the platform
// ends the program: windows are destroyed and GetMessage gives WM_QUIT with exit code 1, also
// from inside a modal dialog.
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

// The program opens a modal dialog while handling its message.
int openerResult = 0;
bool openerSawMainAlive = false;
LRESULT OpenerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER) {
        openerResult = DialogBox(1, "QUESTION", h, PlainDialogProc);
        openerSawMainAlive = IsWindow(h);
        return 0;
    }
    return MainProc(h, msg, w, l);
}

class FrontEndEndTest : public UserTest {
  protected:
    void SetUp() override {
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
    EXPECT_TRUE(manager_.endedForLackOfInput());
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
    ui::SetFrontEnd(nullptr);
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

TEST_F(FrontEndEndTest, AFrontEndThatGivesNothingCannotKeepTheProgramWaiting) {
    for (int i = 0; i < 100; ++i) {
        frontEnd_.steps.push_back([](const ui::WaitRequest&) { return ui::WaitAnswer::Input; });
    }
    EXPECT_EQ(RunLoop(), 1);
    EXPECT_LT(frontEnd_.waits.size(), 100u);
}

}  // namespace
}  // namespace usertest
