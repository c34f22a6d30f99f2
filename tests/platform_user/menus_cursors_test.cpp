// The system menu, cursors and the mouse.
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

class MenusCursorsTest : public UserTest {
  protected:
    // The parent sits at (100, 50) and the button at (10, 10) in its client area, which gives the
    // screen positions the mouse test works with.
    void SetUp() override {
        RegisterTestClasses();
        window_ = CreateWindow("TestWindow", "w", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 50,
                               200, 116, 0, 0, 1);
        ASSERT_NE(window_, 0);
        child_ = CreateWindow("button", "b", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, window_, 7, 1);
        // Creating the windows logs messages too, so the log is emptied last; the tests below
        // compare exact counts.
        Log().clear();
    }
    HWND window_ = 0, child_ = 0;
};

TEST_F(MenusCursorsTest, SystemMenuItemsAreAppendedAndChosen) {
    HMENU menu = GetSystemMenu(window_, false);
    ASSERT_NE(menu, 0);
    ASSERT_TRUE(ChangeMenu(menu, 0, "", 0, MF_APPEND | MF_SEPARATOR));
    ASSERT_TRUE(ChangeMenu(menu, 0, "&About...", 3, MF_APPEND | MF_STRING));
    EXPECT_FALSE(ChangeMenu(menu, 0, "x", 4, MF_STRING));  // only appending is known
    auto items = tree::SystemMenuItems(window_);
    // The menu starts with its one default item, Close, so two successful appends make three and
    // the refused one adds nothing.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, SC_CLOSE);
    EXPECT_TRUE(items[1].separator);
    EXPECT_EQ(items[2].id, 3u);
    EXPECT_EQ(items[2].text, "&About...");

    // Id 4 belongs to the refused item, so it cannot be chosen.
    EXPECT_FALSE(input::ChooseSystemMenuItem(window_, 4));
    ASSERT_TRUE(input::ChooseSystemMenuItem(window_, 3));
    DrainQueue();
    auto commands = LoggedOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 3);
    EXPECT_TRUE(IsWindow(window_));  // the default procedure ignores other commands

    // Passing true drops what was appended, taking the count from three back to one.
    GetSystemMenu(window_, true);  // back to the default menu
    EXPECT_EQ(tree::SystemMenuItems(window_).size(), 1u);
    EXPECT_EQ(GetSystemMenu(child_, false), 0);
}

TEST_F(MenusCursorsTest, CloseSendsCloseAndTheDefaultDestroys) {
    ASSERT_TRUE(input::Close(window_));
    DrainQueue();
    // The logging procedure hands WM_CLOSE to DefWindowProc, which destroys the window. The button
    // goes too, but its class procedure does not log, so WM_DESTROY is counted once although two
    // windows die.
    EXPECT_EQ(LoggedOf(WM_CLOSE).size(), 1u);
    EXPECT_EQ(LoggedOf(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_FALSE(IsWindow(child_));
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_FALSE(input::Close(window_));
}

TEST_F(MenusCursorsTest, CursorsAndTheDisplayCount) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    HCURSOR beam = LoadCursor(0, IDC_IBEAM);
    EXPECT_NE(arrow, 0);
    EXPECT_NE(wait, 0);
    EXPECT_NE(beam, 0);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, 1), 0);
    EXPECT_EQ(LoadCursor(1, IDC_ARROW), 0);  // a program's own cursors are not known
    EXPECT_EQ(GetCursor(), arrow);
    // SetCursor returns the cursor it replaces, so setting the same one twice gives arrow and then
    // wait.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(wait), wait);
    EXPECT_EQ(tree::Cursor().cursorId, IDC_WAIT);
    // With a mouse the count starts at 0, and ShowCursor returns it after the change: 1, 2, then
    // 1.
    EXPECT_EQ(ShowCursor(true), 1);
    EXPECT_EQ(ShowCursor(true), 2);
    EXPECT_EQ(ShowCursor(false), 1);
    EXPECT_EQ(tree::Cursor().displayCount, 1);
    EXPECT_NE(LoadIcon(0, "IDI_APPLICATION"), 0);
    EXPECT_EQ(LoadIcon(1, "Convert"), 0);
    resources_.icons.push_back("CONVERT");
    // The resource is stored in capitals and still found, so icon names match without regard to
    // case.
    EXPECT_NE(LoadIcon(1, "Convert"), 0);

    WindowManagerConfig noMouse;
    noMouse.mousePresent = false;
    // The new machine becomes current, so ShowCursor works on its count and not on the 1 reached
    // above. Without a mouse that count starts at -1, and one show gives 0.
    vt::testing::TestMachine other({.windows = noMouse});
    EXPECT_EQ(ShowCursor(true), 0);
}

TEST_F(MenusCursorsTest, MouseMovesReachTheWindowUnderThePoint) {
    // The child's screen rectangle: 110,76 to 160,96 (the caption is 16 pixels).
    ASSERT_TRUE(input::MoveMouse(POINT{120, 80}));
    POINT p;
    ASSERT_TRUE(GetCursorPos(p));
    EXPECT_EQ(p, (POINT{120, 80}));
    ASSERT_TRUE(input::MoveMouse(POINT{105, 70}));  // in the parent's client area
    ASSERT_TRUE(input::MoveMouse(POINT{5, 5}));     // over no window
    MSG msg;
    std::vector<MSG> moves;
    while (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
        moves.push_back(msg);
        DispatchMessage(msg);
    }
    // Three moves leave two messages, because the point over no window posts nothing.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].hwnd, child_);
    // Positions are relative to the client area: 120 - 110 = 10 and 80 - 76 = 4. For the parent
    // below, 105 - 100 = 5 and 70 - 50 - 16 = 4.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 4));
    EXPECT_EQ(moves[1].hwnd, window_);
    EXPECT_EQ(moves[1].lParam, MAKELPARAM(5, 4));
    // The move over the child let the parent decide the cursor first (WM_SETCURSOR).
    auto setCursors = LoggedOf(WM_SETCURSOR);
    ASSERT_EQ(setCursors.size(), 2u);
    // wParam names the window under the pointer, while the entry itself was logged by the parent's
    // procedure.
    EXPECT_EQ(setCursors[0].wParam, child_);
    EXPECT_EQ(setCursors[1].wParam, window_);
}

}  // namespace
}  // namespace usertest
