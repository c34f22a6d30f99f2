// The prompt dialog: the question, the default or remembered answer, the response format with
// good and bad answers, Cancel, and the kinds of installation that ask it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/control/read_only_text.h"
#include "install/resources/resources.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/install_control_modes/modes_machine.h"

namespace install::testing {
namespace {

using win::input::Click;

// A complete script with one directory, one diskette and the given prompt record. appOptions fills
// the last field of the application record, which lets a test add LOOK_FOR_EXE without another
// script.
std::string Script(std::string_view prompt, std::string_view appOptions = "NONE") {
    return "[application]\n(\"Vantrel\", \"Vantrel\", \"\", \"T\", \"\", \"\", \"\", "
           "\"VANTREL.EXE\", " +
           std::string(appOptions) +
           ")\n\n[directory]\n(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"S\", \"\", 0, 0, "
           "0, 0, NONE)\n\n[diskette]\n(\"Disk 1\")\n\n[prompt]\n" +
           std::string(prompt) + "\n";
}

// Only the title, format, default answer and options vary; the question and the "Serial" field
// after it are fixed. The arguments are pasted between quotes unescaped, so a quote inside one
// would end its field early.
std::string Prompt(std::string_view title, std::string_view format, std::string_view answer,
                   std::string_view options = "NONE") {
    return "(\"" + std::string(title) + "\", \"Type your serial number.\", \"Serial\", \"" +
           std::string(format) + "\", \"" + std::string(answer) + "\", " + std::string(options) +
           ")";
}

// A window that does not exist gives a default view, so a comparison fails with a readable message
// instead of reading an empty optional.
win::tree::WindowView View(win::HWND h) {
    return win::tree::View(h).value_or(win::tree::WindowView{});
}

const std::string kBadResponse =
    BoxText("Response is not in the expected format. Check your documentation and try again.", 301);

// Walks through three waits: the prompt with a bad answer, the prompt again with a good one, then
// the main window, which is cancelled. The counter must end at exactly 3; a fourth wait would
// reach the default case, raise it to 4 and end the run.
TEST(PromptDialogTest, ABadAnswerIsRefusedAndAGoodOneTaken) {
    ModesMachine m;
    m.WriteScript(Script(Prompt("Serial", "AA-####", "zz-0000")));
    InstallerState& st = m.state();
    int step = 0;
    win::HWND dialog = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        switch (step++) {
            case 0: {
                EXPECT_EQ(wait.templateName, "INSTALLPROMPT");
                dialog = w;
                // The installer's window already exists when the prompt opens, and it is the
                // dialog's owner. It stays disabled while the question is open, as checked below.
                EXPECT_EQ(View(w).owner, st.installerWindow);
                EXPECT_EQ(View(w).text, "Serial");
                const win::HWND question = win::GetDlgItem(w, ID_QUESTION);
                EXPECT_EQ(View(question).text, "Type your serial number.");
                EXPECT_EQ(win::GetWindowProc(question), &MULTILINEEDITBOXCONTROLPROC);
                const win::HWND answer = win::GetDlgItem(w, ID_ANSWER);
                EXPECT_EQ(View(answer).text, "zz-0000");
                // One more than the 40 characters that are kept, so the field accepts a character
                // that the stored answer then drops.
                EXPECT_EQ(View(answer).textLimit, 41u);
                EXPECT_EQ(win::tree::FocusWindow(), answer);
                EXPECT_FALSE(win::IsWindowEnabled(st.installerWindow));
                // The space stands where the format AA-#### wants a hyphen, so this must be
                // refused although its letters and digits fit.
                win::input::TypeText(answer, "ab 1234");
                return Click(win::GetDlgItem(w, win::IDOK));
            }
            case 1: {
                EXPECT_EQ(wait.templateName, "INSTALLPROMPT");
                const win::HWND answer = win::GetDlgItem(w, ID_ANSWER);
                EXPECT_EQ(win::tree::FocusWindow(), answer);
                // A refused answer must not count as given. The same dialog waits again with the
                // focus back in the answer field.
                EXPECT_EQ(st.script.prompt.record.Answered, 0);
                win::input::TypeText(answer, "ab-1234");
                return Click(win::GetDlgItem(w, win::IDOK));
            }
            // The main window waits for input only after the prompt has taken an answer.
            case 2:
                EXPECT_EQ(wait.templateName, "QXINSTALL");
                EXPECT_EQ(win::GetDlgItemText(w, ID_STATUS, 100), "New installation.");
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            default:
                return false;
        }
    };
    m.Run();
    EXPECT_EQ(step, 3);
    ASSERT_EQ(m.frontEnd().boxes.size(), 1u);
    EXPECT_EQ(m.frontEnd().boxes[0].box.text, kBadResponse);
    EXPECT_EQ(m.frontEnd().boxes[0].box.caption, "Install Vantrel");
    EXPECT_EQ(m.frontEnd().boxes[0].box.style, 0x10u);
    // The refusal box belongs to the prompt dialog seen in the first step, not to the installer's
    // window.
    EXPECT_EQ(m.frontEnd().boxes[0].box.owner, dialog);
    EXPECT_EQ(st.script.prompt.record.Answered, 1);
    // Typed as ab-1234, stored with its letters raised by the two A places of the format. Neither
    // the default zz-0000 nor the refused text is left in it.
    EXPECT_EQ(Text(st.script.prompt.record.Answer), "AB-1234");
}

// One answer tried against one format. The stored text is given for refused answers too, because
// the record keeps them.
struct FormatCase {
    const char* format;
    std::string answer;
    bool accepted;
    std::string stored;  // the answer kept, upper-cased where the format says
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "format \"" << c.format << "\" answer \"" << c.answer << "\"";
}

class ResponseFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Accepted and refused answers are told apart by the window that follows: the main window after a
// good one, the prompt again after a bad one. Both ways end with Cancel, so the run finishes
// without installing.
TEST_P(ResponseFormatTest, TheAnswerMustMatch) {
    const FormatCase& c = GetParam();
    ModesMachine m;
    m.WriteScript(Script(Prompt("", c.format, "")));
    InstallerState& st = m.state();
    int prompts = 0;
    bool mainWindow = false;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        if (wait.templateName == "QXINSTALL") {
            mainWindow = true;
            return Click(win::GetDlgItem(w, win::IDCANCEL));
        }
        // The first prompt raises the count to 1 and gets the answer. Coming here a second time
        // means it was refused, which is why a refused case expects a count of 2.
        if (prompts++ > 0) {
            return Click(win::GetDlgItem(w, win::IDCANCEL));  // refused: give up
        }
        EXPECT_EQ(View(w).text, "Prompt");  // an empty title keeps the template's caption
        win::input::TypeText(win::GetDlgItem(w, ID_ANSWER), c.answer);
        return Click(win::GetDlgItem(w, win::IDOK));
    };
    m.Run();
    EXPECT_EQ(mainWindow, c.accepted);
    EXPECT_EQ(prompts, c.accepted ? 1 : 2);
    EXPECT_EQ(st.script.prompt.record.Answered, c.accepted ? 1 : 0);
    // Checked in both outcomes: "ab 1234" against AA-#### is refused, yet "AB 1234" is what the
    // record holds while Answered stays 0.
    EXPECT_EQ(Text(st.script.prompt.record.Answer), c.stored);
    EXPECT_EQ(m.BoxTexts(),
              c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kBadResponse});
    EXPECT_FALSE(win::IsWindow(st.installerWindow));
}

