// The batch driver answering message boxes in-process, on a machine the test builds.
#include "platform/frontend/batch/batch_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/user/diskette_request.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/support/machine/test_machine.h"

namespace batch {
namespace {

namespace fs = std::filesystem;

// Gives each test a machine with drive C and a two-diskette drive A. A test calls Driver first,
// which installs the front end; after that, Box goes through win::MessageBox and gets the driver's
// answer.
class BatchDriverTest : public testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests of this fixture don't share files.
        root_ = fs::path(testing::TempDir()) /
                (std::string("driver_") +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "c");
        fs::create_directories(root_ / "a1");
        fs::create_directories(root_ / "a2");
        dos::Config config;
        config.drives['C'] = root_ / "c";
        config.floppies['A'].diskettes = {root_ / "a1", root_ / "a2"};
        machine_.emplace(vt::testing::MachineSetup{.drives = std::move(config)});
    }
    void TearDown() override {
        // The machine goes first, while the driver it points to still exists and before the
        // folders behind its drives are deleted.
        machine_.reset();
        fs::remove_all(root_);
    }

    // A driver over the rules of text (which must parse).
    BatchDriver& Driver(std::string_view rules) {
        ParseResult parsed = ParseResponseFile(rules, "rules.txt");
        EXPECT_TRUE(parsed.file) << (parsed.error ? parsed.error->message : "");
        // The driver keeps a pointer to the rules, so they live in the fixture. If parsing fails,
        // the test is marked failed and goes on with no rules.
        rules_ = parsed.file ? std::move(*parsed.file) : ResponseFile{};
        driver_ = std::make_unique<BatchDriver>(&rules_, nullptr, &machine_->files());
        machine_->SetFrontEnd(driver_.get());
        return *driver_;
    }

    static int Box(std::string_view text, win::UINT style) {
        return win::MessageBox(0, text, "Test", style);
    }

    // The driver has ended the run: the program's message loop gets WM_QUIT, and its boxes
    // get Cancel at once.
    bool Ended() {
        win::MSG msg;
        // The box has only an OK button, which the driver would answer with OK. Getting Cancel
        // therefore shows that the window manager closed the box itself.
        return machine_->windows().endedForLackOfInput() && !win::GetMessage(msg) &&
               msg.message == win::WM_QUIT && Box("after the end", win::MB_OK) == win::IDCANCEL;
    }

    fs::path root_;
    std::optional<vt::testing::TestMachine> machine_;
    ResponseFile rules_;
    std::unique_ptr<BatchDriver> driver_;
};

