// The install program in batch mode against what goes wrong around it: a Cancel at each diskette
// prompt of the bundled sample, kills at random moments, twenty installs writing one WIN.INI at
// once, a WIN.INI that cannot be written, a list archive cut short, a transcript that cannot be
// written. No run leaves part of a file under a final name, the next run removes what a killed
// one left, and what was not done ends with its message and status 1.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_special/sample_files.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The files of the sample as installed, by their path under C:\VNOTES.
const std::map<std::string, std::string> kSampleFiles(std::begin(install::testing::kSampleFiles),
                                                      std::end(install::testing::kSampleFiles));

// A temporary file's name: a partial file ("~" and seven characters, ".$$$") or one of the
// temporary directory ("~PPPXXXX.TMP", or a "~PPPXXXX" directory).
bool IsTemporaryName(const std::string& name) {
    if (name.size() == 12 && name[0] == '~' && name.substr(8) == ".$$$") {
        return true;
    }
    return name.size() >= 8 && name[0] == '~' && (name.size() == 8 || name.substr(8) == ".TMP");
}

class DataSafetyBatchTest : public ::testing::Test {
  public:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) /
                ("vt_data_safety_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "C");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // The command line of an install of the bundled sample into C: (and more options).
    std::vector<std::string> SampleCommand(const fs::path& answers,
                                           const std::vector<std::string>& more = {}) const {
        const fs::path disks = SAMPLE_DISKETTES;
        std::vector<std::string> args = {INSTALL_BINARY,
                                         "--batch",
                                         "--floppy",
                                         "A=" + (disks / "disk1").string() + "," +
                                             (disks / "disk2").string() + "," +
                                             (disks / "disk3").string(),
                                         "--drive",
                                         "C=" + (root_ / "C").string(),
                                         "--answers",
                                         answers.string(),
                                         "--transcript",
                                         (root_ / "transcript.jsonl").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Starts a command with its output in out.txt and the runtime directory of the test.
    pid_t Start(const std::vector<std::string>& args, const fs::path& output) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, STDOUT_FILENO);
                ::dup2(fd, STDERR_FILENO);
                ::close(fd);
            }
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
            }
            ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Run(const std::vector<std::string>& args) const {
        return Wait(Start(args, root_ / "out.txt"));
    }

    fs::path AnswersCancelling(const std::string& boxText) const {
        const fs::path answers = root_ / "answers.txt";
        std::string rules;
        if (!boxText.empty()) {
            rules += "box \"" + boxText + "\" Cancel\n";
        }
        rules += Read(fs::path(SAMPLE_SOURCE) / "demo-answers.txt");
        rules += "box \"Vantrel Notes\" OK\n";  // a later run's note of the earlier installation
        Write(answers, rules);
        return answers;
    }

    std::vector<std::string> Boxes() const {
        return install::testing::TranscriptBoxTexts(root_ / "transcript.jsonl");
    }

    // Every file of drive C: under a final name is a whole file of the sample; temporary files
    // are counted.
    int CheckNoIncompleteFile(const std::string& when) const {
        const fs::path source = fs::path(SAMPLE_SOURCE) / "vnotes";
        const fs::path app = root_ / "C" / "VNOTES";
        int temporary = 0;
        for (const auto& e : fs::recursive_directory_iterator(root_ / "C")) {
            const std::string name = e.path().filename().string();
            if (IsTemporaryName(name)) {
                ++temporary;
                continue;
            }
            const fs::path rel = fs::relative(e.path(), app);
            if (!e.is_regular_file() || rel.empty() || rel.native()[0] == '.') {
                continue;
            }
            const auto known = kSampleFiles.find(rel.generic_string());
            if (known == kSampleFiles.end()) {
                ADD_FAILURE() << when << ": " << rel << " is not a file of the sample";
                continue;
            }
            EXPECT_EQ(Read(e.path()), Read(source / known->second))
                << when << ": " << rel << " is not whole (" << fs::file_size(e.path()) << " bytes)";
        }
        return temporary;
    }

    std::vector<std::string> TemporaryFiles(const fs::path& base) const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            if (IsTemporaryName(e.path().filename().string())) {
                found.push_back(e.path().string());
            }
        }
        return found;
    }

    fs::path root_;
};

