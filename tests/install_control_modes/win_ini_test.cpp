// The directories and the prompt's answer remembered in WIN.INI: read at start, written at the
// finish.
#include <string>

#include <gtest/gtest.h>

#include "install/control/main_window.h"
#include "install/control/win_ini_settings.h"
#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "tests/install_control_modes/modes_machine.h"

namespace install::testing {
namespace {

// Builds an install script with two directory records, so that record 0 is Prog with key ProgDir
// and script path C:\VANTREL, and record 1 is Data with key DataDir and D:\DATA. The tests vary
// the option words that end each record; the paths they expect when nothing is remembered are
// these two script paths.
std::string Script(std::string_view label, std::string_view dirOptions0,
                   std::string_view dirOptions1, std::string_view prompt = "") {
    std::string s =
        "[application]\n(\"Vantrel\", \"" + std::string(label) +
        "\", \"\", \"T\", \"\", \"\", \"\", \"\", NONE)\n\n[directory]\n"
        "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"S\", \"\", 0, 0, 0, "
        "0, " +
        std::string(dirOptions0) +
        ")\n(\"Data\", \"&Data:\", \"DataDir\", \"D:\\DATA\", \"S\", \"\", 0, 0, 0, 0, " +
        std::string(dirOptions1) + ")\n\n[diskette]\n(\"Disk 1\")\n";
    // Without a prompt argument the script has no [prompt] section at all, rather than an empty
    // one.
    if (!prompt.empty()) {
        s += "\n[prompt]\n" + std::string(prompt) + "\n";
    }
    return s;
}

// Uses EXPECT_TRUE because a fatal ASSERT cannot be used in a function that returns a value; after
// a failed lookup the path of the default record is returned and the caller's comparison still
// runs.
std::string PathOf(InstallerState& st, int i) {
    DirectoryRecord d;
    EXPECT_TRUE(GetDirectory(st.script, d, i));
    return std::string(Text(d.Path));
}

// ---- At start ----

struct ReadCase {
    // Also becomes the suffix of the generated test name, so it must be unique in the suite and
    // hold only characters GoogleTest accepts there.
    const char* name;
    // Options of the Prog record only; the Data record has USE_STICK in every case.
    const char* options0;
    const char* winIniAt;  // host path under C: of the WIN.INI found ("": none)
    const char* winIni;
    const char* windowsDirectory;
    // Expected paths after the settings are read, for Prog and then Data.
    const char* path0;
    const char* path1;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ReadCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadSettingsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSettingsTest, FillsThePaths) {
    const ReadCase& c = GetParam();
    MachineOptions options;
    options.windowsDirectory = c.windowsDirectory;
    ModesMachine m(options);
    if (*c.winIniAt != '\0') {
        m.WriteFile('C', c.winIniAt, c.winIni);
    }
    // The box text is evaluated only when the assertion fails, so a successful read does not index
    // an empty list.
    ASSERT_EQ(m.ReadScript(Script("Vantrel", c.options0, "USE_STICK")), 1) << m.BoxTexts()[0];
    InstallerState& st = m.state();
    ReadDirectorySettings(st);
    EXPECT_EQ(PathOf(st, 0), c.path0);
    EXPECT_EQ(PathOf(st, 1), c.path1);
    // A missing file, section or key is no error: the paths fall back without a message.
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

// The blanks around the second key's equals sign and after its value are deliberate: the cases
// expect exactly F:\OLD. The capitals in the first value must survive too, unlike paths from
// INI_DIR, which are expected in lower case.
const char kSection[] = "[Vantrel]\r\nProgDir=E:\\Remembered\\Prog\r\nDataDir = F:\\OLD \r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettingsTest,
    ::testing::Values(ReadCase{"IniDirInTheWindowsDirectory", "INI_DIR", "WINDOWS/WIN.INI", "",
                               "C:\\WINDOWS", "c:\\windows", "D:\\DATA"},
                      ReadCase{"WinIniDirInARoot", "WIN_INI_DIR", "WIN.INI", "", "C:\\WINDOWS",
                               "c:\\", "D:\\DATA"},
                      ReadCase{"NoWinIniTakesTheWindowsDirectory", "INI_DIR", "", "", "C:\\Win31",
                               "c:\\win31", "D:\\DATA"},
                      ReadCase{"UseStickTakesTheRememberedValues", "USE_STICK", "WINDOWS/WIN.INI",
                               kSection, "C:\\WINDOWS", "E:\\Remembered\\Prog", "F:\\OLD"},
                      ReadCase{"IniDirAndUseStickEndWithTheRememberedValue", "INI_DIR USE_STICK",
                               "WINDOWS/WIN.INI", kSection, "C:\\WINDOWS", "E:\\Remembered\\Prog",
                               "F:\\OLD"},
                      ReadCase{"IniDirAndUseStickWithoutTheKey", "INI_DIR USE_STICK",
                               "WINDOWS/WIN.INI", "[Vantrel]\r\nDataDir=F:\\OLD\r\n", "C:\\WINDOWS",
                               "c:\\windows", "F:\\OLD"},
                      ReadCase{"SectionWithoutKeysKeepsTheScriptPaths", "USE_STICK",
                               "WINDOWS/WIN.INI", "[Vantrel]\r\n\r\n[Other]\r\nProgDir=X:\\\r\n",
                               "C:\\WINDOWS", "C:\\VANTREL", "D:\\DATA"},
                      ReadCase{"MissingKeyKeepsTheScriptPath", "USE_STICK", "WINDOWS/WIN.INI",
                               "[Vantrel]\r\nOther=1\r\nDataDir=F:\\OLD\r\n", "C:\\WINDOWS",
                               "C:\\VANTREL", "F:\\OLD"},
                      ReadCase{"WithoutUseStickTheScriptPathStays", "NONE", "WINDOWS/WIN.INI",
                               kSection, "C:\\WINDOWS", "C:\\VANTREL", "F:\\OLD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSettingsLimitTest, ARememberedPathIsCutTo97Characters) {
    ModesMachine m;
    const std::string longPath = "C:\\" + std::string(120, 'A');
    m.WriteFile('C', "WINDOWS/WIN.INI", "[Vantrel]\r\nProgDir=" + longPath + "\r\n");
    ASSERT_EQ(m.ReadScript(Script("Vantrel", "USE_STICK", "NONE")), 1);
    ReadDirectorySettings(m.state());
    EXPECT_EQ(PathOf(m.state(), 0), longPath.substr(0, 97));
}

TEST(ReadSettingsAtStartTest, TheEditFieldsShowTheRememberedPaths) {
    ModesMachine m;
    m.WriteFile('C', "WINDOWS/WIN.INI", kSection);
    // The script is only written here, not read into the state, because Run starts from the entry
    // point.
    m.WriteScript(Script("Vantrel", "INI_DIR", "USE_STICK"));
    std::string row0, row1;
    // Returning false at the first wait ends the program before any input, so the fields hold what
    // startup put there. If no wait came, both strings would stay empty and the checks below would
    // fail.
    m.frontEnd().onWait = [&](const frontend::WaitRequest& wait) {
        row0 = win::GetDlgItemText(wait.window, ID_DIREDIT, 200);
        row1 = win::GetDlgItemText(wait.window, ID_DIREDIT + 1, 200);
        return false;
    };
    m.Run();
    // INI_DIR without USE_STICK ignores the ProgDir value that the section does hold.
    EXPECT_EQ(row0, "c:\\windows");
    EXPECT_EQ(row1, "F:\\OLD");
}

// ---- At the finish ----

class UpdateWinIniTest : public ::testing::Test {
  protected:
    // Reads the script and makes the main window, as the start message leaves it.
    void Start(ModesMachine& m, const std::string& script) {
        ASSERT_EQ(m.ReadScript(script), 1) << m.BoxTexts()[0];
        InstallerState& st = m.state();
        // The window class has to be registered before a window of it can be created.
        ASSERT_TRUE(RegisterMainWindowClass(st));
        st.installerWindow = CreateMainWindow(st);
        ASSERT_NE(st.installerWindow, 0);
        // A marker text: a test can tell from it whether UpdateWinIni touched the status line.
        win::SetDlgItemText(st.installerWindow, ID_STATUS, "before");
    }
};

TEST_F(UpdateWinIniTest, WritesSavedPathsAndTheConfirmedAnswer) {
    ModesMachine m;
    m.WriteFile('C', "WINDOWS/WIN.INI", "[Other]\r\nA=1\r\n\r\n[Vantrel]\r\nProgDir=OLD\r\n");
    // Both directories and the prompt carry SAVE_STICK, so all three values are due to be written.
    Start(m, Script("Vantrel", "SAVE_STICK", "SAVE_STICK",
                    "(\"Serial\", \"Your serial number?\", \"Serial\", \"A*\", \"\", SAVE_STICK)"));
    InstallerState& st = m.state();
    DirectoryRecord d;
    ASSERT_TRUE(GetDirectory(st.script, d, 1));
    SetText(d.Path, "E:\\EDITED");  // as the user last edited it
    // UpdateWinIni gets only the state, so the edited record has to be put back into the script
    // first.
    PutDirectory(st.script, d, 1);
    // Marks the answer as confirmed; the next test leaves this unset and expects no Serial key.
    st.script.prompt.record.Answered = 1;
    SetText(st.script.prompt.record.Answer, "X123");
    UpdateWinIni(st, st.installerWindow);
    EXPECT_EQ(m.ReadFile('C', "WINDOWS/WIN.INI"),
              "[Other]\r\nA=1\r\n\r\n[Vantrel]\r\nProgDir=OLD\r\n");  // until the run ends
    // Profile writes are held back until this flush, which is why the file above still has
    // ProgDir=OLD.
    ASSERT_TRUE(win::FlushProfile()) << win::ProfileError();
    // ProgDir is replaced where it stands, the new keys follow at the end of the section with
    // Serial before DataDir, and the [Other] section is untouched.
    EXPECT_EQ(m.ReadFile('C', "WINDOWS/WIN.INI"),
              "[Other]\r\nA=1\r\n\r\n[Vantrel]\r\nProgDir=C:\\VANTREL\r\nSerial=X123\r\n"
              "DataDir=E:\\EDITED\r\n");
    EXPECT_EQ(win::GetDlgItemText(st.installerWindow, ID_STATUS, 100),
              "Updating WIN.INI settings...");
}

TEST_F(UpdateWinIniTest, LeftOutDirectoriesAndUnconfirmedAnswersAreNotWritten) {
    ModesMachine m;
    m.WriteFile('C', "WINDOWS/WIN.INI", "[Vantrel]\r\nKeep=1\r\n");
    // Each value is held back for its own reason: Prog is optional and not chosen, Data has no
    // SAVE_STICK, and the prompt has SAVE_STICK but no confirmed answer.
    Start(m, Script("Vantrel", "SAVE_STICK NEW_OPTIONAL_NO", "NONE",
                    "(\"Serial\", \"Your serial number?\", \"Serial\", \"\", \"A1\", SAVE_STICK)"));
    InstallerState& st = m.state();
    DirectoryRecord d;
    ASSERT_TRUE(GetDirectory(st.script, d, 0));
    d.OptionalState = 2;  // optional and not chosen
    PutDirectory(st.script, d, 0);
    UpdateWinIni(st, st.installerWindow);  // the prompt was never confirmed
    EXPECT_EQ(m.ReadFile('C', "WINDOWS/WIN.INI"), "[Vantrel]\r\nKeep=1\r\n");
    // With nothing to save, the status line is not changed either.
    EXPECT_EQ(win::GetDlgItemText(st.installerWindow, ID_STATUS, 100), "before");
}

TEST_F(UpdateWinIniTest, AnAnswerWithoutSaveStickIsNotWritten) {
    ModesMachine m;
    // Here Prog has no SAVE_STICK, Data has it but is barred by NO_REINSTALL once reinstallMode is
    // 1, and the confirmed answer carries only USE_STICK, which reads a value but does not save
    // it.
    Start(m, Script("Vantrel", "NONE", "NO_REINSTALL SAVE_STICK",
                    "(\"Serial\", \"Your serial number?\", \"Serial\", \"\", \"A1\", USE_STICK)"));
    InstallerState& st = m.state();
    st.script.prompt.record.Answered = 1;
    st.reinstallMode = 1;  // the data directory is left out of a re-installation
    UpdateWinIni(st, st.installerWindow);
    EXPECT_FALSE(std::filesystem::exists(m.Drive('C') / "WINDOWS" / "WIN.INI"));
    EXPECT_EQ(win::GetDlgItemText(st.installerWindow, ID_STATUS, 100), "before");
}

}  // namespace
}  // namespace install::testing
