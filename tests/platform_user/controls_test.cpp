// Controls: edits (limits, typing, multi-line scrolling), subclassing, strings, invalid
// handles and the GDI text metrics.
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

// Gives each test a visible top-level parent at 0,0 whose class logs its messages, so
// notifications from child controls can be read back with LoggedOf. The caption matters to tests
// that check screen positions, as it pushes the client area down by 16 pixels.
class ControlsTest : public UserTest {
  protected:
    void SetUp() override {
        RegisterTestClasses();
        parent_ =
            CreateWindow("TestWindow", "parent", WS_CAPTION | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 1);
        ASSERT_NE(parent_, 0);
    }
    // Tests rely on the id 50 given here, which comes back as wParam of WM_COMMAND, and on the
    // height: 64 pixels show four lines of text.
    HWND MakeEdit(uint32_t style, int height, std::string_view text = "") {
        return CreateWindow("edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, height,
                            parent_, 50, 1);
    }
    HWND parent_ = 0;
};

TEST_F(ControlsTest, TypingHonoursTheLimitAndNotifiesTheParent) {
    HWND edit = MakeEdit(WS_BORDER, 24, "old text");
    EXPECT_EQ(tree::View(edit)->textLimit, 30000u);
    SendMessage(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(tree::View(edit)->textLimit, 5u);
    // Drops what creation and the limit change may have logged, so that the count below covers the
    // typing alone.
    Log().clear();
    ASSERT_TRUE(input::TypeText(edit, "abcdefgh"));
    DrainQueue();
    // Typing replaces "old text" instead of adding to it, and stops at five characters.
    EXPECT_EQ(GetWindowText(edit), "abcde");
    EXPECT_EQ(GetFocus(), edit);
    auto commands = LoggedOf(WM_COMMAND);
    // Eight characters were typed but five accepted: each accepted one notifies the parent, while
    // the three refused and the removal of the old text add nothing to the count.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].wParam, 50);
    // The notification code and the control's handle share lParam, code in the high word and
    // handle in the low word.
    EXPECT_EQ(HIWORD(commands[0].lParam), EN_CHANGE);
    EXPECT_EQ(LOWORD(commands[0].lParam), edit);

    // Line breaks cannot be typed into a single-line edit; an empty text clears it.
    SendMessage(edit, EM_LIMITTEXT, 0, 0);
    // The limit of 0 set above does not forbid typing: "a" and "b" both get in.
    ASSERT_TRUE(input::TypeText(edit, "a\r\nb"));
    DrainQueue();
    EXPECT_EQ(GetWindowText(edit), "ab");
    ASSERT_TRUE(input::TypeText(edit, ""));
    DrainQueue();
    EXPECT_EQ(GetWindowText(edit), "");
    // SetWindowText is not limited.
    SendMessage(edit, EM_LIMITTEXT, 2, 0);
    SetWindowText(edit, "longer");
    EXPECT_EQ(GetWindowText(edit), "longer");
}

TEST_F(ControlsTest, ReadOnlyAndMultiLineTyping) {
    HWND ro = MakeEdit(ES_READONLY, 24, "fixed");
    // TypeText still reports success for a read-only edit; the unchanged text is the sign that
    // nothing was entered.
    ASSERT_TRUE(input::TypeText(ro, "new"));
    DrainQueue();
    EXPECT_EQ(GetWindowText(ro), "fixed");
    HWND ml = MakeEdit(ES_MULTILINE, 64);
    ASSERT_TRUE(input::TypeText(ml, "one\ntwo\r\nthree\rfour"));
    DrainQueue();
    // A lone \n, a lone \r and the pair \r\n each count as one line break and are stored as \r\n.
    EXPECT_EQ(GetWindowText(ml), "one\r\ntwo\r\nthree\r\nfour");
    EXPECT_FALSE(input::TypeText(parent_, "x"));  // not an edit
}

TEST_F(ControlsTest, MultiLineEditScrolling) {
    // Ten lines, mixed line ends; 64 pixels show four of them.
    HWND edit = MakeEdit(ES_MULTILINE | WS_VSCROLL | ES_READONLY, 64,
                         "0\r\n1\n2\r3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 10);
    auto first = [&] { return SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0); };
    // Each step starts from the line the previous one left, so the order matters. With ten lines
    // and four visible, the top line can be at most 10 - 4 = 6. A page is four lines: 1 goes to 5,
    // and the next page down would give 9 but stops at 6. SB_PAGEUP from 3 likewise stops at 0.
    // The last step passes 0xFFFF in the low word, which counts as -1 and moves the top from 2 to
    // 1.
    struct Step {
        UINT msg;
        WPARAM code;
        LPARAM l;
        LRESULT firstAfter;
    } steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, 0, 1},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 5},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 6},
        {WM_VSCROLL, SB_LINEDOWN, 0, 6},
        {WM_VSCROLL, SB_LINEUP, 0, 5},
        {WM_VSCROLL, SB_TOP, 0, 0},
        {WM_VSCROLL, SB_LINEUP, 0, 0},
        {WM_VSCROLL, SB_BOTTOM, 0, 6},
        {WM_VSCROLL, SB_THUMBPOSITION, 3, 3},
        {EM_SCROLL, SB_PAGEUP, 0, 0},
        {EM_LINESCROLL, 0, 2, 2},
        {EM_LINESCROLL, 0, MAKELPARAM(0xFFFF, 0), 1},
    };
    for (const Step& s : steps) {
        SendMessage(edit, s.msg, s.code, s.l);
        EXPECT_EQ(first(), s.firstAfter) << "message " << s.msg << " code " << s.code;
    }
    // EM_SCROLL answers with the number of lines moved in its low word; the top goes from 1 to 2,
    // as the view confirms.
    EXPECT_EQ(LOWORD(SendMessage(edit, EM_SCROLL, SB_LINEDOWN, 0)), 1);
    auto view = tree::View(edit);
    EXPECT_EQ(view->firstVisibleLine, 2);
    EXPECT_EQ(view->lineCount, 10);
    EXPECT_EQ(view->visibleLineCount, 4);
    // New text starts at the top again.
    SetWindowText(edit, "a");
    EXPECT_EQ(first(), 0);
}

