// Whole installations on drives held in memory, which log what is written through: a run
// announces its success only after every file it installed and every directory that names them
// was written through; with the machine's unsafe I/O nothing is asked. A script whose read fails
// part way is reported as a read failure, never taken for its end.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/control/entry.h"
#include "install/control/installer_state.h"
#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/user/input.h"
#include "platform/user/user.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/machine/test_machine.h"

namespace install {
namespace {

// A script on A: whose directories are C:\APP and C:\APP\DATA, padded with comments so that its
// [file] section starts past the first 512 bytes.
std::string Script() {
    std::string s =
        "[application]\n(\"App\", \"AppIni\", \"\", \"App Installation\", \"F1\", \"F2\", "
        "\"Press Install.\", \"\", NONE)\n\n[directory]\n"
        "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\APP\", \"Copying...\", \"\", 0, 0, 0, 0, "
        "NONE)\n"
        "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\APP\\DATA\", \"Copying...\", \"\", 0, 0, 0, 0, "
        "NONE)\n\n[diskette]\n(\"Disk 1\")\n\n";
    while (s.size() < 1200) {
        s += "# a comment that makes the script longer than one read of it\n";
    }
    s += "[file]\n(0, 0, \"ONE.TXT\", \"ONE.TXT\", NONE)\n(0, 0, \"TWO.TXT\", \"SUB\\TWO.TXT\", "
         "NONE)\n(0, 1, \"THREE.DAT\", \"THREE.DAT\", NONE)\n";
    return s;
}

// Answers every box with OK and notes the log as it stood when the success was announced.
class FrontEnd : public vt::testing::AnsweringFrontEnd {
  public:
    int AnswerBox(const frontend::BoxRequest& box) override {
        if (box.text.find("completed successfully") != std::string::npos) {
            atSuccess = log->Entries();
        }
        return AnsweringFrontEnd::AnswerBox(box);
    }
    std::shared_ptr<dos::MemoryDriveLog> log = std::make_shared<dos::MemoryDriveLog>();
    std::optional<std::vector<std::string>> atSuccess;
};

struct InstallRun {
    InstallerState st;
    FrontEnd frontEnd;
};

// Installs from A: into C:, both held in memory; Install is pressed at the first wait.
void Install(InstallRun& run, bool unsafeIo, unsigned failingRead = 0, bool flushesFail = false) {
    dos::Config drives;
    dos::MemoryDriveConfig a;
    a.files = {{"INSTALL.INF", Script()},
               {"ONE.TXT", "one"},
               {"TWO.TXT", std::string(3000, 't')},
               {"THREE.DAT", "three"}};
    if (failingRead != 0) {
        a.failingReads["INSTALL.INF"] = failingRead;
    }
    drives.memoryDrives['A'] = a;
    dos::MemoryDriveConfig c;
    c.directories = {"WINDOWS"};
    c.log = run.frontEnd.log;
    c.flushesFail = flushesFail;
    drives.memoryDrives['C'] = c;
    drives.workingDirectory = "A:\\";
    drives.unsafeIo = unsafeIo;
    vt::testing::MachineSetup setup = testing::InstallerSetup(drives, run.frontEnd);
    setup.startInstance = true;
    vt::testing::TestMachine machine(std::move(setup));
    run.frontEnd.steps.push_back([](const frontend::WaitRequest& wait) {
        win::input::Click(win::GetDlgItem(wait.window, win::IDOK));
        return frontend::WaitAnswer::Input;
    });
    RunInstaller(run.st, win::ThisInstance(), win::PreviousInstance(), "");
}

bool Has(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(DurableInstall, SuccessIsAnnouncedOnlyOnceEveryFileAndDirectoryIsWrittenThrough) {
    InstallRun run;
    Install(run, false);
    ASSERT_TRUE(run.st.outcome.succeeded()) << ::testing::PrintToString(run.frontEnd.BoxTexts());
    ASSERT_TRUE(run.frontEnd.atSuccess);
    const std::vector<std::string>& log = *run.frontEnd.atSuccess;
    for (const char* entry :
         {"flush APP\\ONE.TXT", "flush APP\\SUB\\TWO.TXT", "flush APP\\DATA\\THREE.DAT",
          "flush directory APP\\SUB", "flush directory APP\\DATA", "flush directory APP",
          "flush directory "}) {
        EXPECT_TRUE(Has(log, entry)) << entry << " in " << ::testing::PrintToString(log);
    }
    // A directory's entry is written after what it names.
    const auto at = [&log](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    EXPECT_LT(at("flush APP\\SUB\\TWO.TXT"), at("flush directory APP\\SUB"));
    EXPECT_LT(at("flush directory APP\\SUB"), at("flush directory APP"));
    EXPECT_LT(at("flush directory APP"), at("flush directory "));
}

TEST(DurableInstall, AFileThatCannotBeWrittenThroughEndsTheRunWithoutSuccess) {
    InstallRun run;
    Install(run, false, 0, true);
    EXPECT_FALSE(run.st.outcome.succeeded());
    EXPECT_FALSE(run.frontEnd.atSuccess);
    const std::vector<std::string> boxes = run.frontEnd.BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(),
              "Insufficient disk space: Could not write to file C:\\APP\\ONE.TXT.   (INFO 44)");
}

TEST(DurableInstall, UnsafeIoAsksForNothingToBeWrittenThrough) {
    InstallRun run;
    Install(run, true);
    ASSERT_TRUE(run.st.outcome.succeeded()) << ::testing::PrintToString(run.frontEnd.BoxTexts());
    ASSERT_TRUE(run.frontEnd.atSuccess);
    EXPECT_EQ(*run.frontEnd.atSuccess, std::vector<std::string>{});
    EXPECT_EQ(run.frontEnd.log->Entries(), std::vector<std::string>{});
}

TEST(ScriptReadFailure, IsReportedAsAReadFailureAndInstallsNothing) {
    for (unsigned failing : {1u, 2u, 3u}) {
        InstallRun run;
        Install(run, false, failing);
        EXPECT_FALSE(run.st.outcome.succeeded()) << failing;
        EXPECT_EQ(
            run.frontEnd.BoxTexts(),
            std::vector<std::string>{"Read failed for input file A:\\install.inf.   (INFO 43)"})
            << failing;
        EXPECT_FALSE(run.frontEnd.atSuccess);
        EXPECT_TRUE(run.frontEnd.log->Entries().empty()) << failing;
    }
}

}  // namespace
}  // namespace install
