// Preparing the directories: each rule and sub-rule, with and without its verify option, the
// answers to its questions, the save dialog (and its refusal of a save directory inside the
// directory that is emptied), and the emptying of a directory with a cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/control/directory_preparation.h"
#include "install/control/file_services.h"
#include "install/script/directories.h"
#include "platform/user/input.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;
using testing::Script;

constexpr int Y = win::IDYES, N = win::IDNO, C = win::IDCANCEL;

// A wait goes on when its input was given, else the program ends.
frontend::WaitAnswer Answer(bool given) {
    return given ? frontend::WaitAnswer::Input : frontend::WaitAnswer::End;
}

// One run of the preparation and what it must lead to. In the cases, result 1 means the
// installation may go on, 0 comes from a refusal, a No or a cancelled save dialog, and 2 from a
// Cancel in a question box. An empty present or absent list checks nothing about files. reinstall
// comes last with a default, so that cases can leave it out.
struct RuleCase {
    const char* name;
    const char* options;                // the directory's rule, sub-rule and verify options
    std::vector<const char*> existing;  // files below C:\APP before the preparation
    std::vector<int> answers;
    std::vector<std::string> dialog;  // save dialog: "ok", "cancel", or a path typed then OK
    int result;
    std::vector<int> infos;            // the INFO numbers of the boxes, in order
    std::vector<const char*> present;  // host paths below C/ afterwards
    std::vector<const char*> absent;
    bool reinstall = false;
};

// Takes the number from the suffix that Info also writes: in "...(INFO 402)" the match is 6
// characters long and stoi stops at the closing bracket, giving 402. A text without the suffix
// gives -1, so an unexpected box still shows up in the comparison.
std::vector<int> InfoNumbers(const std::vector<std::string>& texts) {
    std::vector<int> numbers;
    for (const auto& t : texts) {
        std::size_t at = t.rfind("(INFO ");
        numbers.push_back(at == std::string::npos ? -1 : std::stoi(t.substr(at + 6)));
    }
    return numbers;
}

class RuleTest : public ::testing::TestWithParam<RuleCase> {};