// The subclass of a read-only text box: keys scroll, everything else is swallowed, and the
// messages it passes on reach the edit's own procedure.
WNDPROC editBefore = nullptr;
// Depends on editBefore, which must hold the edit's former procedure before a scroll message
// arrives. Queries such as EM_GETFIRSTVISIBLELINE fall into the default case and get 0, whatever
// the edit's real state is.
LRESULT ReadOnlyBox(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_VSCROLL:
        case EM_SCROLL:
            return CallWindowProc(editBefore, h, msg, w, l);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (w == VK_DOWN) {
                // Sent to the window rather than straight to editBefore, so it enters this
                // procedure a second time and is passed on by the WM_VSCROLL case.
                SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
            }
            return 0;
        default:
            return 0;
    }
}

TEST_F(ControlsTest, SubclassedEditKeepsItsOldProcedureWorking) {
    HWND edit = MakeEdit(ES_MULTILINE, 32, "a\r\nb\r\nc\r\nd");
    WNDPROC original = GetWindowProc(edit);
    ASSERT_NE(original, nullptr);
    // Installing the new procedure returns the old one, which ReadOnlyBox needs for passing
    // messages on.
    editBefore = SetWindowProc(edit, ReadOnlyBox);
    EXPECT_EQ(editBefore, original);
    EXPECT_EQ(GetWindowProc(edit), &ReadOnlyBox);
    SetFocus(edit);
    ASSERT_TRUE(input::KeyDown(VK_DOWN));
    ASSERT_TRUE(input::Char('x'));
    DrainQueue();
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // swallowed by the subclass
    // Asking the old procedure directly shows that the Down key did scroll by one line.
    EXPECT_EQ(CallWindowProc(editBefore, edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    // The 'x' typed above arrived as a character message, and the subclass dropped it.
    EXPECT_EQ(GetWindowText(edit), "a\r\nb\r\nc\r\nd");
    CallWindowProc(editBefore, edit, WM_CHAR, 'x', 0);  // the old procedure still edits
    EXPECT_EQ(GetWindowText(edit).front(), 'x');
    EXPECT_EQ(SetWindowProc(edit, original), &ReadOnlyBox);
    EXPECT_EQ(SetWindowProc(0x7777, original), nullptr);
}

// A radio group starts at a button with WS_GROUP and runs to the next control that has it: a and b
// form one group, c begins another.
TEST_F(ControlsTest, ButtonsChecksAndRadioGroups) {
    HWND group = CreateWindow("button", "g", WS_CHILD | BS_GROUPBOX, 0, 0, 10, 10, parent_, 9, 1);
    HWND a = CreateWindow("button", "a", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 10, 10,
                          parent_, 10, 1);
    HWND b =
        CreateWindow("button", "b", WS_CHILD | BS_AUTORADIOBUTTON, 0, 0, 10, 10, parent_, 11, 1);
    HWND c = CreateWindow("button", "c", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 10, 10,
                          parent_, 12, 1);
    ASSERT_NE(group, 0);
    // Works on the id range 10 to 12, not on groups: it checks 11 and clears the others.
    CheckRadioButton(parent_, 10, 12, 11);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 10), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 11), BST_CHECKED);
    // Checks c by message, so that the click on a has something in the other group that it must
    // leave alone.
    SendMessage(c, BM_SETCHECK, 1, 0);
    // The button-up message by itself is enough to count as a click here.
    SendMessage(a, WM_LBUTTONUP, 0, 0);  // a click checks a, unchecks b, not c (other group)
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(CheckDlgButton(parent_, 999, 1));
    EXPECT_EQ(IsDlgButtonChecked(parent_, 999), 0u);
}