// The cases fix the format's rules. An empty format takes any text, # takes a digit, and the
// answer must be neither shorter nor longer than the format unless * takes the rest, which may be
// empty. A, N and X raise a letter's case while a, n and x leave it: Nn turns "ab" into "Ab", and
// xX turns it into "aB". A backslash makes the next character literal, so \#9 takes "#9" and
// refuses "19".
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseFormatTest,
    ::testing::Values(FormatCase{"", "", true, ""}, FormatCase{"", "any text", true, "any text"},
                      FormatCase{"###", "123", true, "123"}, FormatCase{"###", "12", false, "12"},
                      FormatCase{"###", "1234", false, "1234"},
                      FormatCase{"###", "12a", false, "12a"},
                      FormatCase{"AA-####", "ab-1234", true, "AB-1234"},
                      FormatCase{"AA-####", "ab 1234", false, "AB 1234"},
                      FormatCase{"aa", "Ab", true, "Ab"}, FormatCase{"aa", "A1", false, "A1"},
                      FormatCase{"X*", "q", true, "Q"}, FormatCase{"X*", "", false, ""},
                      FormatCase{"X*", "q-rest", true, "Q-rest"}, FormatCase{"*", "", true, ""},
                      FormatCase{"\\#9", "#9", true, "#9"}, FormatCase{"\\#9", "19", false, "19"},
                      FormatCase{"Nn", "ab", true, "Ab"}, FormatCase{"N", "-", false, "-"},
                      FormatCase{"xX", "ab", true, "aB"}, FormatCase{"Z", "z", false, "z"},
                      // 41 characters can be typed, 40 are taken.
                      FormatCase{"*", std::string(41, 'k'), true, std::string(40, 'k')}));

// One combination of prompt option and kind of installation, with whether the question must then
// appear.
struct AskedCase {
    const char* name;
    const char* options;
    bool reinstall;  // a previous installation is found
    bool runtime;
    bool asked;
};

