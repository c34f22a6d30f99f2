// The installer's dialogs under a test machine: optional directories and the Options dialog,
// the help text, the read-only text control, the run-time source dialog and its companion, the
// About box and the prompt with its response format.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/control/help_dialog.h"
#include "install/control/optional_directories.h"
#include "install/control/read_only_text.h"
#include "install/control/runtime_source_dialog.h"
#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/install_control_modes/modes_machine.h"

namespace install::testing {
namespace {

using win::input::Click;

// Builds a whole install script: one application record, three directory records and one diskette.
// Element i of directoryOptions becomes the last field of directory record i, and the loop reads
// three elements whatever the caller passes, so the array must hold three.
std::string Script(std::string_view directoryOptions[3], std::string_view appOptions = "NONE",
                   std::string_view extra = "") {
    // VANTREL.EXE is the file the help test puts on drive C. Together with the LOOK_FOR_EXE
    // application option it makes a run count as a re-installation.
    std::string s =
        "[application]\n(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1\", \"\", \"\", "
        "\"Press Install.\", \"VANTREL.EXE\", " +
        std::string(appOptions) + ")\n\n[directory]\n";
    // The Options dialog shows these labels on its check boxes unchanged, ampersand included, so
    // the expected texts there must follow any edit made here.
    const char* labels[] = {"&Program:", "&Data:", "&Samples:"};
    for (int i = 0; i < 3; ++i) {
        // For i = 1 the record is named N1, labelled &Data: and placed in C:\DIR1. The options go
        // in without quotes because they are keywords, and one field may list several with spaces
        // between them.
        s += "(\"N" + std::to_string(i) + "\", \"" + labels[i] + "\", \"\", \"C:\\DIR" +
             std::to_string(i) + "\", \"S\", \"\", 0, 0, 0, 0, " +
             std::string(directoryOptions[i]) + ")\n";
    }
    s += "\n[diskette]\n(\"Vantrel Disk 1\")\n";
    // The extra text comes after the diskette record, so it has to bring its own section header,
    // as the help text test does with [infomsg].
    s += extra;
    return s;
}

std::string ThreeDirectories(std::string_view a, std::string_view b, std::string_view c,
                             std::string_view appOptions = "NONE", std::string_view extra = "") {
    // The views and this array need to last only for the call, since Script copies their
    // characters into the string it returns.
    std::string_view options[3] = {a, b, c};
    return Script(options, appOptions, extra);
}

win::tree::WindowView View(win::HWND h) {
    // A window that does not exist gives a default view instead of an empty optional, so a lookup
    // that fails shows up as a failed comparison and does not break the test program.
    return win::tree::View(h).value_or(win::tree::WindowView{});
}

win::RECT ClientRect(win::HWND window, int id) {
    win::RECT r;
    // The rectangle arrives in screen coordinates. Both corners are converted to the client area
    // of the dialog, so that expected positions hold wherever the dialog stands on the screen.
    win::GetWindowRect(win::GetDlgItem(window, id), r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(window, a);
    win::ScreenToClient(window, b);
    return win::RECT{a.x, a.y, b.x, b.y};
}

// Row i shows the edit field, or the grey text in its frame.
void ExpectRow(win::HWND w, int i, bool editable, const std::string& path) {
    // Several rows are checked within one wait, and the trace puts the row number into each
    // failure message.
    SCOPED_TRACE("row " + std::to_string(i));
    const win::HWND edit = win::GetDlgItem(w, ID_DIREDIT + i);
    EXPECT_EQ(win::IsWindowVisible(edit), editable);
    EXPECT_EQ(win::IsWindowEnabled(edit), editable);
    EXPECT_EQ(win::IsWindowEnabled(win::GetDlgItem(w, ID_DIRLABEL + i)), editable);
    EXPECT_EQ(win::GetWindowText(edit), path);  // the hidden edit keeps its text
    const win::HWND frame = win::GetDlgItem(w, ID_DIRFRAME + i);
    const win::HWND text = win::GetDlgItem(w, ID_DIRTEXT + i);
    if (editable) {
        // In an editable row the frame and the text must not exist at all; being hidden is not
        // enough.
        EXPECT_EQ(frame, 0);
        EXPECT_EQ(text, 0);
        return;
    }
    // A failed ASSERT leaves only this helper. The calling test goes on, so code after a call to
    // ExpectRow cannot rely on the row being right.
    ASSERT_NE(frame, 0);
    ASSERT_NE(text, 0);
    const win::RECT e = ClientRect(w, ID_DIREDIT + i);
    const win::RECT f = ClientRect(w, ID_DIRFRAME + i);
    const win::RECT t = ClientRect(w, ID_DIRTEXT + i);
    // The frame covers exactly the place of the hidden edit, and the text sits inside it: 4 pixels
    // in from left and right, 3 from the top and 1 from the bottom. An edit from (100, 40) to
    // (200, 60) gives a text from (104, 43) to (196, 59). The casts are needed because the sums
    // are int and braces do not allow narrowing.
    EXPECT_EQ(f, e);
    EXPECT_EQ(t,
              (win::RECT{static_cast<int16_t>(e.left + 4), static_cast<int16_t>(e.top + 3),
                         static_cast<int16_t>(e.right - 4), static_cast<int16_t>(e.bottom - 1)}));
    EXPECT_NE(View(frame).style & win::WS_BORDER, 0u);
    EXPECT_EQ(View(frame).text, "");
    EXPECT_EQ(View(text).text, path);
    EXPECT_FALSE(win::IsWindowEnabled(text));
    EXPECT_TRUE(win::IsWindowVisible(text));
}

// Reads the record back from the script data, so it sees what the dialogs really stored. State 0
// is a mandatory directory, 1 an optional one that will be installed, and 2 an optional one left
// out, whose row is grey.
uint16_t StateOf(InstallerState& st, int i) {
    DirectoryRecord d;
    EXPECT_TRUE(GetDirectory(st.script, d, i));
    return d.OptionalState;
}

// ---- Optional directories at start ----

struct OptionalCase {
    // The option field given to the middle directory; the flags below set the mode, and state is
    // the OptionalState expected for that directory.
    const char* options;
    bool reinstall;
    bool runtime;
    uint16_t state;
};

class OptionalStateTest : public ::testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalStateTest, OptionsAndModeDecideTheState) {
    const OptionalCase& c = GetParam();
    ModesMachine m;
    // Only record 1 carries the options under test. Record 0 has NONE and serves as a control that
    // must stay at state 0 in every mode.
    ASSERT_EQ(m.ReadScript(ThreeDirectories("NONE", c.options, "NONE")), 1);
    InstallerState& st = m.state();
    // The mode flags are set by hand, and before the setup call, because that call uses them to
    // choose which options count.
    st.reinstallMode = c.reinstall ? 1 : 0;
    st.runtimeMode = c.runtime ? 1 : 0;
    EXPECT_EQ(SetupOptionalDirectories(st, 0), 1);
    EXPECT_EQ(StateOf(st, 0), 0);
    EXPECT_EQ(StateOf(st, 1), c.state) << c.options;
}

// An option counts only in its own mode: NEW_OPTIONAL_YES has no effect on a re-installation, nor
// REINSTALL_OPTIONAL_NO on a new one. The RUNTIME options add to the NEW ones when the run-time
// flag is set. Where both YES and NO apply, NO wins in either order: NEW_OPTIONAL_NO with
// RUNTIME_OPTIONAL_YES gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalStateTest,
    ::testing::Values(OptionalCase{"NONE", false, false, 0},
                      OptionalCase{"NEW_OPTIONAL_YES", false, false, 1},
                      OptionalCase{"NEW_OPTIONAL_NO", false, false, 2},
                      OptionalCase{"NEW_OPTIONAL_YES", true, false, 0},
                      OptionalCase{"REINSTALL_OPTIONAL_YES", true, false, 1},
                      OptionalCase{"REINSTALL_OPTIONAL_NO", true, false, 2},
                      OptionalCase{"REINSTALL_OPTIONAL_NO", false, false, 0},
                      OptionalCase{"NEW_OPTIONAL_YES NEW_OPTIONAL_NO", false, false, 2},
                      OptionalCase{"NEW_OPTIONAL_YES RUNTIME_OPTIONAL_NO", false, true, 2},
                      OptionalCase{"NEW_OPTIONAL_YES RUNTIME_OPTIONAL_NO", false, false, 1},
                      OptionalCase{"RUNTIME_OPTIONAL_YES", false, true, 1},
                      OptionalCase{"RUNTIME_OPTIONAL_YES", false, false, 0},
                      OptionalCase{"NEW_OPTIONAL_NO RUNTIME_OPTIONAL_YES", false, true, 2}));

// ---- The Options dialog ----

TEST(OptionsDialogTest, ChoicesGreyAndRestoreRows) {
    ModesMachine m;
    m.WriteScript(ThreeDirectories("NONE", "NEW_OPTIONAL_YES", "NEW_OPTIONAL_NO"));
    InstallerState& st = m.state();
    int step = 0;
    // Run calls this each time a dialog waits for input, so every step checks one waiting dialog
    // and supplies the click that leads to the next. The handler holds references to locals and
    // must be set before Run starts.
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        switch (step++) {
            case 0:
                EXPECT_EQ(wait.templateName, "QXINSTALL");
                ExpectRow(w, 0, true, "C:\\DIR0");
                ExpectRow(w, 1, true, "C:\\DIR1");
                ExpectRow(w, 2, false, "C:\\DIR2");
                EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(w, ID_OPTIONS)));
                return Click(win::GetDlgItem(w, ID_OPTIONS));
            case 1: {
                EXPECT_EQ(wait.templateName, "INSTALLOPTIONS");
                EXPECT_EQ(View(w).owner, st.installerWindow);
                // Looks the check box up afresh on each call, so each expectation sees its present
                // state.
                const auto box = [&](int i) { return View(win::GetDlgItem(w, ID_OPTCHECK + i)); };
                EXPECT_EQ(box(0).text, "&Program:");
                // A mandatory directory shows as checked but disabled: the user sees that it will
                // be installed and cannot take it out.
                EXPECT_EQ(box(0).checked, win::BST_CHECKED);
                EXPECT_FALSE(box(0).enabled);
                EXPECT_EQ(box(1).text, "&Data:");
                EXPECT_EQ(box(1).checked, win::BST_CHECKED);
                EXPECT_TRUE(box(1).enabled);
                EXPECT_EQ(box(2).text, "&Samples:");
                EXPECT_EQ(box(2).checked, win::BST_UNCHECKED);
                // Boxes without a directory are removed from the dialog, not just hidden, so
                // looking them up gives 0.
                EXPECT_EQ(win::GetDlgItem(w, ID_OPTCHECK + 3), 0);
                EXPECT_EQ(win::GetDlgItem(w, ID_OPTCHECK + 4), 0);
                // Two check boxes of 10 dialog units (20 pixels) fewer.
                EXPECT_EQ(ClientRect(w, win::IDOK).top, 160 - 40);
                EXPECT_EQ(ClientRect(w, win::IDCANCEL).top, 160 - 40);
                EXPECT_EQ(ClientRect(w, ID_OPTHELP).top, 160 - 40);
                win::RECT client;
                win::GetClientRect(w, client);
                // The client area loses the same 40 pixels as the buttons move up, which keeps the
                // buttons 40 pixels above the bottom edge: 200 - 160 before, 160 - 120 after.
                EXPECT_EQ(client.bottom, 200 - 40);
                // The two clicks swap the choices. Directory 1 goes from checked to unchecked,
                // state 1 to 2, and directory 2 the other way, state 2 to 1. The states are stored
                // on OK.
                Click(win::GetDlgItem(w, ID_OPTCHECK + 1));
                Click(win::GetDlgItem(w, ID_OPTCHECK + 2));
                return Click(win::GetDlgItem(w, win::IDOK));
            }
            case 2:
                EXPECT_EQ(wait.templateName, "QXINSTALL");
                ExpectRow(w, 1, false, "C:\\DIR1");
                ExpectRow(w, 2, true, "C:\\DIR2");
                EXPECT_EQ(StateOf(st, 0), 0);
                EXPECT_EQ(StateOf(st, 1), 2);
                EXPECT_EQ(StateOf(st, 2), 1);
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            default:
                return false;
        }
    };
    m.Run();
    // Three waits and no more: an extra one would reach the default branch and raise the count to
    // 4.
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

