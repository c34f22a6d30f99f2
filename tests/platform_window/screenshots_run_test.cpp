// The installer run in batch mode with --screenshots on the bundled sample: one picture for
// each box and each wait, numbered in order, each named by its line of the transcript, each a
// PNG of the box or window; the same run at --scale 2 gives the same pictures twice the size.
// Options that cannot be used end the run before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/frontend/window/png_file.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Runs the real installer binary in batch mode and checks the pictures it leaves against the
// transcript it writes. The fixture gives each test a fresh directory whose subdirectory c is
// drive C:, and Install builds the command line that the tests extend with their own options. The
// first test matches transcript lines, file names and PNG contents, and the second compares two
// runs pixel by pixel. The last two cover a picture directory that takes no files and options that
// are refused. A test that installs twice empties c in between, so that both runs start alike.
std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class ScreenshotsRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = vt::testing::FreshTestDirectory("screenshots");
        fs::create_directories(root_ / "c");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the installer on the three sample diskettes with `extra` after the fixed options.
    // Program output and transcript go into root_, outside c, so a test can still require c to be
    // empty. Every call names the same run.jsonl, so read it before the next call.
    vt::testing::ProgramResult Install(
        const std::vector<std::string>& extra,
        const std::vector<vt::testing::EnvironmentChange>& env = {}) {
        const fs::path disks = SAMPLE_DISKETTES;
        std::vector<std::string> args = {"--batch",
                                         "--floppy",
                                         "A=" + (disks / "disk1").string() + "," +
                                             (disks / "disk2").string() + "," +
                                             (disks / "disk3").string(),
                                         "--drive",
                                         "C=" + (root_ / "c").string(),
                                         "--transcript",
                                         (root_ / "run.jsonl").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return vt::testing::RunProgram(INSTALL_BINARY, args, root_, root_, env);
    }

    fs::path root_;
};

