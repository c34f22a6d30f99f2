// Collections: one report line for each set, damaged sets among good ones, a run stopped with
// a kill that goes on where it was, and shards whose joined reports are those of one run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "tests/vtlextract/set_fixture.h"

namespace vtlextract::testing {
namespace {

// Runs the vtlextract binary over a list of fifty sets, some good, some damaged and some no set at
// all, and judges it by the JSON report it leaves. MakeList writes the list, a test runs the
// program on it through Extract or through a fork it can kill, and Lines reads the report back as
// a map keyed by the set's line in the list. That map drops the timings and the order of the
// report, so two runs compare equal when they say the same of the same sets. The last test needs
// no list and checks only refusals.
constexpr int kSets = 50;

// The report's lines by set line, without the time each took.
std::map<int, nlohmann::json> Lines(const fs::path& report) {
    // The map sorts by list line, so the order in which parallel jobs or joined shards wrote their
    // lines does not matter to a comparison.
    std::map<int, nlohmann::json> lines;
    std::istringstream in(ReadFile(report));
    std::string text;
    while (std::getline(in, text)) {
        // parse throws on text that is not whole JSON, so a cut line left in a finished report
        // fails the test that reads it.
        nlohmann::json j = nlohmann::json::parse(text);
        j.erase("seconds");
        const int line = j["line"];
        EXPECT_FALSE(lines.contains(line)) << "set " << line << " reported twice";
        lines[line] = j;
    }
    return lines;
}

// The staging directories of runs for list or test in a temporary directory.
std::vector<fs::path> StagingDirectories(const fs::path& tmp) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp)) {
        if (e.path().filename().string().starts_with("vtlextract-")) {
            found.push_back(e.path());
        }
    }
    return found;
}

class CollectionTest : public SetTest {
  protected:
    // kSets sets: the sample's diskettes, every seventh set missing a file, every eleventh
    // a directory that is no set.
    fs::path MakeList() {
        // VNOTES.HLP is on the third diskette, damaged[2], so a set with this copy has 14 of its
        // 15 files. One copy serves all the damaged entries.
        const std::vector<std::string> damaged = CopyOfSample("damaged");
        fs::remove(fs::path(damaged[2]) / "VNOTES.HLP");
        fs::create_directories(root_ / "none");
        std::string list = "# sets\n\n";
        for (int i = 0; i < kSets; ++i) {
            std::vector<std::string> disks = i % 7 == 3 ? damaged : SampleDisks();
            // This choice comes second and wins: i = 38 leaves 3 by 7 and 5 by 11, and is a
            // directory that is no set. The fifty are thus 5 of no set, 6 damaged and 39 good.
            if (i % 11 == 5) {
                disks = {(root_ / "none").string()};
            }
            for (std::size_t k = 0; k < disks.size(); ++k) {
                // A tab parts the diskettes of one set, a line end parts the sets.
                list += (k == 0 ? "" : "\t") + disks[k];
            }
            list += "\n";
        }
        const fs::path path = root_ / "sets.txt";
        WriteFile(path, list);
        return path;
    }
};

TEST_F(CollectionTest, EverySetIsReportedOnceAndDamagedOnesDoNotStopTheOthers) {
    const fs::path list = MakeList();
    const fs::path report = root_ / "report.jsonl";
    const vt::testing::ProgramResult r = Extract(
        {"--test", "--collection", list.string(), "--report", report.string(), "--jobs", "4"});
    // One set that is not good is enough for status 1, though the run reached the end of the list.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::map<int, nlohmann::json> lines = Lines(report);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSets));
    int index = 0;
    for (const auto& [line, j] : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line, index + 3);  // after the comment and the blank line
        // The same remainders as in MakeList, in the same precedence; change both together.
        const bool none = index % 11 == 5;
        const bool damaged = !none && index % 7 == 3;
        EXPECT_EQ(j["good"].get<bool>(), !none && !damaged);
        EXPECT_EQ(j["file_count"].get<int>(), none ? 0 : damaged ? 14 : 15);
        if (!none) {
            EXPECT_EQ(j["product"], "Vantrel Notes");
        }
        ++index;
    }
}