TEST(OptionsDialogTest, CancelChangesNothing) {
    ModesMachine m;
    m.WriteScript(ThreeDirectories("NONE", "NEW_OPTIONAL_YES", "NEW_OPTIONAL_NO"));
    InstallerState& st = m.state();
    int step = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        switch (step++) {
            case 0:
                return Click(win::GetDlgItem(w, ID_OPTIONS));
            case 1:
                // The same two clicks as in the test before, but ended by Cancel, so the boxes
                // change while the stored states must not.
                Click(win::GetDlgItem(w, ID_OPTCHECK + 1));
                Click(win::GetDlgItem(w, ID_OPTCHECK + 2));
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            case 2:
                EXPECT_EQ(wait.templateName, "QXINSTALL");
                ExpectRow(w, 1, true, "C:\\DIR1");
                ExpectRow(w, 2, false, "C:\\DIR2");
                EXPECT_EQ(StateOf(st, 1), 1);
                EXPECT_EQ(StateOf(st, 2), 2);
                return Click(win::GetDlgItem(w, ID_OPTIONS));
            case 3:
                // Opened again: the boxes show the states that were kept.
                EXPECT_EQ(View(win::GetDlgItem(w, ID_OPTCHECK + 1)).checked, win::BST_CHECKED);
                EXPECT_EQ(View(win::GetDlgItem(w, ID_OPTCHECK + 2)).checked, win::BST_UNCHECKED);
                // Cancelling the Options dialog leads back to the main window, which waits once
                // more and needs a Cancel of its own. That makes five waits in all.
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            case 4:
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            default:
                return false;
        }
    };
    m.Run();
    EXPECT_EQ(step, 5);
}