void PrintTo(const AskedCase& c, std::ostream* os) {
    *os << c.name;
}

class PromptAskedTest : public ::testing::TestWithParam<AskedCase> {};

// The first window to wait shows the result: the prompt if it is asked, otherwise the main window.
// The format is empty, so the default answer A1 passes on OK.
TEST_P(PromptAskedTest, OnlyInItsKindsOfInstallation) {
    const AskedCase& c = GetParam();
    MachineOptions options;
    options.runtime = c.runtime;
    ModesMachine m(options);
    // The file bears the program name given in the script and lies in the root of C:, not in
    // C:\VANTREL. Together with LOOK_FOR_EXE it makes the installer set reinstallMode.
    if (c.reinstall) {
        m.WriteFile('C', "VANTREL.EXE", "MZ");
    }
    m.WriteScript(Script(Prompt("Serial", "", "A1", c.options), "LOOK_FOR_EXE"));
    std::vector<std::string> windows;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        windows.push_back(wait.templateName);
        return Click(win::GetDlgItem(wait.window, win::IDOK));  // OK, then Install
    };
    m.Run();
    // Must stop the test here, since the next check reads the first element.
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows[0], c.asked ? "INSTALLPROMPT" : "QXINSTALL");
    EXPECT_EQ(m.state().reinstallMode, c.reinstall ? 1 : 0);
}

// Each restricting option is tried where it allows the question and where it suppresses it, except
// NO_RUNTIME, which is tried in runtime mode alone. The names become test names, so they must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptAskedTest,
    ::testing::Values(
        AskedCase{"Always", "NONE", false, false, true},
        AskedCase{"ReinstallOnlyInANewInstallation", "REINSTALL_ONLY", false, false, false},
        AskedCase{"ReinstallOnlyInAReinstallation", "REINSTALL_ONLY", true, false, true},
        AskedCase{"NoReinstallInAReinstallation", "NO_REINSTALL", true, false, false},
        AskedCase{"NoReinstallInANewInstallation", "NO_REINSTALL", false, false, true},
        AskedCase{"RuntimeOnlyOutsideRuntime", "RUNTIME_ONLY", false, false, false},
        AskedCase{"RuntimeOnlyInRuntime", "RUNTIME_ONLY", false, true, true},
        AskedCase{"NoRuntimeInRuntime", "NO_RUNTIME", false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The list must hold the prompt alone: Cancel there ends the run before the main window waits, and
// the answer stays unconfirmed.
TEST(PromptDialogTest, CancelEndsTheInstaller) {
    ModesMachine m;
    m.WriteScript(Script(Prompt("Serial", "", "A1")));
    std::vector<std::string> windows;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        windows.push_back(wait.templateName);
        return Click(win::GetDlgItem(wait.window, win::IDCANCEL));
    };
    m.Run();
    EXPECT_EQ(windows, std::vector<std::string>{"INSTALLPROMPT"});
    EXPECT_FALSE(win::IsWindow(m.state().installerWindow));
    EXPECT_EQ(m.state().script.prompt.record.Answered, 0);
}

// WIN.INI has to be written before Run, because the remembered answer is already in the field when
// the prompt first waits. It takes precedence over the "default" given in the script.
TEST(PromptDialogTest, SaveStickShowsTheRememberedAnswer) {
    ModesMachine m;
    m.WriteFile('C', "WINDOWS/WIN.INI", "[Vantrel]\r\nSerial=REMEMBERED-1\r\n");
    m.WriteScript(Script(Prompt("Serial", "", "default", "SAVE_STICK")));
    std::string shown;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        if (wait.templateName == "INSTALLPROMPT") {
            shown = win::GetDlgItemText(wait.window, ID_ANSWER, 100);
        }
        return Click(win::GetDlgItem(wait.window, win::IDCANCEL));
    };
    m.Run();
    EXPECT_EQ(shown, "REMEMBERED-1");
}

// The same WIN.INI as in the test above, but USE_STICK on a prompt does not bring the remembered
// answer back. For directories it does.
TEST(PromptDialogTest, WithoutSaveStickTheScriptAnswerShows) {
    ModesMachine m;
    m.WriteFile('C', "WINDOWS/WIN.INI", "[Vantrel]\r\nSerial=REMEMBERED-1\r\n");
    m.WriteScript(Script(Prompt("Serial", "", "default", "USE_STICK")));
    std::string shown;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        if (wait.templateName == "INSTALLPROMPT") {
            shown = win::GetDlgItemText(wait.window, ID_ANSWER, 100);
        }
        return Click(win::GetDlgItem(wait.window, win::IDCANCEL));
    };
    m.Run();
    EXPECT_EQ(shown, "default");
}

}  // namespace
}  // namespace install::testing
