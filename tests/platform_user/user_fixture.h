// A machine of its own for each test, a scripted front end, a message log that the tests'
// window procedures write, and the dialog templates the tests use.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/support/machine/test_machine.h"

namespace usertest {

struct Logged {
    win::HWND hwnd;
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

// Messages seen by the tests' procedures, in order.
std::vector<Logged>& Log();
std::vector<Logged> LoggedOf(win::UINT message);

// A front end driven by the test: each wait runs the next scripted step (which gives input
// and returns the answer); without steps it answers End. Boxes are recorded and answered by
// `boxAnswer` (0: the front end gives an answer that is no button).
class ScriptedFrontEnd : public frontend::FrontEnd {
  public:
    using Step = std::function<frontend::WaitAnswer(const frontend::WaitRequest&)>;
    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;

    std::deque<Step> steps;
    std::vector<frontend::WaitRequest> waits;
    std::vector<frontend::BoxRequest> boxes;
    std::function<int(const frontend::BoxRequest&)> boxAnswer = [](const frontend::BoxRequest&) {
        return win::IDOK;
    };
};

// Runs a step once, then answers Input.
ScriptedFrontEnd::Step Give(std::function<void()> input);

class UserTest : public ::testing::Test {
  protected:
    UserTest();
    ~UserTest() override;

    ScriptedFrontEnd frontEnd_;
    win::Resources resources_;
    // Current for the test's life, with the front end and the resources above.
    vt::testing::TestMachine machine_{{.resources = &resources_, .frontEnd = &frontEnd_}};
};

// A window procedure that logs every message and passes it to DefWindowProc.
win::LRESULT LoggingWndProc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l);
// Registers "TestWindow" (LoggingWndProc) and "TestDialogClass" (LoggingWndProc as well).
void RegisterTestClasses();

// Template helpers.
win::ControlTemplate Control(std::string className, int id, uint32_t style, std::string text,
                             int16_t x, int16_t y, int16_t cx, int16_t cy);

// Drains the queue with PeekMessage and DispatchMessage (no waits).
void DrainQueue(win::HWND dialog = 0);

}  // namespace usertest