TEST(OptionsDialogTest, NoOptionalDirectoryDisablesOptions) {
    ModesMachine m;
    // REINSTALL_OPTIONAL_NO has no effect on a new installation, so all three directories are
    // mandatory here and Options has nothing to offer.
    m.WriteScript(ThreeDirectories("NONE", "NONE", "REINSTALL_OPTIONAL_NO"));
    bool seen = false;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        // Without this flag the test would pass even if no dialog ever waited, because the
        // expectations are inside the handler.
        seen = true;
        EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(wait.window, ID_OPTIONS)));
        ExpectRow(wait.window, 2, true, "C:\\DIR2");
        return Click(win::GetDlgItem(wait.window, win::IDCANCEL));
    };
    m.Run();
    EXPECT_TRUE(seen);
}

TEST(OptionsDialogTest, FiveDirectoriesKeepTheDialogSize) {
    ModesMachine m;
    // Script writes exactly three directories, so this test puts its own text together.
    std::string s =
        "[application]\n(\"Vantrel\", \"Vantrel\", \"\", \"T\", \"\", \"\", \"\", "
        "\"\", NONE)\n\n[directory]\n";
    for (int i = 0; i < 5; ++i) {
        s += "(\"N" + std::to_string(i) + "\", \"L" + std::to_string(i) + "\", \"\", \"C:\\D" +
             std::to_string(i) + "\", \"S\", \"\", 0, 0, 0, 0, NEW_OPTIONAL_YES)\n";
    }
    m.WriteScript(s + "\n[diskette]\n(\"Disk 1\")\n");
    int step = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        switch (step++) {
            case 0:
                return Click(win::GetDlgItem(w, ID_OPTIONS));
            case 1:
                for (int i = 0; i < 5; ++i) {
                    std::string label = "L";
                    label += std::to_string(i);
                    EXPECT_EQ(View(win::GetDlgItem(w, ID_OPTCHECK + i)).text, label);
                }
                // With five directories no check box is removed and OK stays at 160. This is the
                // starting value from which the three-directory test takes 40.
                EXPECT_EQ(ClientRect(w, win::IDOK).top, 160);
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            // Serves the main window after the Options dialog has closed. It would also answer any
            // further wait, so the count after Run is what catches a surplus one.
            default:
                return Click(win::GetDlgItem(w, win::IDCANCEL));
        }
    };
    m.Run();
    EXPECT_EQ(step, 3);
}