TEST_F(CollectionTest, AKilledRunGoesOnWhereItWas) {
    const fs::path list = MakeList();
    const fs::path whole = root_ / "whole.jsonl";
    // An uninterrupted run gives the report that the killed and resumed one has to match.
    ASSERT_EQ(Extract({"--list", "--checksums", "--collection", list.string(), "--report",
                       whole.string()})
                  .status,
              1);

    const fs::path report = root_ / "report.jsonl";
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    // Extract hands back an exit status, so it cannot be used for a run that has to be killed
    // midway.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::execl(VTLEXTRACT_BINARY, "vtlextract", "--list", "--checksums", "--collection",
                list.c_str(), "--report", report.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A failed fork gives -1, and kill(-1, SIGKILL) would go to every process this user may
    // signal.
    ASSERT_GT(pid, 0);
    // Killed once a few sets are in (or, on a fast machine, after it ended).
    for (int i = 0; i < 2000 && Lines(report).size() < 5; ++i) {
        // 2000 rounds of 5 ms bound the wait at about ten seconds, plus the time to read the
        // report.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The sets it ran stop with it, and take their staging directories with them.
    for (int i = 0; i < 400 && !StagingDirectories(tmp).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(StagingDirectories(tmp).empty());
    // A line cut short, as a kill in the middle of a write leaves it.
    {
        std::string text = ReadFile(report);
        // The fragment has no line end and no closing brace. Had the resumed run kept it or
        // appended to it, Lines would throw below.
        WriteFile(report, text + "{\"line\": 99, \"set\": \"cut");
    }
    const vt::testing::ProgramResult resumed = Extract(
        {"--list", "--checksums", "--collection", list.string(), "--report", report.string()});
    EXPECT_EQ(resumed.status, 1);
    EXPECT_NE(resumed.out.find("already in the report"), std::string::npos) << resumed.out;
    // The space before the 0 matters: " 0 already" does not match "10 already", so this fails only
    // when no set was skipped.
    EXPECT_EQ(resumed.out.find(" 0 already in the report"), std::string::npos) << resumed.out;
    EXPECT_EQ(Lines(report), Lines(whole));
}

TEST_F(CollectionTest, AKilledExtractionGoesOnAndEachSetStandsWhole) {
    const fs::path list = MakeList();
    const fs::path out = root_ / "out";
    const fs::path report = root_ / "report.jsonl";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(VTLEXTRACT_BINARY, "vtlextract", "--unsafe-io", "--extract", out.c_str(),
                "--collection", list.c_str(), "--report", report.c_str(), "--jobs", "3",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 2000 && Lines(report).size() < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // As a kill between a set's end and its report line leaves it: done, but not reported.
    std::map<int, nlohmann::json> before = Lines(report);
    // rbegin() of an empty map must not be dereferenced, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(before.empty());
    const int dropped = before.rbegin()->first;
    std::string text = ReadFile(report);
    // The search starts before the final line end, to find the one that closes the line before. In
    // "a\nb\n" it starts at 2 and finds 1, and the erase from 2 leaves "a\n". With a single line
    // nothing is found and the whole text goes.
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    text.erase(lastLine == std::string::npos ? 0 : lastLine + 1);
    WriteFile(report, text);
    // Each set is extracted to a directory named by its line in the list; this one is there with
    // no report line to tell of it.
    ASSERT_TRUE(fs::exists(out / std::to_string(dropped)));

    const vt::testing::ProgramResult resumed =
        Extract({"--unsafe-io", "--extract", out.string(), "--collection", list.string(),
                 "--report", report.string(), "--jobs", "3"});
    EXPECT_EQ(resumed.status, 1) << resumed.err;
    const std::map<int, nlohmann::json> lines = Lines(report);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSets));
    for (const auto& [line, j] : lines) {
        SCOPED_TRACE(line);
        const std::size_t files = j["file_count"];
        // 15 files is a whole set, 14 a damaged one and 0 a directory that is no set.
        EXPECT_EQ(j["good"].get<bool>(), files == 15u);
        if (files > 0) {
            EXPECT_EQ(Tree(out / std::to_string(line)).size(), files);
        }
    }
    // A name with a leading dot in DIR would be something unfinished that the killed run or the
    // resumed one left behind.
    for (const auto& e : fs::directory_iterator(out)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
}

TEST_F(CollectionTest, ShardsJoinedAreOneRun) {
    const fs::path list = MakeList();
    const fs::path whole = root_ / "whole.jsonl";
    Extract({"--test", "--collection", list.string(), "--report", whole.string(), "--jobs", "2"});
    std::string joined;
    for (int k = 1; k <= 4; ++k) {
        const fs::path part = root_ / ("part" + std::to_string(k) + ".jsonl");
        Extract({"--test", "--collection", list.string(), "--report", part.string(), "--shard",
                 std::to_string(k) + "/4"});
        const std::string text = ReadFile(part);
        // For k = 1 to 4 this gives 13, 13, 12 and 12 lines, 50 together: shard k takes every
        // fourth set, beginning with the k-th.
        EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')),
                  (kSets - k) / 4 + 1);
        joined += text;
    }
    WriteFile(root_ / "joined.jsonl", joined);
    // Lines also fails on a set that two shards both reported.
    EXPECT_EQ(Lines(root_ / "joined.jsonl"), Lines(whole));
}

TEST_F(CollectionTest, BadCommandLinesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--collection", "x"}, "--collection needs --report"},
        {{"--shard", "0/4", "--collection", "x", "--report", "r"}, "K from 1 to N"},
        {{"--jobs", "0", "--collection", "x", "--report", "r"}, "from 1 to 256"},
        {{"--list", "--test", "d"}, "only one of"},
        {{"--list"}, "give the diskettes"},
        {{"--layout", "tree", "d"}, "give dos or directories"},
    };
    for (const Case& c : cases) {
        const vt::testing::ProgramResult r = Extract(c.args);
        // A bad command line ends with 2, which keeps it apart from the 1 of a run that found
        // problems.
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vtlextract::testing