// A Cancel at each of the three diskette prompts: the run ends with status 1, every file it
// leaves is whole (the split WORDS.TXT, begun on diskette 1, is not there at all) and no
// temporary file stays.
TEST_F(DataSafetyBatchTest, CancelAtEachDisketteLeavesOnlyWholeFiles) {
    // A part of the text of each prompt, met first there: 209 for the first diskette ("marked"),
    // 211 for the others (a prompt names the diskette it asks for and the one before it).
    const std::vector<std::string> prompts = {"marked", "Disk 2", "Disk 3"};
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        SCOPED_TRACE("cancel at diskette " + std::to_string(i + 1));
        fs::remove_all(root_ / "C");
        fs::create_directories(root_ / "C");
        EXPECT_EQ(Run(SampleCommand(AnswersCancelling(prompts[i]))), 1)
            << Read(root_ / "out.txt") << Read(root_ / "transcript.jsonl");
        EXPECT_EQ(CheckNoIncompleteFile("after the cancel"), 0);
        // The split file whose segments span this diskette change is not there at all.
        if (i > 0) {
            EXPECT_FALSE(fs::exists(root_ / "C" / "VNOTES" / "DATA" /
                                    (i == 1 ? "WORDS.TXT" : "TEMPLATE.DAT")));
        }
        EXPECT_TRUE(TemporaryFiles(root_ / "C").empty());
    }
}

// Runs the sample once to learn how long a run takes, then `trials` times into an empty C:,
// sending `signalOf(trial)` at a random moment of the run, and calls `check` after each.
template <typename SignalOf, typename Check>
void SignalAtRandomMoments(DataSafetyBatchTest& t, int trials, unsigned seed, SignalOf signalOf,
                           Check check) {
    const fs::path answers = t.AnswersCancelling("");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(t.Run(t.SampleCommand(answers)), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> moment(0, whole.count());
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(t.root_ / "C");
        fs::create_directories(t.root_ / "C");
        const pid_t pid = t.Start(t.SampleCommand(answers), t.root_ / "out.txt");
        ASSERT_GT(pid, 0);  // never signal a process group or every process
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, signalOf(trial));
        DataSafetyBatchTest::Wait(pid);
        check();
    }
}

// Kills at random moments of the sample's installation: what stays under a final name is whole,
// and the next run removes the temporary files the killed one left.
TEST_F(DataSafetyBatchTest, KilledRunsLeaveOnlyWholeFilesAndTheNextRunRemovesTheRest) {
    int leftBehind = 0;
    SignalAtRandomMoments(
        *this, 16, 20261226, [](int) { return SIGKILL; },
        [&] {
            leftBehind += CheckNoIncompleteFile("after the kill");
            // The next run removes what was left before it looks. (This one stops at the first
            // diskette, or refuses directories that are not empty, as the sample's script says.)
            const int next = Run(SampleCommand(AnswersCancelling("marked")));
            EXPECT_TRUE(next == 1 || next == 3) << next << Read(root_ / "out.txt");
            EXPECT_EQ(TemporaryFiles(root_ / "C"), std::vector<std::string>{});
            EXPECT_EQ(CheckNoIncompleteFile("after the next run"), 0);
        });
    // Some kills fall in the middle of a file (the sample copies for most of its run).
    RecordProperty("temporary_files_left_by_kills", leftBehind);
}

// A hang-up, an interrupt or a terminate signal at random moments: the run removes its temporary
// files before it ends, and what stays under a final name is whole.
TEST_F(DataSafetyBatchTest, SignalledRunsRemoveTheirTemporaryFiles) {
    const int signals[] = {SIGHUP, SIGINT, SIGTERM};
    SignalAtRandomMoments(
        *this, 12, 20261227, [&](int trial) { return signals[trial % 3]; },
        [&] {
            EXPECT_EQ(CheckNoIncompleteFile("after the signal"), 0);
            EXPECT_EQ(TemporaryFiles(root_ / "C"), std::vector<std::string>{});
        });
}