// ---- Help ----

const char kHelpNew[] =
    "Vantrel will be installed in the indicated directories.  To install to alternate "
    "directories, edit the appropriate directory names.\r\n\r\nGrayed-out directories are "
    "optional and will not be installed.  To install an optional directory, select the "
    "Options... pushbutton.\r\n\r\nSelect Install to start the installation or Cancel to quit.";
// Differs from the text for a new installation only in the word re-installed in the first
// sentence; the later sentences are the same in both modes.
const char kHelpReinstall[] =
    "Vantrel will be re-installed in the indicated directories.  To install to alternate "
    "directories, edit the appropriate directory names.\r\n\r\nGrayed-out directories are "
    "optional and will not be installed.  To install an optional directory, select the "
    "Options... pushbutton.\r\n\r\nSelect Install to start the installation or Cancel to quit.";
// Shown when help is opened from the Options dialog. Here the greyed items are the mandatory ones,
// while in the main window grey means optional and left out.
const char kHelpOptionsNew[] =
    "Some or all of the installation directories are optional when installing Vantrel.  Select "
    "the directories to be installed by checking the appropriate boxes.\r\n\r\nGrayed-out items "
    "are mandatory and must be installed.";
const char kHelpOptionsReinstall[] =
    "Some or all of the installation directories are optional when re-installing Vantrel.  "
    "Select the directories to be re-installed by checking the appropriate boxes.\r\n\r\n"
    "Grayed-out items are mandatory and must be re-installed.";