// The size includes room for a terminating null, so 4 leaves three characters, "Ins". Size 0 and
// an unknown number both give an empty string.
TEST_F(ControlsTest, StringsByNumberAreCutToSize) {
    resources_.strings[212] = "Install";
    EXPECT_EQ(LoadString(1, 212, 64), "Install");
    EXPECT_EQ(LoadString(1, 212, 4), "Ins");
    EXPECT_EQ(LoadString(1, 212, 0), "");
    EXPECT_EQ(LoadString(1, 213, 64), "");
}

TEST_F(ControlsTest, InvalidHandlesGiveNothing) {
    // A value that no window in this test has; each call must fail through its return value and
    // not crash.
    const HWND bad = 0x7777;
    RECT r;
    POINT p;
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(SetWindowText(bad, "x"));
    EXPECT_EQ(GetWindowText(bad), "");
    EXPECT_FALSE(GetWindowRect(bad, r));
    EXPECT_FALSE(GetClientRect(bad, r));
    EXPECT_FALSE(ScreenToClient(bad, p));
    EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, false));
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(EnableWindow(bad, true));
    EXPECT_EQ(SetFocus(bad), 0);
    EXPECT_EQ(GetDlgItem(bad, 1), 0);
    EXPECT_EQ(SendDlgItemMessage(bad, 1, WM_USER, 0, 0), 0);
    EXPECT_FALSE(EndDialog(bad, 1));
    EXPECT_EQ(GetSystemMenu(bad, false), 0);
    EXPECT_FALSE(ChangeMenu(bad, 0, "x", 1, MF_APPEND));
    EXPECT_FALSE(tree::View(bad).has_value());
    EXPECT_EQ(CreateWindow("nosuchclass", "", 0, 0, 0, 1, 1, 0, 0, 1), 0);
    // A child cannot be created under a parent that does not exist, even though the class is
    // known.
    EXPECT_EQ(CreateWindow("edit", "", WS_CHILD, 0, 0, 1, 1, bad, 0, 1), 0);
    EXPECT_EQ(GetDC(bad), 0);
}

