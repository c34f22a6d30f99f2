// The message queue: posting, sending, taking and dispatching messages, the quit message, and
// the waits that ask the front end for input.
//
// When the program waits (GetMessage with nothing queued) the front end is asked for input.
// When it answers End, when there is no front end, or when it answers Input several times
// without anything arriving, no more input will come and the platform ends the program:
// - inside a modal dialog loop, GetMessage gives WM_QUIT, so the loop ends (DialogBox returns
//   0) and the program goes on to its next GetMessage;
// - outside any modal loop, every window is destroyed (each gets WM_DESTROY as usual), what is
//   still queued is dropped, and GetMessage gives WM_QUIT with exit code 1.
// From then on every GetMessage gives WM_QUIT at once and PeekMessage shows WM_QUIT, so a run
// without a person never blocks; later PostQuitMessage calls do not change the exit code.
// A front end that must end the run (win::input::EndRun) ends it the same way.
#include <algorithm>

#include "platform/frontend/frontend.h"
#include "platform/kernel/progress.h"
#include "platform/machine/machine.h"
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {

bool Matches(const MSG& msg, HWND filter, UINT first, UINT last) {
    if (filter != 0 && msg.hwnd != filter && !IsDescendant(filter, msg.hwnd)) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return msg.message >= first && msg.message <= last;
}

bool IsKeyboardMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_SYSKEYDOWN || message == WM_SYSCHAR;
}

MSG QuitMessage() {
    MSG q;
    q.message = WM_QUIT;
    q.wParam = static_cast<WPARAM>(Manager().quitCode);
    return q;
}

bool Take(MSG& msg, HWND filter, UINT first, UINT last, bool remove) {
    auto& m = Manager();
    if (m.ended) {
        msg = QuitMessage();
        return true;
    }
    for (auto it = m.queue.begin(); it != m.queue.end(); ++it) {
        if (!Matches(it->msg, filter, first, last)) {
            continue;
        }
        msg = it->msg;
        if (remove) {
            if (IsKeyboardMessage(msg.message)) {
                m.shiftDown = it->shift;
                m.altDown = it->alt;
            }
            m.queue.erase(it);
            InputTaken(msg);
        }
        return true;
    }
    if (m.quitPending) {
        msg = QuitMessage();
        if (remove) {
            m.quitPending = false;
        }
        return true;
    }
    return false;
}

}  // namespace

// No more input will come (see the top of this file).
void EndRunForLackOfInput() {
    auto& m = Manager();
    m.ended = true;
    if (m.modalDepth == 0) {
        DestroyAllWindows();
        m.queue.clear();
    }
    m.quitPending = true;
    m.quitCode = 1;
}

namespace {

frontend::WaitRequest WaitRequestNow() {
    auto& m = Manager();
    frontend::WaitRequest request;
    HWND window = m.active;
    if (window == 0 && !m.modalStack.empty()) {
        window = m.modalStack.back();
    }
    if (window == 0) {
        for (HWND h : m.zOrder) {
            if (Window* w = Find(h); w != nullptr && (w->style & WS_VISIBLE) != 0) {
                window = h;
                break;
            }
        }
    }
    request.window = window;
    request.templateName = DialogTemplateName(window);
    return request;
}

char CharOfKey(WPARAM vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') {
        return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        return static_cast<char>(vk);
    }
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_TAB:
            return '\t';
        case VK_BACK:
            return '\b';
        case VK_ESCAPE:
            return '\x1B';
        default:
            return 0;
    }
}

}  // namespace

LRESULT Send(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Window* win = Find(h);
    if (win == nullptr || win->proc == nullptr) {
        return 0;
    }
    WNDPROC proc = win->proc;
    return proc(h, msg, w, l);
}

void Post(HWND h, UINT msg, WPARAM w, LPARAM l, bool shift, bool alt) {
    QueuedMessage q;
    q.msg = MSG{h, msg, w, l};
    q.shift = shift;
    q.alt = alt;
    Manager().queue.push_back(q);
}

void PurgeMessagesOf(HWND h) {
    std::erase_if(Manager().queue, [h](const QueuedMessage& q) { return q.msg.hwnd == h; });
}

void InputTaken(const MSG& msg) {
    auto& m = Manager();
    if (msg.message == WM_MOUSEMOVE && Find(msg.hwnd) != nullptr) {
        Send(msg.hwnd, WM_SETCURSOR, msg.hwnd, MAKELPARAM(kHitClient, WM_MOUSEMOVE));
    } else if (msg.message == WM_LBUTTONDOWN) {
        HWND top = TopLevelOf(msg.hwnd);
        if (top != 0 && top != m.active && IsWindowEnabled(top)) {
            Activate(top);
        }
    }
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

bool PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (h != 0 && Find(h) == nullptr) {
        return false;
    }
    Post(h, msg, w, l);
    return true;
}

void PostQuitMessage(int exitCode) {
    auto& m = Manager();
    if (m.ended) {
        return;  // the platform has ended the program with its own code
    }
    m.quitPending = true;
    m.quitCode = exitCode;
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    return Send(h, msg, w, l);
}

bool GetMessage(MSG& msg, HWND filter, UINT first, UINT last) {
    auto& m = Manager();
    for (;;) {
        if (m.ended && m.modalDepth == 0 && !m.zOrder.empty()) {
            EndRunForLackOfInput();
        }
        if (Take(msg, filter, first, last, true)) {
            m.fruitlessWaits = 0;
            return msg.message != WM_QUIT;
        }
        frontend::FrontEnd* frontEnd = machine::Current().frontEnd();
        frontend::WaitAnswer answer = frontend::WaitAnswer::End;
        if (frontEnd != nullptr) {
            answer = frontEnd->Wait(WaitRequestNow());
        }
        if (answer == frontend::WaitAnswer::End || ++m.fruitlessWaits >= kMaxFruitlessWaits) {
            m.fruitlessWaits = 0;
            EndRunForLackOfInput();
        }
    }
}

bool PeekMessage(MSG& msg, HWND filter, UINT first, UINT last, UINT remove) {
    platform::PulseProgress();  // long work looks at its queue here: the screen keeps up
    return Take(msg, filter, first, last, (remove & PM_REMOVE) != 0);
}

bool TranslateMessage(const MSG& msg) {
    auto& m = Manager();
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return false;
    }
    char c = CharOfKey(msg.wParam, m.shiftDown);
    if (c != 0) {
        QueuedMessage q;
        q.msg = MSG{msg.hwnd, msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                    static_cast<WPARAM>(static_cast<unsigned char>(c)), msg.lParam};
        q.shift = m.shiftDown;
        q.alt = m.altDown;
        // The character comes next, before any later key.
        m.queue.push_front(q);
    }
    return true;
}

LRESULT DispatchMessage(const MSG& msg) {
    if (msg.hwnd == 0) {
        return 0;
    }
    return Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

}  // namespace win