// The two flags select one of four texts: the mode of the installation, and the dialog from which
// help is opened.
struct HelpCase {
    const char* name;
    bool reinstall;
    bool fromOptions;
    const char* text;
};

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, ShowsTheTextReadOnly) {
    const HelpCase& c = GetParam();
    ModesMachine m;
    // The mode is not set by hand here. The program file on drive C, together with LOOK_FOR_EXE in
    // the script, makes the run a re-installation.
    if (c.reinstall) {
        m.WriteFile('C', "VANTREL.EXE", "MZ");
    }
    // One directory is optional on a new installation and another on a re-installation, so the
    // Options button can be clicked in both modes.
    m.WriteScript(
        ThreeDirectories("NONE", "NEW_OPTIONAL_YES", "REINSTALL_OPTIONAL_YES", "LOOK_FOR_EXE"));
    InstallerState& st = m.state();
    int step = 0;
    std::string shown;
    win::HWND optionsDialog = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        if (wait.templateName == "QXINSTALL") {
            // Only waits of the main window are counted: the first opens help or the Options
            // dialog, and the next one ends the run.
            if (step++ == 0) {
                return Click(win::GetDlgItem(w, c.fromOptions ? ID_OPTIONS : ID_HELP));
            }
            return Click(win::GetDlgItem(w, win::IDCANCEL));
        }
        if (wait.templateName == "INSTALLOPTIONS") {
            optionsDialog = w;
            // The shown text doubles as a marker. While it is empty, help has not been open yet
            // and is asked for; afterwards the Options dialog is cancelled.
            if (shown.empty()) {
                return Click(win::GetDlgItem(w, ID_OPTHELP));
            }
            return Click(win::GetDlgItem(w, win::IDCANCEL));
        }
        EXPECT_EQ(wait.templateName, "INSTALLHELP");
        const win::HWND text = win::GetDlgItem(w, ID_HELPTEXT);
        shown = View(text).text;
        // Help must belong to the dialog that opened it, which for the Options path is the Options
        // dialog and not the main window.
        EXPECT_EQ(View(w).owner, c.fromOptions ? optionsDialog : st.installerWindow) << "owner";
        // The window procedure shows that the edit control has been taken over by the read-only
        // handling.
        EXPECT_EQ(win::GetWindowProc(text), &MULTILINEEDITBOXCONTROLPROC);
        // Typing changes nothing.
        win::input::TypeText(text, "typed");
        return Click(win::GetDlgItem(w, win::IDOK));
    };
    m.Run();
    EXPECT_EQ(shown, c.text);
    // The messages are 309 for a new installation and 310 for a re-installation from the main
    // window, and 311 and 312 for the same two from the Options dialog.
    EXPECT_EQ(st.helpTextId,
              InfoMessage(c.fromOptions ? (c.reinstall ? 312 : 311) : (c.reinstall ? 310 : 309)));
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpTest,
                         ::testing::Values(HelpCase{"New", false, false, kHelpNew},
                                           HelpCase{"Reinstall", true, false, kHelpReinstall},
                                           HelpCase{"OptionsNew", false, true, kHelpOptionsNew},
                                           HelpCase{"OptionsReinstall", true, true,
                                                    kHelpOptionsReinstall}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpTextTest, ScriptTextTakesTheNameForEveryPlace) {
    ModesMachine m;
    // The script's own message 309 replaces the built-in one. It has three places for the name and
    // ends in a caret, which comes out as a line break.
    ASSERT_EQ(m.ReadScript(ThreeDirectories("NONE", "NONE", "NONE", "NONE",
                                            "\n[infomsg]\n(309, \"%s, %s and %s.^\")\n")),
              1);
    InstallerState& st = m.state();
    st.helpTextId = InfoMessage{309};
    // The sentences about the Options pushbutton and about Install and Cancel are not in the
    // script's message, so ComposeHelpText adds them after it.
    EXPECT_EQ(ComposeHelpText(st),
              "Vantrel, Vantrel and Vantrel.\r\nTo install an optional directory, select the "
              "Options... pushbutton.\r\n\r\nSelect Install to start the installation or Cancel "
              "to quit.");
}