// Twenty installs at once, each into its own C: and all sharing one Windows directory on W:,
// each recording its directory in a section of its own: WIN.INI keeps all twenty.
TEST_F(DataSafetyBatchTest, TwentyInstallsAtOnceKeepTwentySections) {
    constexpr int kInstalls = 20;
    fs::create_directories(root_ / "W");
    std::vector<pid_t> running;
    for (int i = 0; i < kInstalls; ++i) {
        const fs::path disk = root_ / ("disk" + std::to_string(i));
        const std::string app = "App" + std::to_string(i);
        Write(disk / "FILE.TXT", "file of " + app);
        Write(disk / "INSTALL.INF",
              "[application]\n(\"" + app + "\", \"" + app + "\", \"" + app +
                  "\", \"Installation\", \"\", \"\", \"Go.\", \"\", NONE)\n\n"
                  "[directory]\n(\"Program\", \"&Program:\", \"Dir\", \"C:\\" +
                  app +
                  "\", \"Copying...\", \"\", 10, 10, 0, 0, OVERWRITE SAVE_STICK)\n\n"
                  "[diskette]\n(\"Disk\")\n\n"
                  "[file]\n(0, 0, \"FILE.TXT\", \"FILE.TXT\", NONE)\n");
        Write(disk / "answers.txt", "dialog QXINSTALL click 1\nbox \"\" OK\n");
        fs::create_directories(root_ / ("C" + std::to_string(i)));
        running.push_back(Start({INSTALL_BINARY, "--batch", "--floppy", "A=" + disk.string(),
                                 "--drive", "C=" + (root_ / ("C" + std::to_string(i))).string(),
                                 "--drive", "W=" + (root_ / "W").string(), "--windows",
                                 "W:\\WINDOWS", "--answers", (disk / "answers.txt").string()},
                                disk / "out.txt"));
    }
    for (int i = 0; i < kInstalls; ++i) {
        EXPECT_EQ(Wait(running[static_cast<std::size_t>(i)]), 0)
            << Read(root_ / ("disk" + std::to_string(i)) / "out.txt");
    }
    const std::string winIni = Read(root_ / "W" / "WINDOWS" / "WIN.INI");
    for (int i = 0; i < kInstalls; ++i) {
        const std::string app = "App" + std::to_string(i);
        EXPECT_NE(winIni.find("[" + app + "]\r\nDir=C:\\" + app + "\r\n"), std::string::npos)
            << app << " is missing from\n"
            << winIni;
    }
    EXPECT_TRUE(TemporaryFiles(root_ / "W").empty());
}

