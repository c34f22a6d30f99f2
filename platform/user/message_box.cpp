// Message boxes: the front end answers them; the owner is disabled while a box is up and
// activation leaves and comes back as it does for a real box. Once the front end has ended the
// run, a box returns IDCANCEL at once and is neither shown nor reported.
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/kernel/run_report.h"
#include "platform/machine/machine.h"
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {

inline constexpr UINT kButtonsMask = 0x000F;
inline constexpr UINT kDefaultButtonMask = 0x0F00;
inline constexpr int kDefaultButtonShift = 8;

std::vector<int> ButtonsOf(UINT type) {
    switch (type & kButtonsMask) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

int DefaultButtonOf(UINT type, const std::vector<int>& buttons) {
    std::size_t index = (type & kDefaultButtonMask) >> kDefaultButtonShift;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

}  // namespace

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
    auto& m = Manager();
    if (m.boxesEnded) {
        return IDCANCEL;
    }
    std::vector<int> buttons = ButtonsOf(type);
    int defaultButton = DefaultButtonOf(type, buttons);

    frontend::BoxRequest request;
    request.owner = owner;
    HWND ownerTop = TopLevelOf(owner);
    if (ownerTop != 0) {
        request.ownerCaption = GetWindowText(ownerTop);
    }
    request.text = std::string(text);
    request.caption = std::string(caption);
    request.style = type;

    // The box disables its owner and takes the activation.
    bool disabledOwner = false;
    if (ownerTop != 0 && IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, false);
        disabledOwner = true;
    }
    HWND previousActive = m.active;
    Activate(0);

    struct Restore {
        HWND owner, previousActive;
        bool enableOwner;
        ~Restore() {
            if (enableOwner && IsWindow(owner)) {
                EnableWindow(owner, true);
            }
            HWND back = IsWindow(owner) && IsWindowEnabled(owner) ? owner : previousActive;
            if (IsWindow(back)) {
                Activate(back);
            }
        }
    } restore{ownerTop, previousActive, disabledOwner};

    int answer = defaultButton;
    if (frontend::FrontEnd* frontEnd = machine::Current().frontEnd()) {
        answer = frontEnd->AnswerBox(request);
    }
    if (m.boxesEnded) {
        return IDCANCEL;  // the front end ended the run at this box
    }
    bool known = false;
    bool hasCancel = false;
    for (int b : buttons) {
        known = known || b == answer;
        hasCancel = hasCancel || b == IDCANCEL;
    }
    if (!known) {
        answer = hasCancel ? IDCANCEL : defaultButton;
    }
    platform::ReportBox(platform::BoxAnswered{request.caption, request.text, type, answer});
    return answer;
}

}  // namespace win
