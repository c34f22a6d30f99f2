// The message queue: order, peeking, sending, quitting and re-entrant pumping.
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

constexpr UINT kPing = WM_USER + 100;
constexpr UINT kPump = WM_USER + 101;

class MessageQueueTest : public UserTest {
  protected:
    void SetUp() override {
        RegisterTestClasses();
        // The window is created without WS_VISIBLE; a test that needs it active has to show it
        // first.
        window_ = CreateWindow("TestWindow", "main", WS_OVERLAPPED | WS_CAPTION, 10, 10, 200, 100,
                               0, 0, 1);
        ASSERT_NE(window_, 0);
        Log().clear();
    }
    HWND window_ = 0;
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndQuitEndsGetMessage) {
    for (WPARAM i = 1; i <= 5; ++i) {
        // lParam is tied to wParam (3 goes with 3000), so the loop can tell if the two were mixed
        // up between messages.
        ASSERT_TRUE(PostMessage(window_, kPing, i, static_cast<LPARAM>(i) * 1000));
    }
    PostQuitMessage(7);
    MSG msg;
    std::vector<WPARAM> seen;
    while (GetMessage(msg)) {
        EXPECT_EQ(msg.hwnd, window_);
        EXPECT_EQ(msg.lParam, static_cast<LPARAM>(msg.wParam) * 1000);
        seen.push_back(msg.wParam);
        DispatchMessage(msg);
    }
    // GetMessage returns false for WM_QUIT but still fills in msg, which is why the exit code can
    // be read after the loop.
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3, 4, 5}));
    EXPECT_EQ(LoggedOf(kPing).size(), 5u);
    EXPECT_TRUE(frontEnd_.waits.empty());  // never waited: there was always something queued
}

TEST_F(MessageQueueTest, PeekWithoutRemovalLeavesTheMessage) {
    MSG msg;
    // On an empty queue PeekMessage returns false at once, where GetMessage would turn to the
    // front end.
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
    PostMessage(window_, kPing, 1, 0);
    PostMessage(window_, kPing, 2, 0);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(Log().empty());  // peeking dispatches nothing
}

TEST_F(MessageQueueTest, FiltersSelectByWindowAndRange) {
    HWND other = CreateWindow("TestWindow", "other", 0, 0, 0, 10, 10, 0, 0, 1);
    PostMessage(other, kPing, 1, 0);
    PostMessage(window_, kPump, 2, 0);
    PostMessage(window_, kPing, 3, 0);
    MSG msg;
    // A range of 0 to 0 means no limit on the message. The window filter passes over message 1,
    // which is older but belongs to the other window.
    ASSERT_TRUE(PeekMessage(msg, window_, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2);
    // Window 0 accepts messages for either window, so the oldest kPing comes out, the one that was
    // skipped before.
    ASSERT_TRUE(PeekMessage(msg, 0, kPing, kPing, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1);
    // The one message left matches this filter; if none did, GetMessage would have to wait.
    ASSERT_TRUE(GetMessage(msg, window_, kPing, kPing));
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(MessageQueueTest, SentMessagesAreSynchronousAndReturnTheProceduresResult) {
    PostMessage(window_, kPing, 1, 0);
    EXPECT_EQ(SendMessage(window_, WM_NCHITTEST, 0, 0), 1);  // DefWindowProc: client area
    // The kPing posted first is not in the log: a sent message goes straight to the procedure and
    // overtakes the queue, which keeps what it holds.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].message, WM_NCHITTEST);
    EXPECT_EQ(SendMessage(0x7777, kPing, 0, 0), 0);  // no such window
    EXPECT_FALSE(PostMessage(0x7777, kPing, 0, 0));
}

// A handler that pumps the queue itself (as a long operation does) while more messages arrive.
int pumpNesting = 0;
int deepestPump = 0;
std::vector<WPARAM> pumpOrder;
// Handles kPump by recording w on entry and, for w below 3, posting two more and pumping before it
// returns. Values 11 and 12 fail that test as 3 does, so the recursion ends.
LRESULT PumpingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kPump) {
        ++pumpNesting;
        deepestPump = std::max(deepestPump, pumpNesting);
        pumpOrder.push_back(w);
        if (w < 3) {
            PostMessage(h, kPump, w + 10, 0);  // handled inside this pump
            PostMessage(h, kPump, w + 1, 0);   // and the next level
            MSG m;
            // The pump takes at most eight messages at this level and also stops when the queue is
            // empty.
            for (int i = 0; i < 8 && PeekMessage(m, 0, 0, 0, PM_REMOVE); ++i) {
                TranslateMessage(m);
                DispatchMessage(m);
            }
        }
        // The count drops only after the inner loop, so handlers dispatched from it see the
        // greater depth.
        --pumpNesting;
        return 1;
    }
    return DefWindowProc(h, msg, w, l);
}

TEST_F(MessageQueueTest, ReentrantDispatchDuringAPumpLoop) {
    pumpNesting = deepestPump = 0;
    pumpOrder.clear();
    SetWindowProc(window_, PumpingProc);
    PostMessage(window_, kPump, 1, 0);
    PostMessage(window_, kPing, 99, 0);
    PostQuitMessage(0);
    MSG msg;
    while (GetMessage(msg)) {
        DispatchMessage(msg);
    }
    // 1 pumps 99 (already queued), 11 and 2; 2 pumps 12 and 3; 3 does not pump.
    EXPECT_EQ(pumpOrder, (std::vector<WPARAM>{1, 11, 2, 12, 3}));
    // The handlers for 1, 2 and 3 are open at the same time, each called from the pump of the one
    // before.
    EXPECT_EQ(deepestPump, 3);
    EXPECT_EQ(pumpNesting, 0);
}

TEST_F(MessageQueueTest, AnEmptyQueueAsksTheFrontEndWithTheActiveWindow) {
    ShowWindow(window_, SW_SHOW);
    // The step posts while GetMessage is waiting; once it answers Input, GetMessage looks at the
    // queue again and finds the message.
    frontEnd_.steps.push_back(Give([&] { PostMessage(window_, kPing, 5, 0); }));
    MSG msg;
    ASSERT_TRUE(GetMessage(msg));
    EXPECT_EQ(msg.wParam, 5);
    ASSERT_EQ(frontEnd_.waits.size(), 1u);
    EXPECT_EQ(frontEnd_.waits[0].window, window_);
    // No modal dialog is running, so the request carries no template name.
    EXPECT_EQ(frontEnd_.waits[0].templateName, "");
}

TEST_F(MessageQueueTest, TranslateMessageMakesCharactersInKeyOrder) {
    MSG msg;
    PostMessage(window_, WM_KEYDOWN, 'A', 1);
    PostMessage(window_, WM_KEYDOWN, 'B', 1);
    std::vector<UINT> messages;
    std::string chars;
    while (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
        messages.push_back(msg.message);
        if (msg.message == WM_CHAR) {
            chars += static_cast<char>(msg.wParam);
        }
        TranslateMessage(msg);
    }
    // Both keys are queued before the first is translated, yet each WM_CHAR comes ahead of the
    // next WM_KEYDOWN. Adding characters at the end of the queue would give two key messages and
    // then two characters. No Shift is down, so 'A' and 'B' become small letters.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(chars, "ab");
}

}  // namespace
}  // namespace usertest