TEST_F(ScreenshotsRunTest, EachBoxAndWaitHasItsPictureNamedInTheTranscript) {
    fs::create_directories(root_ / "pictures");
    vt::testing::ProgramResult run = Install({"--screenshots", (root_ / "pictures").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> named;
    int events = 0;
    const std::regex picture("\"picture\":\"([^\"]+)\"");
    for (const std::string& line : Lines(root_ / "run.jsonl")) {
        bool event = line.find("\"event\":\"box\"") != std::string::npos ||
                     line.find("\"event\":\"wait\"") != std::string::npos;
        std::smatch m;
        bool has = std::regex_search(line, m, picture);
        // The equality works both ways: a box or wait without a picture fails, and so does any
        // other event that names one.
        EXPECT_EQ(has, event) << line;
        if (has) {
            named.push_back(m[1]);
        }
        events += event ? 1 : 0;
    }
    // These two asserts also guard the accesses below, since front, back and index 1 need enough
    // entries.
    ASSERT_GE(events, 3);
    ASSERT_EQ(named.size(), static_cast<std::size_t>(events));
    // Numbered in order; boxes and waits by what they are.
    EXPECT_EQ(named.front(), "0001-INSTALLPROMPT.png");
    EXPECT_EQ(named[1], "0002-QXINSTALL.png");
    // Pads the event count to four digits: with 12 events the last name is 0012-box.png.
    EXPECT_EQ(named.back(), std::string(4 - std::to_string(events).size(), '0') +
                                std::to_string(events) + "-box.png");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(root_ / "pictures")) {
        files.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order. The zero-padded numbers make sorting by name the
    // same as sorting by number, so the sorted files must equal the names in transcript order,
    // with no file missing or extra.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, named);
    for (const std::string& name : named) {
        std::string error;
        std::optional<window::Image> image = window::ReadPng((root_ / "pictures" / name), error);
        ASSERT_TRUE(image) << error;
        EXPECT_GT(image->width(), 100) << name;
        EXPECT_GT(image->height(), 50) << name;
    }
    // A transcript without --screenshots names no pictures.
    fs::remove_all(root_ / "c");
    // Drive C: starts empty again, as for the first run. The check below reads the same transcript
    // path, so it passes only if this run's lines have replaced the earlier ones.
    fs::create_directories(root_ / "c");
    vt::testing::ProgramResult plain = Install({});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const std::string& line : Lines(root_ / "run.jsonl")) {
        EXPECT_EQ(line.find("picture"), std::string::npos) << line;
    }
}

TEST_F(ScreenshotsRunTest, TheScaleMakesEachPictureLarger) {
    fs::create_directories(root_ / "one");
    fs::create_directories(root_ / "two");
    ASSERT_EQ(Install({"--screenshots", (root_ / "one").string()}).status, 0);
    fs::remove_all(root_ / "c");
    fs::create_directories(root_ / "c");
    vt::testing::ProgramResult run =
        Install({"--screenshots", (root_ / "two").string(), "--scale", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string error;
    std::optional<window::Image> one = window::ReadPng(root_ / "one" / "0002-QXINSTALL.png", error);
    std::optional<window::Image> two = window::ReadPng(root_ / "two" / "0002-QXINSTALL.png", error);
    // Both pictures must have been read before either is dereferenced.
    ASSERT_TRUE(one && two) << error;
    ASSERT_EQ(two->width(), 2 * one->width());
    ASSERT_EQ(two->height(), 2 * one->height());
    // Each source pixel must become a 2 by 2 block: (5, 7) in the large picture is compared with
    // (2, 3) in the small one. The odd steps reach even and odd coordinates alike while keeping
    // the number of comparisons low.
    for (int y = 0; y < two->height(); y += 7) {
        for (int x = 0; x < two->width(); x += 5) {
            ASSERT_EQ(two->At(x, y), one->At(x / 2, y / 2)) << x << "," << y;
        }
    }
}

TEST_F(ScreenshotsRunTest, PicturesThatCannotBeWrittenFailTheRunAtItsEnd) {
    // A directory that takes no files: the run goes on to its end, then says why.
    vt::testing::ProgramResult run = Install({"--screenshots", "/proc"});
    // Status 1 marks a run that started and failed, unlike the 2 expected for refused options. The
    // installed README.TXT below shows that the installation itself was carried out.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("--screenshots /proc: /proc/0001-INSTALLPROMPT.png cannot be written"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(root_ / "c" / "VNOTES" / "README.TXT"));
}

// One refused command line: `what` labels the trace, and `message` is a piece of text that
// standard error must contain, not the whole line.
struct RefusedCase {
    const char* what;
    std::vector<std::string> options;
    std::vector<vt::testing::EnvironmentChange> env;
    const char* message;
};

TEST_F(ScreenshotsRunTest, OptionsThatCannotBeUsedEndTheRunBeforeItStarts) {
    fs::create_directories(root_ / "pictures");
    const std::string dir = (root_ / "pictures").string();
    // The cases with scales 9 and x give no --screenshots, so the scale has to be checked even
    // when no pictures are asked for.
    const std::vector<RefusedCase> cases = {
        {"no such directory", {"--screenshots", (root_ / "none").string()}, {}, "--screenshots"},
        {"a scale of 0", {"--screenshots", dir, "--scale", "0"}, {}, "--scale 0"},
        {"a scale too large", {"--scale", "9"}, {}, "--scale 9"},
        {"a scale that is no number", {"--scale", "x"}, {}, "--scale x"},
        {"no font",
         {"--screenshots", dir},
         {{"VT_WINDOW_FONT", "/nonexistent/font.pcf"}},
         "/nonexistent/font.pcf cannot be read"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        vt::testing::ProgramResult run = Install(c.options, c.env);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Nothing may have been installed or drawn. All cases share these two directories, so a
        // file left by one case would also fail those after it.
        EXPECT_TRUE(fs::is_empty(root_ / "c"));
        EXPECT_TRUE(fs::is_empty(root_ / "pictures"));
    }
}

}  // namespace
