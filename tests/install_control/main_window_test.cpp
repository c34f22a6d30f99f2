// The installer's entry point and main window under a test machine: layout for one, three and
// five directories, the second instance, Cancel (also during a pump) and the busy cursor.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/control/busy_cursor.h"
#include "install/control/entry.h"
#include "install/control/installer_state.h"
#include "install/control/main_window.h"
#include "install/control/message_pump.h"
#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/machine/test_machine.h"

namespace install {
namespace {

// Must be called while a test runs, because the name comes from the current test. Characters other
// than letters and digits become underscores: the name of a parameterized test holds slashes, as
// in "Directories/LayoutTest", which would otherwise make nested folders.
std::filesystem::path FreshDirectory() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    auto dir =
        std::filesystem::path(::testing::TempDir()) /
        ("vt_mainwin_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The shared answering front end; each of the first waits calls onWait, which gives the input.
class TestFrontEnd : public vt::testing::AnsweringFrontEnd {
  public:
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override {
        // Recorded before onWait is called, so in the first call waits.size() is already 1;
        // RunAndCancel depends on this.
        waits.push_back(wait);
        // Calls 1 to 9 give input and the tenth ends the run, so a window that ignores the input
        // makes the test fail instead of hanging. Without an onWait the first wait already ends
        // it.
        if (onWait && waits.size() < 10) {
            onWait(wait);
            return frontend::WaitAnswer::Input;
        }
        return frontend::WaitAnswer::End;
    }
    std::function<void(const frontend::WaitRequest&)> onWait;
};

// Takes the usual setup of the installer and puts the test's kernel settings in its place, all but
// the program name. The name must be copied over before the assignment, which replaces the whole
// configuration.
vt::testing::MachineSetup Setup(const std::filesystem::path& root, frontend::FrontEnd& frontEnd,
                                win::KernelConfig kernel) {
    vt::testing::MachineSetup setup = testing::InstallerSetup(testing::DriveC(root), frontEnd);
    kernel.programName = setup.kernel.programName;
    setup.kernel = std::move(kernel);
    return setup;
}

// One machine: drive C: with the script in its root as the working directory, the installer's
// resources and the test's front end, the program's instance claimed.
class Machine {
  public:
    Machine(const std::filesystem::path& root, frontend::FrontEnd& frontEnd,
            win::KernelConfig kernel = {})
        : machine_(Setup(root, frontEnd, std::move(kernel))) {
        // Claiming the instance is what lets a second Machine see this one through
        // PreviousInstance.
        EXPECT_TRUE(machine_.kernel().StartInstance());
    }

  private:
    vt::testing::TestMachine machine_;
};

// Tests write a script, make a Machine and call RunInstaller, directly or through RunAndCancel.
// The front end belongs to the fixture and so outlives the machines that refer to it; its recorded
// waits and boxes add up over all runs of one test.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { root_ = FreshDirectory(); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Writes a script with the given number of directories, at most 5, as there are 5 labels. Row
    // i gets the path C:\DIRi, and the fourth label is the widest, which the layout test relies
    // on.
    void WriteScript(int directories, std::string_view appOptions = "NONE",
                     std::string_view module = "") {
        std::string s = "[application]\n(\"Vantrel\", \"Vantrel\", \"" + std::string(module) +
                        "\", \"Vantrel 1.1 Installation\", \"Footer one\", \"Footer two\", "
                        "\"Press Install.\", \"\", " +
                        std::string(appOptions) + ")\n\n[directory]\n";
        const char* labels[] = {"&Program:", "&Data:", "&Help:", "&Samples files:", "&Extra:"};
        for (int i = 0; i < directories; ++i) {
            s += "(\"N" + std::to_string(i) + "\", \"" + labels[i] + "\", \"\", \"C:\\DIR" +
                 std::to_string(i) + "\", \"S\", \"\", 0, 0, 0, 0, NONE)\n";
        }
        s += "\n[diskette]\n(\"Disk 1\")\n";
        std::ofstream(root_ / "INSTALL.INF", std::ios::binary) << s;
    }

    // Client rectangle of a control of the window.
    static win::RECT ClientRect(win::HWND window, int id) {
        win::RECT r;
        // The window rectangle is in screen coordinates; converting it makes the expected numbers
        // independent of where the main window stands.
        win::GetWindowRect(win::GetDlgItem(window, id), r);
        ScreenRectToClient(window, r);
        return r;
    }

    // Runs the installer; at its first wait calls inspect with the main window, then cancels.
    int RunAndCancel(InstallerState& st, const std::function<void(win::HWND)>& inspect,
                     std::string_view commandLine = "") {
        // The function refers to the arguments of this call, so it is only good until RunInstaller
        // returns. A later run in the same test must set it again.
        frontEnd_.onWait = [&](const frontend::WaitRequest& wait) {
            // waits is not cleared between runs, so inspect is called only in the first run of a
            // test that runs the installer several times.
            if (frontEnd_.waits.size() == 1) {
                inspect(wait.window);
            }
            // Cancel is clicked at each wait, so a further dialog that turns up is cancelled as
            // well.
            win::input::Click(win::GetDlgItem(wait.window, win::IDCANCEL));
        };
        return RunInstaller(st, win::ThisInstance(), win::PreviousInstance(), commandLine);
    }

    std::filesystem::path root_;
    TestFrontEnd frontEnd_;
};

// Template rows are 19 dialog units apart, 2 pixels each.
constexpr int kRowHeight = 38;

struct LayoutCase {
    int directories;
};

// The parameter is the number of directories in the script.
class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(LayoutTest, RowsGoAndTheRestMovesUpAndEditsStartAfterTheWidestLabel) {
    const int n = GetParam();
    WriteScript(n);
    Machine machine(root_, frontEnd_);
    InstallerState st;
    // Shows that the checks in the lambda took place: if the installer never waited, they would be
    // skipped without a failure.
    bool inspected = false;
    int status = RunAndCancel(st, [&](win::HWND w) {
        inspected = true;
        EXPECT_EQ(w, st.installerWindow);
        EXPECT_EQ(win::DialogTemplateName(w), "QXINSTALL");
        EXPECT_TRUE(win::IsWindowVisible(w));
        EXPECT_EQ(win::GetWindowText(w), "Install Vantrel");
        // All five rows of the template are tried, since rows without a directory must be gone,
        // not merely empty or hidden.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(win::GetDlgItem(w, ID_DIRLABEL + i) != 0, i < n) << i;
            EXPECT_EQ(win::GetDlgItem(w, ID_DIREDIT + i) != 0, i < n) << i;
        }
        // Everything under the rows moves up by the height of the missing ones. With 1 directory
        // that is 4 * 38 = 152, so Install is at 290 - 152 = 138; with 3 it is 76, and with 5
        // nothing moves.
        const int shift = (5 - n) * kRowHeight;
        // Install button: 10,145 dialog units in the template.
        win::RECT ok = ClientRect(w, win::IDOK);
        EXPECT_EQ(ok.top, 290 - shift);
        EXPECT_EQ(ok.left, 20);
        EXPECT_EQ(ok.bottom - ok.top, 28);
        EXPECT_EQ(ClientRect(w, ID_FOOTER2).top, 352 - shift);
        EXPECT_EQ(ClientRect(w, ID_MSGGROUP).top, 224 - shift);
        EXPECT_EQ(ClientRect(w, ID_STATUS).top, 248 - shift);
        EXPECT_EQ(ClientRect(w, ID_HELP).top, 290 - shift);
        win::RECT client;
        win::GetClientRect(w, client);
        // The window shrinks by the same amount, to 220 for one directory, so no empty strip is
        // left at the bottom.
        EXPECT_EQ(client.bottom - client.top, 372 - shift);
        // The widest label ("&Samples files:" with four rows or more, else "&Program:").
        const int widest = (n >= 4 ? 15 : 9) * 8;
        // The distance by which the edits move left, from 176. For 72 pixels it is 90, so they
        // start at 86, 2 pixels after the label's end at 12 + 72 = 84. For 120 it is 42, and they
        // start at 134 after 132. The right edge stays at 468, so the edits get wider.
        const int d = 162 - widest;
        for (int i = 0; i < n; ++i) {
            win::RECT label = ClientRect(w, ID_DIRLABEL + i);
            EXPECT_EQ(label.left, 12);
            EXPECT_EQ(label.right - label.left, widest) << i;
            EXPECT_EQ(label.top, 36 + i * kRowHeight);
            win::RECT edit = ClientRect(w, ID_DIREDIT + i);
            EXPECT_EQ(edit.left, 176 - d) << i;
            EXPECT_EQ(edit.right, 468) << i;
            EXPECT_EQ(win::GetDlgItemText(w, ID_DIREDIT + i, 200), "C:\\DIR" + std::to_string(i));
        }
        EXPECT_EQ(win::GetDlgItemText(w, ID_TITLE, 100), "Vantrel 1.1 Installation");
        EXPECT_EQ(win::GetDlgItemText(w, ID_STATUS, 100), "New installation.");
        EXPECT_EQ(win::GetDlgItemText(w, ID_FOOTER1, 100), "Footer one");
        EXPECT_EQ(win::GetDlgItemText(w, ID_FOOTER2, 100), "Footer two");
        EXPECT_EQ(win::GetFocus(), win::GetDlgItem(w, win::IDOK));
    });
    EXPECT_TRUE(inspected);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(frontEnd_.boxes.empty());
    EXPECT_FALSE(win::IsWindow(st.installerWindow));  // Cancel ended the program at once
    EXPECT_EQ(st.cancelRequest, 1);
    EXPECT_FALSE(st.script.directories.Used(0));  // the tables were freed
}

// One and three directories have "&Program:" as the widest label, five has "&Samples files:", and
// only five keeps the height of the template.
INSTANTIATE_TEST_SUITE_P(Directories, LayoutTest, ::testing::Values(1, 3, 5));

TEST_F(MainWindowTest, ScriptErrorIsReportedOverTheHiddenWindowAndEnds) {
    std::ofstream(root_ / "INSTALL.INF", std::ios::binary) << "[bogus]\n";
    Machine machine(root_, frontEnd_);
    InstallerState st;
    bool waited = false;
    int status = RunAndCancel(st, [&](win::HWND) { waited = true; });
    // The return value is 0 although the script was refused; the error shows only in the box.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(waited);
    ASSERT_EQ(frontEnd_.boxes.size(), 1u);
    EXPECT_EQ(frontEnd_.boxes[0].box.text,
              "An error occurred while reading the information file:  Unrecognized label in input "
              "file at line 1 - bogus   (INFO 3)");
    // The window was already created when the script was read, so the box has an owner even though
    // nothing of it was seen.
    EXPECT_EQ(frontEnd_.boxes[0].box.owner, st.installerWindow);
    EXPECT_EQ(Text(st.scriptPath), "C:\\install.inf");
}

TEST_F(MainWindowTest, LoadedApplicationModuleIsError72) {
    WriteScript(1, "NONE", "VANTREL");
    win::KernelConfig kc;
    // Lower case here and upper case in the script: the comparison of module names must ignore
    // case.
    kc.modules = {"vantrel"};
    Machine machine(root_, frontEnd_, kc);
    InstallerState st;
    RunAndCancel(st, [](win::HWND) {});
    ASSERT_EQ(frontEnd_.boxes.size(), 1u);
    EXPECT_EQ(
        frontEnd_.boxes[0].box.text,
        "A new version of \"Vantrel\" cannot be installed while an existing one is running.   "
        "(INFO 72)");
    EXPECT_EQ(frontEnd_.boxes[0].box.caption, "Install Error");
}

TEST_F(MainWindowTest, RuntimeModeSkipsTheModuleCheckAndFindsTheScriptBySearch) {
    WriteScript(1, "NONE", "VANTREL");
    std::filesystem::create_directories(root_ / "WINDOWS");
    // The script is moved away from the current directory, so it can only be found by searching,
    // as the path in the last check confirms.
    std::filesystem::rename(root_ / "INSTALL.INF", root_ / "WINDOWS" / "INSTALL.INF");
    win::KernelConfig kc;
    kc.runtime = true;
    // The module is loaded just as in the test for error 72, so the absence of a box shows that
    // the check was skipped.
    kc.modules = {"VANTREL"};
    Machine machine(root_, frontEnd_, kc);
    InstallerState st;
    std::string status;
    RunAndCancel(st, [&](win::HWND w) { status = win::GetDlgItemText(w, ID_STATUS, 100); });
    // The text after << is evaluated only when the check fails, and then there is at least one box
    // to read.
    EXPECT_TRUE(frontEnd_.boxes.empty()) << frontEnd_.boxes[0].box.text;
    EXPECT_EQ(st.runtimeMode, 1);
    EXPECT_EQ(status, "Runtime installation.");
    EXPECT_EQ(Text(st.scriptPath), "C:\\WINDOWS\\install.inf");
}

TEST_F(MainWindowTest, TheMainWindowHoldsTheStateOfItsRun) {
    WriteScript(2);
    Machine machine(root_, frontEnd_);
    InstallerState st;
    RunAndCancel(st, [&](win::HWND w) {
        EXPECT_EQ(w, st.installerWindow);
        EXPECT_EQ(StateOf(w), &st);
        EXPECT_EQ(StateOf(win::GetDlgItem(w, win::IDOK)), nullptr);  // its controls hold none
    });
    // The handle is still in st, but its window is gone, and the link to the state must have gone
    // with it; st itself lives on in the test.
    EXPECT_EQ(StateOf(st.installerWindow), nullptr);
}

TEST_F(MainWindowTest, SecondInstanceShowsAlreadyRunningOverTheFirstWindow) {
    WriteScript(2);
    Machine first(root_, frontEnd_);
    InstallerState st;
    std::string titleBefore;
    RunAndCancel(st, [&](win::HWND w) {
        titleBefore = win::GetWindowText(w);
        {
            // A second copy on the same machine, while the first one waits.
            Machine second(root_, frontEnd_);
            // An ASSERT in this lambda leaves only the lambda. RunAndCancel then still clicks
            // Cancel, so the first copy ends in either case.
            ASSERT_NE(win::PreviousInstance(), 0);
            // The second copy has a state of its own, so the first one's fields cannot be changed
            // through it. It returns 0 without having made a window.
            InstallerState st2;
            int rc = RunInstaller(st2, win::ThisInstance(), win::PreviousInstance(), "");
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(st2.installerWindow, 0);
        }
        ASSERT_EQ(frontEnd_.boxes.size(), 1u);
        EXPECT_EQ(frontEnd_.boxes[0].box.text, "Install is already running.   (INFO 200)");
        EXPECT_EQ(frontEnd_.boxes[0].box.caption, "Install");
        EXPECT_EQ(frontEnd_.boxes[0].box.style, win::MB_OK | win::MB_ICONEXCLAMATION);
        // The box belongs to the window of the first copy, as the second has none.
        EXPECT_EQ(frontEnd_.boxes[0].box.owner, w);
        // The first copy is undisturbed.
        EXPECT_TRUE(win::IsWindowVisible(w));
        EXPECT_EQ(win::GetWindowText(w), titleBefore);
        EXPECT_EQ(win::GetDlgItemText(w, ID_DIREDIT + 1, 100), "C:\\DIR1");
    });
    EXPECT_EQ(titleBefore, "Install Vantrel");
}

TEST_F(MainWindowTest, CancelDuringAPumpOnlyRequestsAndTheWindowStays) {
    WriteScript(1);
    Machine machine(root_, frontEnd_);
    InstallerState st;
    bool pumped = false;
    frontEnd_.onWait = [&](const frontend::WaitRequest& wait) {
        win::HWND w = wait.window;
        // The pump part runs at the first wait only; a later wait would just close the window
        // again.
        if (!pumped) {
            pumped = true;
            // The click only queues the input. It takes effect in PumpMessages below, where Cancel
            // must set the request and leave the window alone, since the operation that pumps
            // still needs it.
            ASSERT_TRUE(win::input::Click(win::GetDlgItem(w, win::IDCANCEL)));
            // A long operation pumps between its pieces and sees the request.
            EXPECT_EQ(PumpMessages(st, w, kPumpCount), 1);
            EXPECT_EQ(st.cancelRequest, 1);
            EXPECT_EQ(st.pumpActive, 0);
            EXPECT_TRUE(win::IsWindow(w));
            EXPECT_EQ(PumpMessages(st, w, kPumpCount), 1);  // never cleared
        }
        // The operation has stopped; the user closes the window: like Cancel.
        win::input::Close(w);
    };
    int status = RunInstaller(st, win::ThisInstance(), win::PreviousInstance(), "");
    EXPECT_TRUE(pumped);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(win::IsWindow(st.installerWindow));
    // Closing the window and Cancel are both recorded as a cancelled run, which tells this 0 from
    // other ways of ending with 0.
    EXPECT_EQ(st.outcome.kind, platform::Outcome::Kind::Cancelled);
}

TEST_F(MainWindowTest, InstallStoresTheEditedPathsAndAsksForTheSourceWithTheSwitch) {
    WriteScript(2);
    Machine machine(root_, frontEnd_);
    InstallerState st;
    std::string stored;
    std::vector<std::string> waited;
    frontEnd_.onWait = [&](const frontend::WaitRequest& wait) {
        win::HWND w = wait.window;
        waited.push_back(wait.templateName);
        // The first wait edits and installs; the ones after it, the source dialog and then the
        // main window again, are cancelled.
        if (waited.size() > 1) {
            // The run-time source dialog (asked for by /HD) is cancelled, which returns to
            // editing; there Cancel ends the program.
            win::input::Click(win::GetDlgItem(w, win::IDCANCEL));
            return;
        }
        ASSERT_TRUE(win::input::TypeText(win::GetDlgItem(w, ID_DIREDIT + 1), "  D:\\ELSE  "));
        // The typed characters are still queued; without this pump StoreEditedPaths would read the
        // edit before they arrive.
        PumpMessages(st, w, 100);
        // Moves the texts of the edits into the script's directory table. The blanks around the
        // path are dropped on the way: "  D:\ELSE  " is stored as "D:\ELSE".
        ASSERT_TRUE(StoreEditedPaths(st, w));
        DirectoryRecord d;
        ASSERT_TRUE(GetDirectory(st.script, d, 1));
        // Copied into a string of the test, because the record ends with the lambda and the check
        // follows after the run.
        stored = std::string(Text(d.Path));
        win::input::Click(win::GetDlgItem(w, win::IDOK));
    };
    int status = RunInstaller(st, win::ThisInstance(), win::PreviousInstance(), "/HD");
    EXPECT_EQ(stored, "D:\\ELSE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st.hardDiskSwitch, 1);
    // The middle entry is there because of the switch, and the third shows that cancelling the
    // source dialog returns to the main window instead of ending the program.
    EXPECT_EQ(waited, (std::vector<std::string>{"QXINSTALL", "INSTALLRUNTIME", "QXINSTALL"}));
    EXPECT_EQ(st.controlsEnabled, 1);  // back to editing after the source dialog gave up
    EXPECT_FALSE(win::IsWindow(st.installerWindow));
    EXPECT_TRUE(frontEnd_.boxes.empty());
}

TEST_F(MainWindowTest, HardDiskSwitchIsTheExactText) {
    // Only "/HD" itself sets the switch: lower case or a blank before or after it leaves it at 0.
    // Each round makes a new machine and state, so nothing carries over from the line before.
    for (const char* line : {"/hd", " /HD", "/HD "}) {
        WriteScript(1);
        Machine machine(root_, frontEnd_);
        InstallerState st;
        RunAndCancel(
            st, [](win::HWND) {}, line);
        EXPECT_EQ(st.hardDiskSwitch, 0) << line;
    }
}

TEST_F(MainWindowTest, TakenClassNameEndsBeforeAnyWindow) {
    WriteScript(1);
    Machine machine(root_, frontEnd_);
    win::WNDCLASS wc;
    wc.lpfnWndProc = &win::DefWindowProc;
    wc.lpszClassName = "qxInstall";
    // With the class name taken, the installer's own registration fails. It then returns 0 without
    // a window, a box or a wait.
    ASSERT_TRUE(win::RegisterClass(wc));
    InstallerState st;
    bool waited = false;
    EXPECT_EQ(RunAndCancel(st, [&](win::HWND) { waited = true; }), 0);
    EXPECT_FALSE(waited);
    EXPECT_EQ(st.installerWindow, 0);
    EXPECT_TRUE(frontEnd_.boxes.empty());
}

TEST_F(MainWindowTest, BusyCursorBracketsNest) {
    Machine machine(root_, frontEnd_);
    InstallerState st;
    // Later counts are compared with this start value, so the test does not depend on what the
    // machine begins with.
    const int count0 = win::tree::Cursor().displayCount;
    BeginBusyCursor(st, win::IDC_ARROW);
    const win::HCURSOR arrow = st.activeCursor;
    EXPECT_EQ(arrow, win::LoadCursor(0, win::IDC_ARROW));
    BeginBusyCursor(st, win::IDC_WAIT);
    const win::HCURSOR wait = st.activeCursor;
    EXPECT_EQ(wait, win::LoadCursor(0, win::IDC_WAIT));
    BeginBusyCursor(st, win::IDC_IBEAM);
    // Each Begin raises the display count by one, and each End must lower it again and bring back
    // the cursor that was active before it.
    EXPECT_EQ(win::tree::Cursor().displayCount, count0 + 3);
    EndBusyCursor(st);
    EXPECT_EQ(st.activeCursor, wait);
    EXPECT_EQ(win::GetCursor(), wait);
    EndBusyCursor(st);
    EXPECT_EQ(st.activeCursor, arrow);
    // Two of the three brackets are closed, so the count is still one above the start and the
    // arrow of the outermost one is active.
    EXPECT_EQ(win::tree::Cursor().displayCount, count0 + 1);
}

TEST_F(MainWindowTest, PumpSetsTheBusyCursorOverTheWindowButNotOverCancel) {
    Machine machine(root_, frontEnd_);
    InstallerState st;
    // No installer runs here, so the test fills in both rectangles by hand. The pump is called
    // with window 0 and decides by them alone.
    st.windowRect = win::RECT{100, 100, 300, 300};
    st.cancelRect = win::RECT{150, 250, 200, 270};
    BeginBusyCursor(st, win::IDC_WAIT);
    const win::HCURSOR arrow = win::LoadCursor(0, win::IDC_ARROW);
    struct Probe {
        win::POINT p;
        bool busy;
    };
    // The corner 300,300 still counts as inside the window, so the right and bottom edges belong
    // to it. The corner 150,250 belongs to Cancel, where the busy cursor must not appear although
    // the point is inside the window too; 20,20 is outside both.
    for (Probe probe : {Probe{{120, 120}, true}, Probe{{300, 300}, true}, Probe{{150, 250}, false},
                        Probe{{175, 260}, false}, Probe{{20, 20}, false}}) {
        // Set back before each point; otherwise the busy cursor from the point before could remain
        // and pass for a new one.
        win::SetCursor(arrow);
        win::input::MoveMouse(probe.p);
        PumpMessages(st, 0, kPumpCount);
        EXPECT_EQ(win::GetCursor() == st.activeCursor, probe.busy) << probe.p.x << "," << probe.p.y;
    }
}

}  // namespace
}  // namespace install