TEST(HelpTextTest, NoMemoryIsError46) {
    ModesMachine m(MachineOptions{.memoryLimit = 64 * 1024});
    ASSERT_EQ(m.ReadScript(ThreeDirectories("NONE", "NONE", "NONE")), 1);
    InstallerState& st = m.state();
    st.helpTextId = InfoMessage{309};
    // Take all but a little of the heap.
    win::GlobalBlock hog(win::GMEM_FIXED, win::GlobalCompact(0) - 1000);
    // The block has to be held, or the heap would have room for the text and the failure would not
    // occur.
    ASSERT_TRUE(hog);
    // On failure the text is empty and the user has already been told, by a single box with error
    // 46.
    EXPECT_EQ(ComposeHelpText(st), "");
    EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{BoxText("Insufficient memory.", 46)});
}

TEST(HelpTextTest, NoMemoryClosesTheHelpDialogAtOnce) {
    ModesMachine m(MachineOptions{.memoryLimit = 64 * 1024});
    m.WriteScript(ThreeDirectories("NONE", "NONE", "NONE"));
    // The block is allocated inside the first wait, after the main window has been built with
    // ample memory, and it has to stay allocated until Run returns. A local of the handler would
    // be freed too early.
    std::unique_ptr<win::GlobalBlock> hog;
    std::vector<std::string> windows;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        windows.push_back(wait.templateName);
        if (windows.size() == 1) {
            hog = std::make_unique<win::GlobalBlock>(win::GMEM_FIXED, win::GlobalCompact(0) - 1000);
            EXPECT_TRUE(*hog);
            return Click(win::GetDlgItem(wait.window, ID_HELP));
        }
        return Click(win::GetDlgItem(wait.window, win::IDCANCEL));
    };
    m.Run();
    hog.reset();
    // Both waits are of the main window. The help dialog closed itself before it ever waited for
    // input, and the installer went on.
    EXPECT_EQ(windows, (std::vector<std::string>{"QXINSTALL", "QXINSTALL"}));
    EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{BoxText("Insufficient memory.", 46)});
}

// Only a carriage return without a line feed after it gets one. In the first text that is the one
// after a and the two at the end, which gives 3; the pair after b stays as it is. The result is
// the number of characters added, and a line feed standing alone is left alone.
TEST(ReadOnlyTextTest, ExpandLineBreaksAddsOnlyMissingLineFeeds) {
    std::string text = "a\rb\r\nc\r\r";
    EXPECT_EQ(ExpandLineBreaks(text), 3u);
    EXPECT_EQ(text, "a\r\nb\r\nc\r\n\r\n");
    std::string none = "plain\n";
    EXPECT_EQ(ExpandLineBreaks(none), 0u);
    EXPECT_EQ(none, "plain\n");
}

TEST(ReadOnlyTextTest, KeysScrollAndNothingEdits) {
    ModesMachine m;
    InstallerState& st = m.state();
    const win::HWND edit =
        win::CreateWindow("edit", "", win::WS_VISIBLE | win::WS_VSCROLL | win::ES_MULTILINE, 0, 0,
                          200, 64, 0, 0, st.instance);  // four lines show
    ASSERT_NE(edit, 0);
    std::string lines;
    for (int i = 0; i < 20; ++i) {
        lines += "line " + std::to_string(i) + "\r\n";
    }
    win::SetWindowText(edit, lines);
    // Noted before the change, to check that MakeReadOnlyText keeps the earlier window procedure
    // in the installer state.
    const win::WNDPROC before = win::GetWindowProc(edit);
    MakeReadOnlyText(st, edit);
    EXPECT_EQ(st.editProcBefore, before);
    // The value 1 is the dialog code for wanting the arrow keys. Without it a dialog would use
    // them to move the focus, and the text could not be scrolled with them.
    EXPECT_EQ(win::SendMessage(edit, win::WM_GETDLGCODE, 0, 0), 1);
    const auto first = [&] { return View(edit).firstVisibleLine; };
    EXPECT_EQ(first(), 0);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_DOWN, 0);
    EXPECT_EQ(first(), 1);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_END, 0);
    const int bottom = first();
    // Of twenty lines four are visible, so the first visible line at the end lies well beyond 10.
    // The exact number is left open, and the next step is measured from it.
    EXPECT_GT(bottom, 10);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_UP, 0);
    EXPECT_EQ(first(), bottom - 1);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_HOME, 0);
    EXPECT_EQ(first(), 0);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_NEXT, 0);
    // A page must move further than the single line of the Down key.
    EXPECT_GT(first(), 1);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_PRIOR, 0);
    EXPECT_EQ(first(), 0);
    // The scroll bar still works; typing, text changes and selection do nothing.
    win::SendMessage(edit, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    EXPECT_EQ(first(), 1);
    win::SendMessage(edit, win::WM_CHAR, 'x', 0);
    win::SendMessage(edit, win::WM_KEYDOWN, win::VK_DELETE, 0);
    // On an ordinary edit control this would empty the text, so the comparison below covers it as
    // well as the typed character and the Delete key.
    win::SendMessage(edit, win::WM_SETTEXT, 0, 0);
    EXPECT_EQ(View(edit).text, lines);
    win::DestroyWindow(edit);
}