TEST_F(BatchDriverTest, BoxRulesFirstMatchOnceAndButtonsOfTheBox) {
    using namespace win;
    // Rules are tried from top to bottom, and a rule matches when its text occurs anywhere in the
    // box's text.
    BatchDriver& driver = Driver(
        "once box \"disk\" Cancel\n"
        "box \"disk\" Retry\n"  // not a button of an OK/Cancel box: passed over
        "box \"Insert disk\" OK\n"
        "box \"Overwrite\" No\n");
    EXPECT_EQ(Box("Insert disk 2", MB_OKCANCEL), IDCANCEL);  // the once rule
    EXPECT_EQ(Box("Insert disk 2", MB_OKCANCEL), IDOK);      // Retry passed over
    // This text contains "disk" but not "Insert disk", and the box has a Retry button, so the
    // second rule answers now that the once rule is used up.
    EXPECT_EQ(Box("disk error", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(Box("Overwrite FILE.DAT?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(Box("Unmatched", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);  // default
    EXPECT_EQ(Box("insert DISK", MB_OKCANCEL), IDOK);  // texts match case for case: default
    EXPECT_FALSE(driver.gaveUp());
}

TEST_F(BatchDriverTest, TheSameBoxAFourthTimeInARowIsCancelledThenEnded) {
    using namespace win;
    BatchDriver& driver = Driver("box \"Retry\" Retry\n");
    // Three showings are still answered by the rule. The fourth gets Cancel and marks the driver
    // as having given up, and only the fifth ends the run.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Box("Retry the copy?", MB_RETRYCANCEL), IDRETRY) << i;
    }
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(Box("Retry the copy?", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_TRUE(driver.gaveUp());
    EXPECT_FALSE(machine_->windows().endedForLackOfInput());  // given up, not yet ended
    EXPECT_EQ(Box("Retry the copy?", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_TRUE(Ended());
}

TEST_F(BatchDriverTest, AnotherBoxBreaksTheRow) {
    using namespace win;
    BatchDriver& driver = Driver("");
    // Each round shows "Question" three times, one short of the limit, and "Other" starts the
    // count again. Thirty showings in all therefore don't make the driver give up.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Box("Question", MB_YESNO), IDYES);
        EXPECT_EQ(Box("Question", MB_YESNO), IDYES);
        EXPECT_EQ(Box("Question", MB_YESNO), IDYES);
        EXPECT_EQ(Box("Other", MB_OK), IDOK);
    }
    EXPECT_FALSE(driver.gaveUp());
    // The last round ended with "Other", so these three count from one and the next showing is the
    // fourth.
    for (int i = 0; i < 3; ++i) {
        Box("Question", MB_YESNO);
    }
    EXPECT_EQ(Box("Question", MB_YESNO), IDNO);  // a box without Cancel: No
    EXPECT_TRUE(driver.gaveUp());
}

TEST_F(BatchDriverTest, ARunOfTooManyBoxesIsEnded) {
    BatchDriver& driver = Driver("");
    // Two texts alternate, so no box comes twice in a row and only the limit on the total number
    // of boxes can apply.
    for (int i = 0; i < kMaxEvents; ++i) {
        ASSERT_EQ(Box("Box " + std::to_string(i % 2), win::MB_OKCANCEL), win::IDOK);
    }
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(Box("one more", win::MB_OKCANCEL), win::IDCANCEL);
    EXPECT_TRUE(driver.gaveUp());
    EXPECT_FALSE(machine_->windows().endedForLackOfInput());
    EXPECT_EQ(Box("and another", win::MB_OKCANCEL), win::IDCANCEL);
    EXPECT_TRUE(Ended());
}

TEST_F(BatchDriverTest, ABoxRuleWhoseButtonTheBoxHasNotStopsTheRunWhenNothingElseAnswers) {
    using namespace win;
    BatchDriver& driver = Driver(
        "box \"disk\" Retry\n"  // passed over while a later rule answers the box
        "box \"Insert disk\" OK\n"
        "box \"never\" OK\n");
    // The first rule matches but has no button here. The second one answers, so the mismatch does
    // not stop the run.
    EXPECT_EQ(Box("Insert disk 2", MB_OKCANCEL), IDOK);
    EXPECT_FALSE(driver.stop());
    // "Insert disk" and "never" don't occur in this text. The only match is the Retry rule, which
    // an OK/Cancel box can't satisfy, so the box is cancelled and the run stopped.
    EXPECT_EQ(Box("Wrong disk (INFO 7)", MB_OKCANCEL), IDCANCEL);
    ASSERT_TRUE(driver.stop());
    EXPECT_EQ(driver.stop()->kind, BatchDriver::Stop::Kind::Refused);
    EXPECT_EQ(driver.stop()->reason,
              "rules.txt:1: box \"disk\" Retry: the box \"INFO 7: Wrong disk\" has no Retry button "
              "(it has OK, Cancel); the run is stopped");
    EXPECT_TRUE(Ended());  // nothing more is answered
    // Asked once more all the same, the driver ends the run again.
    EXPECT_EQ(driver.AnswerBox(frontend::BoxRequest{0, "", "Any other box", "Test", MB_OK}), IDOK);
    std::vector<const Rule*> unused = driver.UnusedRules();
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0]->line, 3);
}

TEST_F(BatchDriverTest, AGiveUpNamesTheBoxAndHowOftenItCame) {
    using namespace win;
    BatchDriver& driver = Driver("");
    // The last of these showings triggers the give-up. Cancelling a box that has only OK means
    // answering OK, which is why the reason below says so.
    for (int i = 0; i < kGiveUpRepeat; ++i) {
        Box("Directory name X is too long.   (INFO 59)", MB_OK);
    }
    ASSERT_TRUE(driver.stop());
    EXPECT_EQ(driver.stop()->kind, BatchDriver::Stop::Kind::GaveUp);
    EXPECT_EQ(driver.stop()->reason,
              "the batch run gave up on the box \"INFO 59: Directory name X is too long.\" after "
              "it was shown 4 times in a row (answered OK)");
}

TEST_F(BatchDriverTest, TheAskedForDisketteGoesInBeforeTheBox) {
    Driver("");
    // Diskettes count from zero in the order of the configured list: 0 is folder a1, and the
    // request for 1 puts in a2.
    EXPECT_EQ(machine_->files().InsertedDiskette('A'), 0);
    // The program's prompt says which diskette it asks for, then its box waits.
    win::RequestDiskette(dos::DisketteRequest{'A', 1, "Disk 2"});
    EXPECT_EQ(machine_->files().InsertedDiskette('A'), 1);
    Box("Insert Disk 2", win::MB_OKCANCEL);
    EXPECT_EQ(machine_->files().InsertedDiskette('A'), 1);
    // A diskette the list does not have leaves the drive as it is.
    win::RequestDiskette(dos::DisketteRequest{'A', 5, "Disk 6"});
    Box("Insert Disk 6", win::MB_OKCANCEL);
    EXPECT_EQ(machine_->files().InsertedDiskette('A'), 1);
}

TEST_F(BatchDriverTest, AWaitWithoutAWindowEndsTheProgram) {
    BatchDriver& driver = Driver("");
    // An empty request offers no window that a dialog rule could act on, so the driver answers End
    // and records this as giving up.
    EXPECT_EQ(driver.Wait(frontend::WaitRequest{}), frontend::WaitAnswer::End);
    EXPECT_TRUE(driver.gaveUp());
}

}  // namespace
}  // namespace batch