// Runs one directory, C:\APP, through the preparation with scripted answers. The boxes are
// compared as a whole list, so a question too many, one missing or one in the wrong order fails
// the case just as a wrong result does.
TEST_P(RuleTest, ActsOnTheRuleAndTheAnswers) {
    const RuleCase& c = GetParam();
    CopyMachine m;
    ASSERT_TRUE(m.ReadScript(Script(
        "(\"N\", \"&Dir:\", \"\", \"C:\\APP\", \"S\", \"?:\\SAVED\", 0, 0, 0, 0, " +
            std::string(c.options) + ")\n",
        "(0, 0, \"OLD.TXT\", \"OLD.TXT\", NONE)\n(0, 0, \"S.TXT\", \"SUB\\S.TXT\", NONE)\n")));
    // Made in every case, so the case without files meets an empty directory and not a missing
    // one.
    std::filesystem::create_directories(m.Drive('C') / "APP");
    for (const char* f : c.existing) {
        m.Write(std::string("C/APP/") + f, f);
    }
    m.state().reinstallMode = c.reinstall ? 1 : 0;
    m.frontEnd().answers.assign(c.answers.begin(), c.answers.end());
    std::size_t step = 0;
    for (std::size_t i = 0; i < c.dialog.size(); ++i) {
        // Queues one step for each dialog action. The action is picked by step, which moves on
        // only when the save dialog itself is waiting; a wait for another window ends the program
        // instead of using up an action. The closures hold references to c and step, which both
        // outlive the call to PrepareDirectories.
        m.frontEnd().steps.push_back([&](const frontend::WaitRequest& wait) {
            if (wait.templateName != "INSTALLSAVEDIR") {
                return frontend::WaitAnswer::End;
            }
            const std::string& action = c.dialog[step++];
            if (action == "cancel") {
                return Answer(win::input::Click(win::GetDlgItem(wait.window, win::IDCANCEL)));
            }
            // "ok" accepts the path that the dialog proposes; other text is typed first and then
            // confirmed with the same OK button.
            if (action != "ok") {
                win::input::TypeText(win::GetDlgItem(wait.window, 210), action);
            }
            return Answer(win::input::Click(win::GetDlgItem(wait.window, win::IDOK)));
        });
    }
    // A value that the preparation does not set in these cases, so the 0 expected after a refusal
    // or a cancel must have been written by the call.
    uint16_t focus = 9;
    EXPECT_EQ(static_cast<int>(PrepareDirectories(m.state(), 0, focus)), c.result);
    if (c.result != 1) {
        EXPECT_EQ(focus, 0);
    }
    EXPECT_EQ(InfoNumbers(m.BoxTexts()), c.infos);
    for (const char* f : c.present) {
        EXPECT_TRUE(m.Exists(std::string("C/") + f)) << f;
    }
    for (const char* f : c.absent) {
        EXPECT_FALSE(m.Exists(std::string("C/") + f)) << f;
    }
    // A count that is too low means that the dialog was opened less often than the case expects,
    // for example because a path was accepted that should have been refused.
    EXPECT_EQ(step, c.dialog.size()) << "save dialog actions left";
    // The directory table is not changed by the preparation.
    DirectoryRecord d;
    GetDirectory(m.state().script, d, 0);
    EXPECT_EQ(Text(d.Path), "C:\\APP");
    // The stored save directory has its trailing backslash but still the ? as its drive, even
    // after the cases in which files were saved to C:\SAVED. The drive is therefore worked out on
    // a copy.
    EXPECT_EQ(Text(d.SaveDir), "?:\\SAVED\\");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTest,
    ::testing::Values(
        RuleCase{"EmptyAsksNothing", "DELETE VERIFY", {}, {}, {}, 1, {}, {}, {}},
        RuleCase{
            "ReqEmptyRefuses", "REQ_EMPTY", {"OLD.TXT"}, {}, {}, 0, {400}, {"APP/OLD.TXT"}, {}},
        RuleCase{"ReqEmptyPassesOnlySubdirectoriesToTheSubRule",
                 "REQ_EMPTY OVERWRITE_SUB",
                 {"SUB/S.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{
            "OverwriteWithoutVerify", "OVERWRITE", {"OLD.TXT"}, {}, {}, 1, {}, {"APP/OLD.TXT"}, {}},
        RuleCase{"OverwriteVerifyYes",
                 "OVERWRITE VERIFY",
                 {"OLD.TXT"},
                 {Y},
                 {},
                 1,
                 {404},
                 {"APP/OLD.TXT"},
                 {}},
        RuleCase{"OverwriteVerifyNo", "OVERWRITE VERIFY", {"OLD.TXT"}, {N}, {}, 0, {404}, {}, {}},
        RuleCase{
            "OverwriteVerifyCancel", "OVERWRITE VERIFY", {"OLD.TXT"}, {C}, {}, 2, {404}, {}, {}},
        RuleCase{"OverwriteVerifyReinstall",
                 "OVERWRITE VERIFY",
                 {"OLD.TXT"},
                 {Y},
                 {},
                 1,
                 {405},
                 {},
                 {},
                 true},
        RuleCase{"OverwriteVerifyNothingOverwritten",
                 "OVERWRITE VERIFY",
                 {"OTHER.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {},
                 {}},
        RuleCase{"DeleteWithoutVerify",
                 "DELETE DELETE_SUB",
                 {"OLD.TXT", "SUB/S.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {},
                 {"APP/OLD.TXT", "APP/SUB/S.TXT"}},
        RuleCase{"DeleteVerifyYes",
                 "DELETE VERIFY",
                 {"OLD.TXT"},
                 {Y},
                 {},
                 1,
                 {403},
                 {},
                 {"APP/OLD.TXT"}},
        RuleCase{
            "DeleteVerifyNo", "DELETE VERIFY", {"OLD.TXT"}, {N}, {}, 0, {403}, {"APP/OLD.TXT"}, {}},
        RuleCase{"DeleteVerifyCancel",
                 "DELETE VERIFY",
                 {"OLD.TXT"},
                 {C},
                 {},
                 2,
                 {403},
                 {"APP/OLD.TXT"},
                 {}},
        RuleCase{"SaveNoDeletesUnsaved",
                 "SAVE",
                 {"OLD.TXT"},
                 {N},
                 {},
                 1,
                 {402},
                 {},
                 {"APP/OLD.TXT", "SAVED"}},
        RuleCase{"SaveYesSavesThenDeletes",
                 "SAVE",
                 {"OLD.TXT", "B.DAT"},
                 {Y},
                 {"ok"},
                 1,
                 {402},
                 {"SAVED/OLD.TXT", "SAVED/B.DAT"},
                 {"APP/OLD.TXT", "APP/B.DAT"}},
        RuleCase{"SaveDialogCancelled",
                 "SAVE",
                 {"OLD.TXT"},
                 {Y},
                 {"cancel"},
                 0,
                 {402},
                 {"APP/OLD.TXT"},
                 {"SAVED"}},
        RuleCase{"SaveCancel", "SAVE VERIFY", {"OLD.TXT"}, {C}, {}, 2, {402}, {"APP/OLD.TXT"}, {}},
        RuleCase{"SaveIntoItselfIsRefused",
                 "SAVE",
                 {"OLD.TXT"},
                 {Y},
                 {"c:\\app", "C:\\APP\\SUB\\", "C:\\KEEP"},
                 1,
                 {402, 406, 406},
                 {"KEEP/OLD.TXT"},
                 {"APP/OLD.TXT", "APP/SUB"}},
        RuleCase{"SaveDirectoryNeedsAPath",
                 "SAVE",
                 {"OLD.TXT"},
                 {Y},
                 {"   ", "C:\\KEEP"},
                 1,
                 {402, 73},
                 {"KEEP/OLD.TXT"},
                 {}},
        RuleCase{"NewOnlyKeepsFiles", "NEW_ONLY", {"OLD.TXT"}, {}, {}, 1, {}, {"APP/OLD.TXT"}, {}},
        RuleCase{"ReqEmptySubRefuses",
                 "OVERWRITE",
                 {"SUB/S.TXT"},
                 {},
                 {},
                 0,
                 {401},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{"OverwriteSubWithoutVerify",
                 "OVERWRITE_SUB VERIFY",
                 {"SUB/S.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{"OverwriteSubVerifyYes",
                 "OVERWRITE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {Y},
                 {},
                 1,
                 {404},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{"OverwriteSubVerifyNo",
                 "OVERWRITE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {N},
                 {},
                 0,
                 {404},
                 {},
                 {}},
        RuleCase{"OverwriteSubVerifyNothingOverwritten",
                 "OVERWRITE_SUB VERIFY_SUB",
                 {"SUB/X.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {},
                 {}},
        RuleCase{"DeleteSubWithoutVerify",
                 "DELETE_SUB",
                 {"SUB/S.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {"APP/SUB"},
                 {"APP/SUB/S.TXT"}},
        RuleCase{"DeleteSubVerifyNo",
                 "DELETE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {N},
                 {},
                 0,
                 {403},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{"DeleteSubVerifyCancel",
                 "DELETE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {C},
                 {},
                 2,
                 {403},
                 {"APP/SUB/S.TXT"},
                 {}},
        RuleCase{"SaveSubWithoutVerifyDeletesUnsaved",
                 "SAVE_SUB",
                 {"SUB/S.TXT"},
                 {},
                 {},
                 1,
                 {},
                 {},
                 {"APP/SUB/S.TXT", "SAVED"}},
        RuleCase{"SaveSubVerifyYes",
                 "SAVE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {Y},
                 {"ok"},
                 1,
                 {402},
                 {"SAVED/SUB/S.TXT"},
                 {"APP/SUB/S.TXT"}},
        RuleCase{"SaveSubVerifyNo",
                 "SAVE_SUB VERIFY_SUB",
                 {"SUB/S.TXT"},
                 {N},
                 {},
                 1,
                 {402},
                 {},
                 {"APP/SUB/S.TXT", "SAVED"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareDirectoriesTest, TheSubdirectoriesOfAPathOfTheLongestLengthAreFound) {
    // 98 characters: the trailing backslash added before the sub-rule must not cut it short.
    std::string path = "C:";
    std::string host = "C";
    // The drive gives 2 characters, ten parts of 9 give 90 and the last part 6, which makes 98.
    // The host path is built alongside it so that both name the same directory.
    for (int i = 0; i < 10; ++i) {
        path += "\\ABCDEFGH";
        host += "/ABCDEFGH";
    }
    path += "\\ABCDE";
    host += "/ABCDE";
    ASSERT_EQ(path.size(), 98u);
    CopyMachine m;
    ASSERT_TRUE(m.ReadScript(Script("(\"N\", \"&Dir:\", \"\", \"" + path +
                                        "\", \"S\", \"\", 0, 0, 0, 0, OVERWRITE DELETE_SUB)\n",
                                    "(0, 0, \"S.TXT\", \"BIN\\S.TXT\", NONE)\n")));
    // OLD.TXT is not among the script's files, so only DELETE_SUB can remove it. If the path lost
    // a character, BIN would not be found, the call would still return 1, and the file left behind
    // would be the only sign.
    m.Write(host + "/BIN/OLD.TXT", "old");
    uint16_t focus = 9;
    EXPECT_EQ(static_cast<int>(PrepareDirectories(m.state(), 0, focus)), 1);
    EXPECT_FALSE(m.Exists(host + "/BIN/OLD.TXT"));
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

TEST(PrepareDirectoriesTest, ASaveDirectoryThatIsTheDirectoryUnderAnotherDriveIsRefused) {
    // Drive D: is the same host directory as C:, so D:\\APP is C:\\APP written differently.
    testing::MachineOptions o;
    // Comparing the path texts cannot reveal this clash. If D:\APP were accepted, each file would
    // be saved onto itself, which a whole copy reports as done, and emptying C:\APP would then
    // delete the only copy.
    o.sameAs['D'] = 'C';
    CopyMachine m(o);
    ASSERT_TRUE(
        m.ReadScript(Script("(\"N\", \"&Dir:\", \"\", \"C:\\APP\", \"S\", \"?:\\SAVED\", 0, 0, 0, "
                            "0, SAVE)\n",
                            "(0, 0, \"OLD.TXT\", \"OLD.TXT\", NONE)\n")));
    m.Write("C/APP/OLD.TXT", "old");
    m.frontEnd().answers = {win::IDYES};
    const std::vector<std::string> typed = {"D:\\APP", "D:\\APP\\SUB", "C:\\KEEP"};
    std::size_t step = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // Each step types the next path and presses OK; after a refusal the dialog has to wait
        // again, which uses the following step.
        m.frontEnd().steps.push_back([&](const frontend::WaitRequest& wait) {
            if (wait.templateName != "INSTALLSAVEDIR") {
                return frontend::WaitAnswer::End;
            }
            win::input::TypeText(win::GetDlgItem(wait.window, 210), typed[step++]);
            return Answer(win::input::Click(win::GetDlgItem(wait.window, win::IDOK)));
        });
    }
    uint16_t focus = 9;
    EXPECT_EQ(static_cast<int>(PrepareDirectories(m.state(), 0, focus)), 1);
    // The question whether to save, then one refusal each for D:\APP and D:\APP\SUB; C:\KEEP
    // passes without a box.
    EXPECT_EQ(InfoNumbers(m.BoxTexts()), (std::vector<int>{402, 406, 406}));
    EXPECT_EQ(m.Read("C/KEEP/OLD.TXT"), "old");
    EXPECT_FALSE(m.Exists("C/APP/OLD.TXT"));
    EXPECT_FALSE(m.Exists("C/APP/SUB"));
}

TEST(EmptyDirectoryTest, DeletesPlainFilesOnlyAndStopsAtACancel) {
    CopyMachine m;
    for (const char* f : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) {
        m.Write(std::string("C/DIR/") + f, "x");
    }
    m.Write("C/DIR/SUB/KEEP.TXT", "x");
    // A cancel posted before the deletion is seen after the first file.
    m.state().cancelRequest = 1;
    // The request is looked at after a deletion, not before it, so A.TXT goes although the cancel
    // was already there, and B.TXT stays. The false result tells the caller that the directory is
    // not empty yet.
    EXPECT_FALSE(EmptyDirectory(m.state(), 0, "C:\\DIR"));
    EXPECT_FALSE(m.Exists("C/DIR/A.TXT"));
    EXPECT_TRUE(m.Exists("C/DIR/B.TXT"));
    m.state().cancelRequest = 0;
    // The path may end in a backslash or not; the first call had none.
    EXPECT_TRUE(EmptyDirectory(m.state(), 0, "C:\\DIR\\"));
    // kSearchFiles leaves subdirectories out of account, so the directory counts as empty although
    // SUB is still in it.
    EXPECT_TRUE(IsDirectoryEmpty("C:\\DIR", kSearchFiles));
    EXPECT_TRUE(m.Exists("C/DIR/SUB/KEEP.TXT"));
    // A directory that does not exist has nothing to delete and counts as success, not as a
    // cancel.
    EXPECT_TRUE(EmptyDirectory(m.state(), 0, "C:\\NONE"));
    // Nothing may be left over here by any of the three calls, the cancelled one included.
    EXPECT_TRUE(m.state().cursorBeforeBusy.empty());
}

TEST(CopyMatchingFilesTest, WildcardsCopyEachMatchAndNewOnlyKeepsExistingOnes) {
    CopyMachine m;
    m.Write("C/SRC/A.TXT", "new a");
    m.Write("C/SRC/B.TXT", "new b");
    m.Write("C/SRC/C.DAT", "new c");
    m.Write("C/DST/A.TXT", "old a");
    // The last argument asks for new files only. The pattern matches A.TXT and B.TXT: the first
    // exists in the destination and keeps "old a", the second is copied, and C.DAT does not match.
    // A file that is passed over does not turn the result into a failure.
    EXPECT_TRUE(CopyMatchingFiles(m.state(), 0, "C:\\SRC\\*.TXT", "C:\\DST\\", true));
    EXPECT_EQ(m.Read("C/DST/A.TXT"), "old a");
    EXPECT_EQ(m.Read("C/DST/B.TXT"), "new b");
    EXPECT_FALSE(m.Exists("C/DST/C.DAT"));
    // A single file replaces an existing destination whatever the flags.
    EXPECT_TRUE(CopyMatchingFiles(m.state(), 0, "C:\\SRC\\A.TXT", "C:\\DST\\A.TXT", true));
    // The same flag that kept "old a" under the wildcard has no effect when the source names one
    // file, so a caller that wants to keep an existing file must check for it first.
    EXPECT_EQ(m.Read("C/DST/A.TXT"), "new a");
    // A drive followed directly by the pattern; no match copies nothing and succeeds.
    EXPECT_TRUE(CopyMatchingFiles(m.state(), 0, "C:*.INF", "C:\\DST\\", false));
    EXPECT_TRUE(CopyMatchingFiles(m.state(), 0, "C:\\SRC\\*.NON", "C:\\DST\\", false));
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

TEST(MakeDirectoriesTest, MakesEveryInstalledDirectoryAndSkipsLeftOutOnes) {
    CopyMachine m;
    // The second directory differs from the first in its NO_MIN_INSTALL option, which matters only
    // while minimalMode is set. The empty file text leaves the [file] section out of the script
    // altogether.
    ASSERT_TRUE(m.ReadScript(
        Script("(\"A\", \"&A:\", \"\", \"C:\\ONE\\TWO\", \"S\", \"\", 0, 0, 0, 0, NONE)\n"
               "(\"B\", \"&B:\", \"\", \"C:\\MIN\", \"S\", \"\", 0, 0, 0, 0, NO_MIN_INSTALL)\n",
               "")));
    m.state().minimalMode = 1;
    EXPECT_TRUE(MakeDirectories(m.state(), 0));
    // One entry makes both levels, ONE and then TWO inside it, although neither existed before.
    EXPECT_TRUE(std::filesystem::is_directory(m.Drive('C') / "ONE" / "TWO"));
    EXPECT_FALSE(m.Exists("C/MIN"));
}

}  // namespace
}  // namespace install