// ---- Run-time source ----

struct RuntimeStep {
    const char* window;  // the template that waits
    // Clicked in this order, after any typing, so the button that closes the dialog has to come
    // last.
    std::vector<int> clicks;
    const char* typed = nullptr;  // into the other-drive field first
};

// A scripted dialogue and its outcome: the result of the dialog, the source drive left in the
// state, and the texts of the boxes shown on the way.
struct RuntimeCase {
    const char* name;
    std::vector<RuntimeStep> steps;
    int result;
    const char* drive;
    std::vector<std::string> boxes;
};

class RuntimeSourceTest : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeSourceTest, AsksForTheDrive) {
    const RuntimeCase& c = GetParam();
    MachineOptions options;
    // Drives A and D are added, while B and Q do not exist; the cases for error 57 depend on that.
    options.extraDrives = {'A', 'D'};
    ModesMachine m(options);
    ASSERT_EQ(m.ReadScript(ThreeDirectories("NONE", "NONE", "NONE")), 1);
    InstallerState& st = m.state();
    // A starting value that no case selects. If it is still there at the end, the dialog has not
    // stored a drive.
    SetText(st.sourceDrive, "C:");
    std::size_t step = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        // A dialog that waits more often than the case foresees is reported and gets no input, and
        // the steps are not read past their end.
        if (step >= c.steps.size()) {
            ADD_FAILURE() << "unexpected wait of " << wait.templateName;
            return false;
        }
        const RuntimeStep& s = c.steps[step++];
        EXPECT_EQ(wait.templateName, s.window) << "step " << step;
        const win::HWND w = wait.window;
        // The step was already counted above, so 1 means the first wait. Later waits may show
        // another choice, and the default of drive A can be checked only here.
        if (wait.templateName == "INSTALLRUNTIME" && step == 1) {
            EXPECT_EQ(View(win::GetDlgItem(w, ID_DISKNAME)).text, "Vantrel Disk 1");
            EXPECT_EQ(View(win::GetDlgItem(w, ID_DRIVE_A)).checked, win::BST_CHECKED);
            EXPECT_EQ(View(win::GetDlgItem(w, ID_DRIVE_B)).checked, win::BST_UNCHECKED);
        }
        // Typing comes before the clicks because OK closes the dialog and takes what is in the
        // field.
        if (s.typed != nullptr) {
            win::input::TypeText(win::GetDlgItem(w, ID_OTHERDRIVE), s.typed);
        }
        for (int id : s.clicks) {
            EXPECT_TRUE(Click(win::GetDlgItem(w, id))) << id;
        }
        return true;
    };
    EXPECT_EQ(RunRuntimeSourceDialog(st, 0), c.result);
    EXPECT_EQ(step, c.steps.size());
    EXPECT_EQ(Text(st.sourceDrive), c.drive);
    EXPECT_EQ(m.BoxTexts(), c.boxes);
}

const char R[] = "INSTALLRUNTIME";
const char O[] = "INSTALLOTHER";