// A tiny installation for the failure cases: one file, one directory remembered in WIN.INI.
class SmallInstall : public DataSafetyBatchTest {
  protected:
    void SetUp() override {
        DataSafetyBatchTest::SetUp();
        Write(root_ / "A" / "INSTALL.INF",
              "[application]\n(\"Small\", \"Small\", \"Small\", \"Installation\", \"\", \"\", "
              "\"Go.\", \"\", NONE)\n\n"
              "[directory]\n(\"Program\", \"&Program:\", \"Dir\", \"C:\\SMALL\", \"Copying...\", "
              "\"\", 10, 10, 0, 0, OVERWRITE SAVE_STICK)\n\n"
              "[diskette]\n(\"Disk\")\n\n"
              "[file]\n(0, 0, \"FILE.TXT\", \"FILE.TXT\", NONE)\n");
        Write(root_ / "A" / "FILE.TXT", "the file");
        Write(root_ / "answers.txt", "dialog QXINSTALL click 1\nbox \"\" OK\n");
    }
    int RunSmall(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {INSTALL_BINARY, "--batch",
                                         "--floppy",     "A=" + (root_ / "A").string(),
                                         "--drive",      "C=" + (root_ / "C").string(),
                                         "--answers",    (root_ / "answers.txt").string(),
                                         "--transcript", (root_ / "transcript.jsonl").string()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
};

struct WinIniCase {
    const char* name;
    const char* reason;
};

class FailingWinIni : public SmallInstall, public ::testing::WithParamInterface<WinIniCase> {};

// WIN.INI cannot take the settings: the installation ends with a box naming WIN.INI and the
// host's reason, status 1, and the installed file stays.
TEST_P(FailingWinIni, EndsWithItsMessageAndStatus1) {
    const std::string name = GetParam().name;
    const fs::path winIni = root_ / "C" / "WINDOWS" / "WIN.INI";
    std::vector<std::string> more;
    std::string path = "C:\\WINDOWS\\WIN.INI";
    if (name == "read-only") {
        Write(winIni, "[Other]\r\nKey=1\r\n");
        fs::permissions(winIni, fs::perms::owner_read | fs::perms::group_read);
    } else if (name == "directory") {
        fs::create_directories(winIni);
    } else if (name == "link out of the drive") {
        Write(root_ / "outside.ini", "[Other]\r\nKey=1\r\n");
        fs::create_directories(winIni.parent_path());
        fs::create_symlink(root_ / "outside.ini", winIni);
    } else if (name == "larger than the read limit") {
        Write(winIni, "[Other]\r\nKey=1\r\n");
        fs::resize_file(winIni, 16 * 1024 * 1024 + 1);
    } else if (name == "full disk") {
        fs::create_directories(root_ / "D");
        more = {"--drive", "D=" + (root_ / "D").string(), "--windows", "D:\\WINDOWS", "--free",
                "D=0"};
        path = "D:\\WINDOWS\\WIN.INI";
    }
    EXPECT_EQ(RunSmall(more), 1) << Read(root_ / "out.txt");
    if (name == "full disk") {
        // Found only when the run's settings are written, at its end: none of them is, and a
        // line says why.
        EXPECT_NE(Read(root_ / "out.txt")
                      .find(path + ": the run's settings were not written: " + GetParam().reason),
                  std::string::npos)
            << Read(root_ / "out.txt");
        EXPECT_EQ(Read(root_ / "C" / "SMALL" / "FILE.TXT"), "the file");
        EXPECT_FALSE(fs::exists(root_ / "D" / "WINDOWS" / "WIN.INI"));
        return;
    }
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty()) << Read(root_ / "transcript.jsonl");
    const std::string expected = "Could not write the settings to file " + path + ": " +
                                 GetParam().reason + ".   (INFO 216)";
    // Backslashes are escaped in the transcript.
    std::string escaped;
    for (char c : expected) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    EXPECT_EQ(boxes.back(), escaped) << Read(root_ / "transcript.jsonl");
    for (const std::string& box : boxes) {
        EXPECT_EQ(box.find("completed successfully"), std::string::npos) << box;
    }
    EXPECT_EQ(Read(root_ / "C" / "SMALL" / "FILE.TXT"), "the file");
    if (name == "link out of the drive") {
        EXPECT_EQ(Read(root_ / "outside.ini"), "[Other]\r\nKey=1\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingWinIni,
                         ::testing::Values(WinIniCase{"read-only", "Permission denied"},
                                           WinIniCase{"directory", "Is a directory"},
                                           WinIniCase{"link out of the drive",
                                                      "it leads outside drive C:"},
                                           WinIniCase{"larger than the read limit",
                                                      "File too large (more than 16777216 bytes)"},
                                           WinIniCase{"full disk", "No space left on device"}),
                         [](const ::testing::TestParamInfo<WinIniCase>& info) {
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return n;
                         });

// The settings of a run go to WIN.INI together: over a range of free space on its drive, a run
// either writes both of its keys and succeeds, or writes none, says why and fails.
TEST_F(SmallInstall, WinIniGetsAllOfARunsSettingsOrNone) {
    Write(root_ / "A" / "INSTALL.INF",
          "[application]\n(\"Small\", \"Small\", \"Small\", \"Installation\", \"\", \"\", "
          "\"Go.\", \"\", NONE)\n\n"
          "[directory]\n(\"Program\", \"&Program:\", \"Dir\", \"C:\\SMALL\", \"Copying...\", "
          "\"\", 10, 10, 0, 0, OVERWRITE SAVE_STICK)\n"
          "(\"Data\", \"&Data:\", \"Data\", \"C:\\SMALL\\DATA\", \"Copying...\", "
          "\"\", 10, 10, 0, 0, OVERWRITE SAVE_STICK)\n\n"
          "[diskette]\n(\"Disk\")\n\n"
          "[file]\n(0, 0, \"FILE.TXT\", \"FILE.TXT\", NONE)\n");
    const std::string before = "[Other]\r\nKey=1\r\n";
    const std::string after = before + "\r\n[Small]\r\nDir=C:\\SMALL\r\nData=C:\\SMALL\\DATA\r\n";
    const fs::path winIni = root_ / "D" / "WINDOWS" / "WIN.INI";
    int succeeded = 0;
    int failed = 0;
    for (int free = 0; free <= 120; free += 8) {
        SCOPED_TRACE(free);
        Write(winIni, before);
        fs::remove_all(root_ / "C" / "SMALL");
        const int status = RunSmall({"--drive", "D=" + (root_ / "D").string(), "--windows",
                                     "D:\\WINDOWS", "--free", "D=" + std::to_string(free)});
        const std::string text = Read(winIni);
        if (status == 0) {
            ++succeeded;
            EXPECT_EQ(text, after);
        } else {
            ++failed;
            EXPECT_EQ(status, 1);
            EXPECT_EQ(text, before);
            EXPECT_NE(Read(root_ / "out.txt")
                          .find("D:\\WINDOWS\\WIN.INI: the run's settings were not written: No "
                                "space left on device"),
                      std::string::npos)
                << Read(root_ / "out.txt");
        }
        EXPECT_TRUE(TemporaryFiles(root_ / "D").empty());
    }
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}

// The read limit at start gives its message too, instead of a silent skip.
TEST_F(SmallInstall, WinIniLargerThanTheReadLimitIsToldAtStart) {
    const fs::path winIni = root_ / "C" / "WINDOWS" / "WIN.INI";
    Write(winIni, "[Small]\r\nDir=C:\\ELSEWHERE\r\n");
    fs::resize_file(winIni, 16 * 1024 * 1024 + 1);
    EXPECT_EQ(RunSmall(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(
        boxes.front(),
        "Could not read the settings from file C:\\\\WINDOWS\\\\WIN.INI: File too large (more "
        "than 16777216 bytes).   (INFO 217)");
}

// A WIN.INI that is a link to a file inside the drive is written there, and stays a link.
TEST_F(SmallInstall, WinIniLinkedInsideTheDriveIsWrittenThrough) {
    Write(root_ / "C" / "CONFIG" / "SETTINGS.INI", "[Other]\r\nKey=1\r\n");
    ::chmod((root_ / "C" / "CONFIG" / "SETTINGS.INI").c_str(), 0640);
    fs::create_directories(root_ / "C" / "WINDOWS");
    fs::create_symlink("../CONFIG/SETTINGS.INI", root_ / "C" / "WINDOWS" / "WIN.INI");
    EXPECT_EQ(RunSmall(), 0) << Read(root_ / "transcript.jsonl");
    EXPECT_TRUE(fs::is_symlink(root_ / "C" / "WINDOWS" / "WIN.INI"));
    EXPECT_EQ(Read(root_ / "C" / "CONFIG" / "SETTINGS.INI"),
              "[Other]\r\nKey=1\r\n\r\n[Small]\r\nDir=C:\\SMALL\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((root_ / "C" / "CONFIG" / "SETTINGS.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A list-archive member that declares more bytes than the archive holds is a damaged archive.
TEST_F(SmallInstall, ListArchiveMemberCutShortIsADamagedArchive) {
    std::string archive("\x06\x01\x00\x00\x00\x00\x00\x00", 8);
    archive += "GOOD.TXT 2\r\nBIG.TXT 2000000000|ok0123456789";
    Write(root_ / "A" / "DOCS.ARC", archive);
    Write(root_ / "A" / "INSTALL.INF",
          Read(root_ / "A" / "INSTALL.INF") + "(0, 0, \"DOCS.ARC\", \"DOCS.ARC\", SPECIAL)\n");
    EXPECT_EQ(RunSmall(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Improper header format in packed file "), std::string::npos)
        << boxes.back();
    EXPECT_NE(boxes.back().find("(INFO 67)"), std::string::npos) << boxes.back();
    EXPECT_EQ(Read(root_ / "C" / "SMALL" / "GOOD.TXT"), "ok");
    EXPECT_FALSE(fs::exists(root_ / "C" / "SMALL" / "BIG.TXT"));
    EXPECT_TRUE(TemporaryFiles(root_ / "C").empty());
    EXPECT_EQ(Read(root_ / "C" / "WINDOWS" / "WIN.INI").find("[Small]"), std::string::npos);
}

// A transcript that cannot be written: the run does its work, says so on standard error and
// ends with status 1.
TEST_F(SmallInstall, TranscriptThatCannotBeWrittenEndsWithStatus1) {
    std::vector<std::string> args = {INSTALL_BINARY, "--batch",
                                     "--floppy",     "A=" + (root_ / "A").string(),
                                     "--drive",      "C=" + (root_ / "C").string(),
                                     "--answers",    (root_ / "answers.txt").string(),
                                     "--transcript", "/dev/full"};
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(Read(root_ / "out.txt")
                  .find("--transcript /dev/full: cannot be written: No space "
                        "left on device"),
              std::string::npos)
        << Read(root_ / "out.txt");
    EXPECT_EQ(Read(root_ / "C" / "SMALL" / "FILE.TXT"), "the file");
}

}  // namespace