TEST_F(ControlsTest, DestroyingSendsWmDestroyToTheParentFirstThenTheChildren) {
    HWND a = CreateWindow("TestWindow", "a", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_, 1, 1);
    HWND a1 = CreateWindow("TestWindow", "a1", WS_CHILD, 0, 0, 5, 5, a, 2, 1);
    HWND b = CreateWindow("TestWindow", "b", WS_CHILD, 0, 0, 10, 10, parent_, 3, 1);
    // Puts the focus deep in the tree, so that destroying the top window also has to clear it.
    SetFocus(a1);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(parent_));
    std::vector<HWND> order;
    for (const Logged& l : LoggedOf(WM_DESTROY)) {
        order.push_back(l.hwnd);
    }
    // Depth first, with siblings in creation order: a1 comes right after its parent a, before b.
    EXPECT_EQ(order, (std::vector<HWND>{parent_, a, a1, b}));
    for (HWND h : {parent_, a, a1, b}) {
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    // The focus is lost once for the whole tree, not once for each destroyed window.
    EXPECT_EQ(LoggedOf(WM_KILLFOCUS).size(), 1u);
}

TEST_F(ControlsTest, TheTreeViewShowsWhatTheWindowsAre) {
    HWND check = CreateWindow("button", "&Keep", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 8, 4, 80,
                              16, parent_, 60, 1);
    HWND hidden = CreateWindow("static", "x", WS_CHILD | WS_DISABLED, 0, 0, 8, 16, parent_, 61, 1);
    CheckDlgButton(parent_, 60, BST_CHECKED);
    SetFocus(check);
    auto v = tree::View(check);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->parent, parent_);
    EXPECT_EQ(v->className, "button");
    EXPECT_EQ(v->id, 60);
    EXPECT_EQ(v->text, "&Keep");
    // The parent is at 0,0 with a 16 pixel caption, so the top is 16 + 4 = 20; adding the 80 by 16
    // size gives right 88 and bottom 36.
    EXPECT_EQ(v->screenRect, (RECT{8, 20, 88, 36}));
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->enabled);
    EXPECT_TRUE(v->focused);
    EXPECT_EQ(v->checked, BST_CHECKED);
    EXPECT_FALSE(v->defaultPushButton);
    auto h = tree::View(hidden);
    // Created without WS_VISIBLE and with WS_DISABLED, so both flags must read false.
    EXPECT_FALSE(h->visible);
    EXPECT_FALSE(h->enabled);
    auto p = tree::View(parent_);
    // Children are listed in creation order, the hidden one included.
    EXPECT_EQ(p->children, (std::vector<HWND>{check, hidden}));
    EXPECT_EQ(tree::ActiveWindow(), parent_);
    EXPECT_EQ(tree::FocusWindow(), check);
    EXPECT_EQ(tree::TopLevelWindows(), (std::vector<HWND>{parent_}));
}

TEST_F(ControlsTest, HandlesAreNotReusedSoon) {
    HWND first = CreateWindow("static", "", WS_CHILD, 0, 0, 1, 1, parent_, 1, 1);
    DestroyWindow(first);
    // Same class, parent and id as the destroyed window, so the handle alone can tell them apart.
    // A stale handle kept by a caller must not name the new window.
    HWND second = CreateWindow("static", "", WS_CHILD, 0, 0, 1, 1, parent_, 1, 1);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
}

TEST_F(ControlsTest, RegisteringAClassTwiceFails) {
    WNDCLASS wc;
    wc.lpfnWndProc = LoggingWndProc;
    // Class names are compared without regard to case: this clashes with "TestWindow" from the
    // fixture, and "Edit" below with the built-in "edit".
    wc.lpszClassName = "testwindow";
    EXPECT_FALSE(RegisterClass(wc));
    wc.lpszClassName = "Edit";
    EXPECT_FALSE(RegisterClass(wc));
}

TEST_F(ControlsTest, TextMetricsAndStockObjects) {
    HDC dc = GetDC(parent_);
    ASSERT_NE(dc, 0);
    uint32_t extent = GetTextExtent(dc, "Directory:");
    // Ten characters of 8 pixels give the width of 80 in the low word; the high word holds the
    // height, 16.
    EXPECT_EQ(extent & 0xFFFF, 80u);
    EXPECT_EQ(extent >> 16, 16u);
    EXPECT_EQ(ReleaseDC(parent_, dc), 1);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), 0);
    EXPECT_NE(GetStockObject(LTGRAY_BRUSH), GetStockObject(WHITE_BRUSH));
    // An unknown stock object number gives 0 instead of some default object.
    EXPECT_EQ(GetStockObject(99), 0);
}

}  // namespace
}  // namespace usertest
