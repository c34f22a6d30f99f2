/*
 * Decides whether the script's question applies to this run, prepares a proposed answer and runs
 * the dialog in which the user confirms or changes it. RunPrompt completes the prompt record and
 * hands the installer state to the dialog, whose procedure gets it back through StateOf.
 * InitPrompt copies the record into the controls; AcceptAnswer copies the typed answer back and
 * tests it. All these steps share the record in st.script.prompt, so the proposed answer must be
 * in it before the dialog starts.
 */
#include "install/control/prompt_dialog.h"

#include <string>

#include "install/control/read_only_text.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/messages.h"
#include "install/script/prompt.h"

namespace install {

namespace {

constexpr std::size_t kAnswerMax = kPromptAnswerSize - 1;      // 40 characters are taken
constexpr int kAnswerEditLimit = 41;                           // but 41 can be typed
constexpr win::UINT kStopBox = win::MB_OK | win::MB_ICONSTOP;  // 0x10

// The question's text, up to its terminator; false when its block cannot be locked.
bool QuestionText(const PromptRecord& p, std::string& out) {
    win::GlobalLocked locked(p.Text);
    if (!locked) {
        return false;
    }
    out.clear();
    // The block may be longer than its text, so copying stops at the first zero byte; a block
    // without one is taken whole.
    for (std::byte b : locked.bytes()) {
        if (b == std::byte{0}) {
            break;
        }
        out += static_cast<char>(b);
    }
    return true;
}

win::BOOL InitPrompt(InstallerState& st, win::HWND dialog) {
    PromptRecord& p = st.script.prompt.record;
    if (!Text(p.Title).empty()) {
        win::SetWindowText(dialog, Text(p.Title));
    }
    std::string question;
    // Without its question the dialog ends with 0, the same result as Cancel.
    if (!QuestionText(p, question)) {
        ReportError(st.script, ErrorCode::NoMemory);
        win::EndDialog(dialog, 0);
        return 1;
    }
    win::SetDlgItemText(dialog, ID_QUESTION, question);
    MakeReadOnlyText(st, win::GetDlgItem(dialog, ID_QUESTION));
    win::SetDlgItemText(dialog, ID_ANSWER, Text(p.Answer));
    win::SendDlgItemMessage(dialog, ID_ANSWER, win::EM_LIMITTEXT, kAnswerEditLimit, 0);
    win::SetFocus(win::GetDlgItem(dialog, ID_ANSWER));
    return 0;  // the focus has been set
}

void AcceptAnswer(InstallerState& st, win::HWND dialog) {
    PromptRecord& p = st.script.prompt.record;
    std::string answer = win::GetDlgItemText(dialog, ID_ANSWER, kAnswerMax + 1);
    // MatchResponse may change the answer, so the record is filled after the call. Any result but
    // 1 keeps the dialog open and leaves Answered alone, though the record already holds the
    // rejected text, which the message quotes.
    const int matched = MatchResponse(Text(p.Format), answer);
    SetText(p.Answer, answer);  // upper-cased where the format says, also when it failed
    if (matched == 1) {
        p.Answered = true;
        win::EndDialog(dialog, 1);
        return;
    }
    ShowInstallMessage(st.script, {.owner = dialog,
                                   .number = InfoMessage::BadResponse,
                                   .first = Text(p.Answer),
                                   .caption = Text(st.captionText),
                                   .style = kStopBox});
    win::SetFocus(win::GetDlgItem(dialog, ID_ANSWER));
}

}  // namespace

win::BOOL PROMPTDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                        win::LPARAM /*lParam*/) {
    InstallerState* state = StateOf(dialog);
    // A dialog can get messages before its state is attached; 0 leaves them to the default
    // handling.
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG:
            return InitPrompt(st, dialog);
        case win::WM_COMMAND:
            if (wParam == win::IDOK) {
                AcceptAnswer(st, dialog);
                return 1;
            }
            if (wParam == win::IDCANCEL) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

int RunPrompt(InstallerState& st, win::HWND owner) {
    ScriptState& s = st.script;
    if (!HavePrompt(s)) {
        return 1;
    }
    PromptRecord& p = s.prompt.record;
    const bool reinstall = st.reinstallMode;
    const bool runtime = st.runtimeMode;
    // In reinstall mode NoReinstall skips the question, while ReinstallOnly lets it go on to the
    // run-time test below; both tests must pass. A skipped question returns 1 like an accepted
    // one, but does not set Answered.
    if ((reinstall && p.Options.has(PromptOption::NoReinstall)) ||
        (!reinstall && p.Options.has(PromptOption::ReinstallOnly))) {
        return 1;
    }
    if ((runtime && p.Options.has(PromptOption::NoRuntime)) ||
        (!runtime && p.Options.has(PromptOption::RuntimeOnly))) {
        return 1;
    }
    // The order sets the precedence: the script's own Answer is the default, so it stays when
    // WIN.INI has no such key, and promptValue, applied last, replaces either. The user still has
    // to confirm the result with OK.
    if (p.Options.has(PromptOption::SaveStick)) {
        const std::string remembered = win::GetProfileString(
            Text(s.application.WinIniLabel), Text(p.KeyWord), Text(p.Answer), kPromptAnswerSize);
        SetText(p.Answer, remembered);
    }
    if (st.promptValue) {
        SetText(p.Answer, *st.promptValue);
    }
    return win::DialogBox(st.instance, kPromptTemplateName, owner, &PROMPTDLGPROC,
                          StateProperty(st));
}

}  // namespace install
