/*
 * Gives the tests their message log, scripted front end and helpers for classes, templates and
 * pumping. Window procedures append to one shared log, which LoggedOf filters without changing.
 * When a wait reaches the front end, the next scripted step runs and usually posts input; with no
 * steps left it answers End, so a test cannot hang there.
 */
#include "tests/platform_user/user_fixture.h"

namespace usertest {

std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

std::vector<Logged> LoggedOf(win::UINT message) {
    std::vector<Logged> out;
    for (const Logged& l : Log()) {
        if (l.message == message) {
            out.push_back(l);
        }
    }
    return out;
}

int ScriptedFrontEnd::AnswerBox(const frontend::BoxRequest& box) {
    boxes.push_back(box);
    return boxAnswer(box);
}

frontend::WaitAnswer ScriptedFrontEnd::Wait(const frontend::WaitRequest& wait) {
    waits.push_back(wait);
    if (steps.empty()) {
        return frontend::WaitAnswer::End;
    }
    // The step leaves the queue before it runs, so it can add further steps or cause another wait.
    Step step = std::move(steps.front());
    steps.pop_front();
    return step(wait);
}

ScriptedFrontEnd::Step Give(std::function<void()> input) {
    return [input = std::move(input)](const frontend::WaitRequest&) {
        input();
        return frontend::WaitAnswer::Input;
    };
}

UserTest::UserTest() {
    // Members are built before this body runs, so anything logged while the machine started is
    // dropped too.
    Log().clear();
}

UserTest::~UserTest() {
    Log().clear();
}

win::LRESULT LoggingWndProc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    Log().push_back(Logged{h, msg, w, l});
    return win::DefWindowProc(h, msg, w, l);
}

void RegisterTestClasses() {
    win::WNDCLASS wc;
    wc.lpfnWndProc = LoggingWndProc;
    wc.lpszClassName = "TestWindow";
    // A failed ASSERT returns from this helper only; the calling SetUp goes on.
    ASSERT_TRUE(win::RegisterClass(wc));
    wc.lpszClassName = "TestDialogClass";
    ASSERT_TRUE(win::RegisterClass(wc));
}

win::ControlTemplate Control(std::string className, int id, uint32_t style, std::string text,
                             int16_t x, int16_t y, int16_t cx, int16_t cy) {
    win::ControlTemplate c;
    c.className = std::move(className);
    c.id = id;
    c.style = style;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

void DrainQueue(win::HWND dialog) {
    win::MSG msg;
    // The guard ends the loop even if handlers keep posting.
    for (int guard = 0; guard < 100000 && win::PeekMessage(msg, 0, 0, 0, win::PM_REMOVE); ++guard) {
        if (msg.message == win::WM_QUIT) {
            break;
        }
        // A message that IsDialogMessage has handled must not be dispatched again.
        if (dialog == 0 || !win::IsDialogMessage(dialog, msg)) {
            win::TranslateMessage(msg);
            win::DispatchMessage(msg);
        }
    }
}

}  // namespace usertest