// After a bad drive the first dialog waits again, even if the letter was typed in the second one.
// Cancel in the second dialog gives up both. A rejected Q: stays in the source drive after the
// cancel, so the result 0, and not the drive, tells that nothing was chosen. A lower-case d is
// stored as D:.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeSourceTest,
    ::testing::Values(
        RuntimeCase{"DriveAByDefault", {{R, {win::IDOK}}}, 1, "A:", {}},
        RuntimeCase{"MissingDriveBIs57AndStays",
                    {{R, {ID_DRIVE_B, win::IDOK}}, {R, {ID_DRIVE_A, win::IDOK}}},
                    1,
                    "A:",
                    {BoxText("Non-existent drive specified - B:", 57)}},
        RuntimeCase{"OtherDriveInLowerCase",
                    {{R, {ID_DRIVE_OTHER, win::IDOK}}, {O, {win::IDOK}, "d"}},
                    1,
                    "D:",
                    {}},
        RuntimeCase{"OtherMissingDriveIs57ThenCancel",
                    {{R, {ID_DRIVE_OTHER, win::IDOK}}, {O, {win::IDOK}, "q"}, {R, {win::IDCANCEL}}},
                    0,
                    "Q:",
                    {BoxText("Non-existent drive specified - Q:", 57)}},
        RuntimeCase{
            "OtherNotALetterIs56",
            {{R, {ID_DRIVE_OTHER, win::IDOK}}, {O, {win::IDOK}, "1"}, {R, {ID_DRIVE_A, win::IDOK}}},
            1,
            "A:",
            {BoxText("Invalid drive specification - 1:", 56)}},
        RuntimeCase{"OtherCancelGivesUpTheWhole",
                    {{R, {ID_DRIVE_OTHER, win::IDOK}}, {O, {win::IDCANCEL}, "d"}},
                    0,
                    "C:",
                    {}},
        RuntimeCase{"Cancel", {{R, {ID_DRIVE_B, win::IDCANCEL}}}, 0, "C:", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeSourceChoiceTest, RadioButtonsAreCheckedByTheDialog) {
    MachineOptions options;
    options.extraDrives = {'A'};
    ModesMachine m(options);
    ASSERT_EQ(m.ReadScript(ThreeDirectories("NONE", "NONE", "NONE")), 1);
    InstallerState& st = m.state();
    int step = 0;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        if (step++ == 0) {
            // A radio button does not close the dialog, so the same window waits again, and the
            // effect of the click can be seen there.
            return Click(win::GetDlgItem(w, ID_DRIVE_OTHER));
        }
        // The choice is held in the installer state, and the dialog itself moves the mark:
        // choosing the other drive must also clear the mark on A.
        EXPECT_EQ(st.runtimeChoice, ID_DRIVE_OTHER);
        EXPECT_EQ(View(win::GetDlgItem(w, ID_DRIVE_A)).checked, win::BST_UNCHECKED);
        EXPECT_EQ(View(win::GetDlgItem(w, ID_DRIVE_OTHER)).checked, win::BST_CHECKED);
        return Click(win::GetDlgItem(w, win::IDCANCEL));
    };
    EXPECT_FALSE(RunRuntimeSourceDialog(st, 0));
    EXPECT_EQ(step, 2);
}

// ---- About ----

TEST(AboutBoxTest, SystemMenuItemOpensTheBox) {
    ModesMachine m;
    m.WriteScript(ThreeDirectories("NONE", "NONE", "NONE"));
    InstallerState& st = m.state();
    int step = 0;
    std::vector<std::string> texts;
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        const win::HWND w = wait.window;
        switch (step++) {
            case 0: {
                const auto items = win::tree::SystemMenuItems(w);
                // An ASSERT cannot be used here, because it returns without a value and this
                // handler returns bool. The condition below therefore guards the indexing; with
                // fewer than two items the subtraction would wrap around.
                EXPECT_GE(items.size(), 2u);
                if (items.size() >= 2) {
                    EXPECT_TRUE(items[items.size() - 2].separator);
                    EXPECT_EQ(items.back().text, "&About...");
                    EXPECT_EQ(items.back().id, 3u);
                }
                // Chooses the item by the identifier checked above, as a user would from the
                // system menu.
                return win::input::ChooseSystemMenuItem(w, 3);
            }
            case 1:
                EXPECT_EQ(wait.templateName, "ABOUT");
                EXPECT_EQ(View(w).owner, st.installerWindow);
                // The texts are gathered in child order and compared after Run, in the test body,
                // where an ASSERT on their number can stop the test before a missing element is
                // read.
                for (win::HWND child : View(w).children) {
                    texts.push_back(View(child).text);
                }
                return Click(win::GetDlgItem(w, win::IDOK));
            case 2:
                EXPECT_EQ(wait.templateName, "QXINSTALL");
                return Click(win::GetDlgItem(w, win::IDCANCEL));
            default:
                return false;
        }
    };
    m.Run();
    EXPECT_EQ(step, 3);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Tovarin");
    EXPECT_EQ(texts[1], "Version 1.1d");
    EXPECT_EQ(texts[3], "&OK");
}

}  // namespace
}  // namespace install::testing
