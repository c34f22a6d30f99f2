// End-to-end runs of the vtlconv1 binary in batch mode on a generated data directory: the
// whole directory byte for byte after one run, after a second run, after a run stopped by a
// failure and run again, and after runs killed at random moments and run again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/machine/test_machine.h"
#include "tests/support/read_only_mount.h"
#include "tests/vtlconv1/sample_directory.h"

// Starts the converter as a separate process on a generated data directory and compares the
// directory afterwards with the bytes that the sample says it should hold. The fixture's root_
// serves as drive C:, with the data in DATA and the transcript and error text beside it. Most
// tests write the sample input, start a run through Start or Run, then check exit status,
// transcript and directory in that order. Others hold locks, start two converters at once, or kill
// runs midway. Status 0 stands for a completed conversion, but 1 does not prove that the directory
// is unchanged.
extern char** environ;

namespace vtlconv1::testing {
namespace {

// Gives each test its own drive C: and the means to start converters on it. Starting and waiting
// are separate steps, so that a test can have several runs alive or kill one before collecting it.
class ConverterRunTest : public ::testing::Test {
  protected:
    // The test name and process id keep tests that run in parallel apart. Anything left under the
    // same name is removed first. DATA is not made here, as each test decides what it holds.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("vtlconv1_run_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "WINDOWS");
        std::filesystem::create_directories(root_ / "TEMP");
    }
    // Uses the overload that reports through an error code, because a failed removal should not
    // throw out of the teardown.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path data() const { return root_ / "DATA"; }
    std::filesystem::path transcript() const { return root_ / "transcript.jsonl"; }
    std::filesystem::path errors() const { return root_ / "errors.txt"; }
    // Each run started through Start truncates this file, so the text belongs to the latest such
    // run.
    std::string Errors() const {
        std::ifstream in(errors());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Starts a run without waiting for it, and the caller must pass the result to Wait. A
    // commandLine of nullopt gives the converter no command line at all, which differs from
    // passing one made of blanks.
    pid_t Start(const std::vector<std::string>& platformOptions = {},
                std::optional<std::string> commandLine = "C:\\DATA") {
        return Spawn(transcript(), platformOptions, commandLine, errors().string(), std::nullopt);
    }
    // Starts run `i` of several at once: its own transcript and runtime directory.
    std::filesystem::path TranscriptOf(int i) const {
        return root_ / ("transcript" + std::to_string(i) + ".jsonl");
    }
    // Error text is discarded here, since runs that overlap would otherwise truncate and write one
    // shared file. What such a run reported is read from its own transcript.
    pid_t StartAs(int i, const std::filesystem::path& runtime,
                  const std::vector<std::string>& platformOptions, const std::string& commandLine) {
        return Spawn(TranscriptOf(i), platformOptions, commandLine, "/dev/null", runtime);
    }
    // Starts the converter on drive C: (the test's directory); runtime: its XDG_RUNTIME_DIR
    // (nullopt: this process's).
    pid_t Spawn(const std::filesystem::path& transcriptPath,
                const std::vector<std::string>& platformOptions,
                const std::optional<std::string>& commandLine, const std::string& err,
                const std::optional<std::filesystem::path>& runtime) {
        // Options before `--` are for the platform, and the single argument after it is the
        // converter's own command line. Without a commandLine the `--` is left out too.
        std::vector<std::string> args = {VTLCONV1_BINARY, "--batch",
                                         "--drive",       "C=" + root_.string(),
                                         "--transcript",  transcriptPath.string()};
        args.insert(args.end(), platformOptions.begin(), platformOptions.end());
        if (commandLine) {
            args.push_back("--");
            args.push_back(*commandLine);
        }
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            // When the caller gives a runtime directory, the inherited entry is dropped first, so
            // that the child sees exactly one XDG_RUNTIME_DIR. The search starts and ends at
            // position 0, which makes it a prefix test.
            if (!runtime || std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) {
                env.emplace_back(*e);
            }
        }
        if (runtime) {
            env.push_back("XDG_RUNTIME_DIR=" + runtime->string());
        }
        std::vector<char*> argv;
        // The pointers refer to the strings in `args` and `env`, so neither vector may change
        // between here and the spawn. Both pointer lists need a closing null.
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        // The child gets no terminal: input comes from /dev/null and standard output is dropped.
        // Only standard error goes to a place that the caller chooses.
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        // posix_spawn takes argv[0] as a path without searching PATH, and returns the error number
        // itself instead of setting errno.
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << VTLCONV1_BINARY;
        // A failed start yields -1, which Wait turns into -1 without calling waitpid.
        return rc == 0 ? pid : -1;
    }
    // A file that cannot be opened reads as empty text. A check that some text is absent would
    // then pass, so pair it with a check that other text is present.
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The exit status, or -1 when the process did not exit normally.
    static int Wait(pid_t pid) {
        // A pid of 0 or below would make waitpid accept other children, so it is rejected first. A
        // process ended by a signal also gives -1, so a crash cannot be mistaken for a refusal
        // with status 1.
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Run() { return Wait(Start()); }
    std::string Transcript() const {
        std::ifstream in(transcript());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Compares the whole directory, so a temporary file left behind fails as surely as a missing
    // one. Both maps are sorted by name, which makes the name lists comparable directly. A
    // mismatch in names ends only this helper, and the calling test goes on.
    void ExpectDirectory(const std::map<std::string, ByteVector>& expected) {
        std::map<std::string, ByteVector> actual = ReadDirectory(data());
        std::vector<std::string> actualNames, expectedNames;
        for (const auto& [name, bytes] : actual) {
            actualNames.push_back(name);
        }
        for (const auto& [name, bytes] : expected) {
            expectedNames.push_back(name);
        }
        ASSERT_EQ(actualNames, expectedNames);
        for (const auto& [name, bytes] : expected) {
            EXPECT_EQ(FirstDifference(actual[name], bytes), "") << name;
        }
    }

    std::filesystem::path root_;
};

TEST_F(ConverterRunTest, ConvertsEveryFileOfTheDirectory) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    EXPECT_EQ(Run(), 0);
    ExpectDirectory(sample.expected);
    std::string transcript = Transcript();
    EXPECT_NE(transcript.find("Before running Convert, make sure that you have a backup of your "
                              "data.  Press OK"),
              std::string::npos)
        << transcript;
    // The status in the transcript must agree with the exit status that Run returned.
    EXPECT_NE(transcript.find("{\"event\":\"end\",\"status\":0}"), std::string::npos) << transcript;

    // A second run finds the directory converted and changes nothing.
    EXPECT_EQ(Run(), 1);
    ExpectDirectory(sample.expected);
    EXPECT_NE(Transcript().find("Please enter the name of a directory to convert."),
              std::string::npos);
}

// A directory the converter refuses: each box on a line of standard error, and a last line
// naming the message that ended the run.
TEST_F(ConverterRunTest, ARefusedDirectorySaysWhy) {
    // An empty directory exists but holds no data files, so the refusal is about its contents and
    // not about a missing path.
    std::filesystem::create_directories(data());
    EXPECT_EQ(Run(), 1);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("vtlconv1: INFO 18: The directory specified is not a valid data "
                          "directory. -> OK\n"),
              std::string::npos)
        << errors;
    // The leading newline requires the summary to be a line of its own after the box's line,
    // whereas the search above may match at the very start.
    EXPECT_NE(errors.find("\nvtlconv1: failed after INFO 18: The directory specified is not a "
                          "valid data directory. -> OK\n"),
              std::string::npos)
        << errors;
    // Calling back() on an empty string is undefined, so this has to stop the test.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), '\n');
    // Both searches run from the end. Equal positions mean that no line with the program's prefix
    // follows the summary.
    EXPECT_EQ(errors.rfind("\nvtlconv1: failed after INFO 18"), errors.rfind("\nvtlconv1: "));
}

TEST_F(ConverterRunTest, FilesWhoseLengthFitsBothLayoutsAreConverted) {
    // 105 reports and 23 transfers of the 1.0 layout fill whole 1.1 records too.
    SampleDirectory sample = MakeSampleDirectory({.reports = 105, .transfers = 23});
    WriteSampleInput(sample, data());
    EXPECT_EQ(Run(), 0);
    ExpectDirectory(sample.expected);
    // A file length that suits both layouts must not be taken as a sign that the file is
    // converted.
    EXPECT_EQ(Transcript().find("already converted"), std::string::npos) << Transcript();
}

TEST_F(ConverterRunTest, StartUpFindsTestsAndRefusesDirectories) {
    // One start-up situation and its outcome. `status` also decides the final directory check: 0
    // expects the converted sample, anything else the input as it was written.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::optional<std::string> commandLine;
        const char* winIni;       // nullptr: no WIN.INI
        const char* objectsHead;  // replaces the first 6 bytes of objects.pim; nullptr: keep
        bool readOnlyObjects;
        int status;
        std::vector<std::string> shown;     // texts the transcript must hold
        std::vector<std::string> notShown;  // texts it must not hold
    };
    // The setting ends in a backslash, so these cases also cover a directory name in that form
    // coming from WIN.INI.
    const char* setting = "[Vantrel]\r\nData=C:\\DATA\\\r\n";
    const std::string completed = "Conversion completed successfully.  You may enter";
    // The VANTREL cases belong together. The loaded module stops the run when the directory comes
    // from WIN.INI with no command line, but not under --runtime or with a command line. Even
    // three blanks count as a command line there, although the directory is then taken from
    // WIN.INI. The overlong name is 133 characters and is refused even though WIN.INI holds a
    // usable setting.
    const std::vector<Case> cases = {
        {"the setting of WIN.INI",
         {},
         std::nullopt,
         setting,
         nullptr,
         false,
         0,
         {"Press 'Convert' to update the Data directory.", completed},
         {}},
        {"a command line of blanks takes WIN.INI's setting",
         {"--module", "VANTREL"},
         "   ",
         setting,
         nullptr,
         false,
         0,
         {completed},
         {}},
        {"no setting and no command line",
         {},
         std::nullopt,
         nullptr,
         nullptr,
         false,
         1,
         {"The directory specified cannot be found, please enter a valid directory. (INFO 14)",
          "Please enter the name of a directory to convert."},
         {completed}},
        {"the PIM runs",
         {"--module", "VANTREL"},
         std::nullopt,
         setting,
         nullptr,
         false,
         1,
         {"Please close Vantrel before running Convert."},
         {"\"event\":\"wait\""}},
        {"the PIM runs but the directory came on the command line",
         {"--module", "VANTREL"},
         "C:\\DATA",
         nullptr,
         nullptr,
         false,
         0,
         {completed},
         {"Please close Vantrel"}},
        {"the PIM runs under run-time Windows",
         {"--runtime", "--module", "VANTREL"},
         std::nullopt,
         setting,
         nullptr,
         false,
         0,
         {completed},
         {"Please close Vantrel"}},
        {"a trailing backslash",
         {},
         "C:\\DATA\\",
         nullptr,
         nullptr,
         false,
         0,
         {"\"2001\":\"C:\\\\DATA\\\\\"", completed},
         {}},
        {"a command line too long",
         {},
         "C:\\" + std::string(130, 'D'),
         setting,
         nullptr,
         false,
         1,
         {"The directory name is too long"},
         {completed}},
        {"objects.pim signed 1.1",
         {},
         "C:\\DATA",
         nullptr,
         "QX011",
         false,
         1,
         {"The Main Data directory has already been converted.  If you have another directory "
          "(Data, Tutorial, transfer) to convert, please enter it above. (INFO 16)"},
         {completed}},
        {"objects.pim read-only",
         {},
         "C:\\DATA",
         nullptr,
         nullptr,
         true,
         1,
         {"The directory specified is not a valid data directory. (INFO 18)"},
         {completed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleDirectory sample = MakeSampleDirectory({});
        if (c.objectsHead != nullptr) {
            for (std::size_t i = 0; i < 5; ++i) {
                // The change is made in sample.input itself, so the comparison at the end of the
                // case expects the altered signature to be still there. Five characters are
                // written and the byte after them stays.
                sample.input["objects.pim"][i] = static_cast<std::byte>(c.objectsHead[i]);
            }
        }
        WriteSampleInput(sample, data());
        // The cases share one root_, so a WIN.INI from the case before must go, or a case without
        // one would find that setting.
        std::filesystem::remove(root_ / "WINDOWS" / "WIN.INI");
        if (c.winIni != nullptr) {
            std::ofstream(root_ / "WINDOWS" / "WIN.INI") << c.winIni;
        }
        if (c.readOnlyObjects) {
            std::filesystem::permissions(data() / "objects.pim", std::filesystem::perms::owner_read,
                                         std::filesystem::perm_options::replace);
        }
        EXPECT_EQ(Wait(Start(c.options, c.commandLine)), c.status);
        std::string transcript = Transcript();
        for (const std::string& text : c.shown) {
            EXPECT_NE(transcript.find(text), std::string::npos) << text << "\n" << transcript;
        }
        for (const std::string& text : c.notShown) {
            EXPECT_EQ(transcript.find(text), std::string::npos) << text << "\n" << transcript;
        }
        // Gives the owner full rights again before the file is compared and the directory is used
        // by the next case.
        if (c.readOnlyObjects) {
            std::filesystem::permissions(data() / "objects.pim", std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        }
        ExpectDirectory(c.status == 0 ? sample.expected : sample.input);
    }
}

// The first instance lives in the test process itself. `machine` must stay in scope until Run has
// returned, and its drive C: must be the same root_ that the converter gets.
TEST_F(ConverterRunTest, ASecondInstanceIsRefused) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // This process stands for a first instance running on the same machine.
    vt::testing::MachineSetup setup;
    setup.drives.drives['C'] = root_;
    setup.kernel.programName = "vtlconv1";
    vt::testing::TestMachine machine(std::move(setup));
    ASSERT_TRUE(machine.kernel().StartInstance());
    win::PublishInstanceData("mainWindow", 77);

    EXPECT_EQ(Run(), 1);
    std::string transcript = Transcript();
    EXPECT_NE(transcript.find("\"text\":\"Convert is already running. (INFO 17)\""),
              std::string::npos)
        << transcript;
    // No wait event means that the second instance ended without ever waiting for input at its
    // window.
    EXPECT_EQ(transcript.find("\"event\":\"wait\""), std::string::npos) << transcript;
    ExpectDirectory(sample.input);
}

// A data directory that another converter holds (its own lock, on the host directory) is
// refused, through whichever drive it is named, and left as it was.
TEST_F(ConverterRunTest, ADirectoryAnotherConverterHoldsIsRefused) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // An flock lock belongs to the open directory, so it lasts until `held` is closed after the
    // loop. The converter has to meet it in both rounds.
    const int held = ::open(data().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const auto& [drive, path] : {std::pair<std::string, std::string>{"C", "C:\\DATA"},
                                      std::pair<std::string, std::string>{"E", "E:\\"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Wait(Start({"--drive", "E=" + data().string()}, path)), 1);
        const std::string transcript = Transcript();
        EXPECT_NE(transcript.find("\"text\":\"Convert is already running. (INFO 17)\""),
                  std::string::npos)
            << transcript;
        ExpectDirectory(sample.input);
    }
    ::close(held);
}

// Two converters started together on one directory, each with a runtime directory of its own
// and through a drive of its own: one converts, the other is told, and the directory is
// converted exactly once.
TEST_F(ConverterRunTest, TwoConvertersOnOneDirectoryConvertItOnce) {
    SampleDirectory sample = MakeSampleDirectory({});
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The round before left a converted directory, which both converters would refuse.
        std::filesystem::remove_all(data());
        WriteSampleInput(sample, data());
        std::array<pid_t, 2> runs{};
        for (int i = 0; i < 2; ++i) {
            // With separate runtime directories the two processes cannot find each other there.
            const std::filesystem::path runtime = root_ / ("runtime" + std::to_string(i));
            std::filesystem::create_directories(runtime);
            // Both processes are started before either is waited for, so that their runs can
            // overlap. Both get drive E:, but only the second names the directory through it.
            runs[static_cast<std::size_t>(i)] = StartAs(
                i, runtime, {"--drive", "E=" + data().string()}, i == 0 ? "C:\\DATA" : "E:\\");
        }
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            const int status = Wait(runs[static_cast<std::size_t>(i)]);
            const std::string transcript = ReadText(TranscriptOf(i));
            if (status == 0) {
                ++succeeded;
                continue;
            }
            EXPECT_EQ(status, 1) << transcript;
            // Which message the loser shows depends on timing: the first if the runs overlap, the
            // second if the winner had already finished. Either is correct, so the test must
            // accept both.
            const bool told =
                transcript.find("Convert is already running. (INFO 17)") != std::string::npos ||
                transcript.find("has already been converted") != std::string::npos;
            EXPECT_TRUE(told) << transcript;
        }
        // Two successes would mean a double conversion, and none would mean that the converters
        // blocked each other.
        EXPECT_EQ(succeeded, 1);
        ExpectDirectory(sample.expected);
    }
}

TEST_F(ConverterRunTest, ASecondConvertOnTheSameDirectoryFindsItConverted) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // Two identical lines give two clicks on the same button within one run. The first converts
    // the directory, and the second meets the result.
    std::ofstream(root_ / "answers.txt") << "once dialog CONVERT click 2003\n"
                                         << "once dialog CONVERT click 2003\n";
    EXPECT_EQ(Wait(Start({"--answers", (root_ / "answers.txt").string()})), 0);
    std::string transcript = Transcript();
    std::size_t completed = transcript.find("Conversion completed successfully.  You may");
    ASSERT_NE(completed, std::string::npos) << transcript;
    // The search begins at the completion message, so the refusal counts only if it comes after
    // it. The run still exits with 0 because a conversion was completed.
    EXPECT_NE(
        transcript.find("The directory specified has already been converted. (INFO 15)", completed),
        std::string::npos)
        << transcript;
    ExpectDirectory(sample.expected);
}

TEST_F(ConverterRunTest, WithoutMemoryForTheTextCheckTheConversionStillCompletes) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // Status 1 comes here with a fully converted directory: only the check after the conversion
    // was left out. Do not read 1 as "nothing was changed".
    EXPECT_EQ(Wait(Start({"--memory", "3000"})), 1);
    EXPECT_NE(Transcript().find("Conversion completed successfully. Integrity checking not run. "
                                "Please contact Technical Support. (INFO 12)"),
              std::string::npos)
        << Transcript();
    ExpectDirectory(sample.expected);
}

TEST_F(ConverterRunTest, DecliningTheBackupQuestionChangesNothing) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // The rule picks the box by the word backup in its text and answers Cancel, which has to end
    // the run before any file is touched.
    std::ofstream(root_ / "answers.txt") << "box \"backup\" Cancel\n";
    EXPECT_EQ(Wait(Start({"--answers", (root_ / "answers.txt").string()})), 1);
    EXPECT_NE(Transcript().find("\"answer\":\"Cancel\""), std::string::npos) << Transcript();
    ExpectDirectory(sample.input);
}

TEST_F(ConverterRunTest, ARunStoppedByAFailureThenRunAgainGivesTheSameDirectory) {
    SampleDirectory sample = MakeSampleDirectory({});
    // A read-only file of the user's stops stamping (it cannot be opened for writing).
    ByteVector readme(12, std::byte{'r'});
    // The extra file goes into both maps because ExpectDirectory compares the complete list of
    // names. Its twelve bytes carry no signature, so the conversion must leave them alone.
    sample.input["README.TXT"] = readme;
    sample.expected["README.TXT"] = readme;
    WriteSampleInput(sample, data());
    std::filesystem::permissions(data() / "README.TXT", std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Transcript().find("Could not open file 'README.TXT'. Cannot continue conversion. "
                                "(INFO 13)"),
              std::string::npos)
        << Transcript();
    std::filesystem::permissions(data() / "README.TXT", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // The stopped run has already changed files, yet this one must accept the directory and return
    // 0. Treating a half-converted directory as converted would give 1 and leave it unfinished.
    EXPECT_EQ(Run(), 0) << Transcript();
    ExpectDirectory(sample.expected);
}

TEST_F(ConverterRunTest, ADataFileThatLinksOutOfTheDriveStopsTheConversionByName) {
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // The link's target lies outside drive C:; its 1.0 signature would be stamped if it were
    // opened.
    const std::filesystem::path outside = root_.string() + "_outside";
    std::filesystem::create_directories(outside);
    // Borrowing the bytes of a real input file makes the target look like data that the converter
    // would want to change.
    const ByteVector foreign = sample.input.begin()->second;
    {
        std::ofstream out(outside / "FOREIGN.DAT", std::ios::binary);
        out.write(reinterpret_cast<const char*>(foreign.data()),
                  static_cast<std::streamsize>(foreign.size()));
    }
    std::filesystem::create_symlink(outside / "FOREIGN.DAT", data() / "LINKED.DAT");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Transcript().find("Could not open file 'LINKED.DAT'. Cannot continue conversion. "
                                "(INFO 13)"),
              std::string::npos)
        << Transcript();
    // The outside directory is read into memory and removed before the checks, because it lies
    // beside root_ and TearDown does not reach it.
    std::map<std::string, ByteVector> after = ReadDirectory(outside);
    std::filesystem::remove_all(outside);
    // Exactly one file with its old bytes shows that nothing was written through the link and
    // nothing was created next to its target.
    EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(after["FOREIGN.DAT"], foreign);
    // Without the link, a second run finishes the conversion.
    std::filesystem::remove(data() / "LINKED.DAT");
    EXPECT_EQ(Run(), 0) << Transcript();
    ExpectDirectory(sample.expected);
}

TEST_F(ConverterRunTest, ConvertsOnAnotherDriveWhileDriveCIsReadOnly) {
    // Drive C: is read-only and has neither a Windows nor a temporary directory (only its
    // instance registry is kept writable); the data directory is on drive D:.
    const std::filesystem::path c = root_ / "READONLY";
    // The mount point has to exist before the directory above it becomes read-only. Writes to it
    // land in root_/instances, which lies outside the read-only tree.
    std::filesystem::create_directories(c / ".instances");
    std::filesystem::create_directories(root_ / "instances");
    SampleDirectory sample = MakeSampleDirectory({});
    WriteSampleInput(sample, data());
    // Spawn is of no use here, as it always puts drive C: on root_ and starts the converter
    // directly. Drive D: is root_, so D:\DATA is data(), and the transcript is written outside the
    // read-only directory too.
    std::optional<std::vector<std::string>> line = vt::testing::UnderReadOnlyMount(
        {c, c / ".instances", root_ / "instances"},
        {VTLCONV1_BINARY, "--batch", "--drive", "C=" + c.string(), "--drive", "D=" + root_.string(),
         "--transcript", transcript().string(), "--", "D:\\DATA"});
    if (!line) {
        GTEST_SKIP() << "this host cannot mount a directory read-only for a test";
    }
    EXPECT_EQ(vt::testing::RunCommand(*line, root_ / "out.txt", root_ / "err.txt"), 0)
        << Transcript();
    ExpectDirectory(sample.expected);
    // The run must not have made a Windows directory on drive C: to work with.
    EXPECT_FALSE(std::filesystem::exists(c / "WINDOWS"));
}

TEST_F(ConverterRunTest, RunsKilledAtRandomMomentsLoseNothingAndARerunFinishesExactly) {
    // The sample is made large so that a run lasts long enough for kills to land in the middle of
    // its work.
    SampleDirectory sample = MakeSampleDirectory(
        {.reports = 1500, .imports = 400, .transfers = 20000, .extraEntryFiles = 600});
    // How long one whole run takes here.
    WriteSampleInput(sample, data());
    // The measured time sets the range of the kill delays below, which lets the test adapt to slow
    // and fast hosts.
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    ExpectDirectory(sample.expected);

    // The seed is fixed, but the ranges follow the measured time, so the actual moments still
    // differ from run to run.
    std::mt19937 random(20261222);
    // Half the kills fall anywhere in a run, half in its last third (stamping, link repair and
    // the text check are short).
    std::uniform_int_distribution<int64_t> anywhere(0, whole.count());
    // For a run of 900 ms this draws delays from 600 to 900 ms.
    std::uniform_int_distribution<int64_t> late(whole.count() * 2 / 3, whole.count());
    // Trials go round the four ways of killing (one or two kills, anywhere or late); the
    // sanitizer build takes each way once.
#ifdef VTLCONV1_SANITIZED_BUILD
    constexpr int kTrials = 4;
#else
    // Twelve trials go through the four ways three times. Use a multiple of four to keep them
    // evenly covered.
    constexpr int kTrials = 12;
#endif
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        WriteSampleInput(sample, data());
        // One or two kills before the run that may finish.
        for (int kill = 0; kill <= trial % 2; ++kill) {
            pid_t pid = Start();
            ASSERT_GT(pid, 0);  // never signal a process group or every process
            // trial % 2 sets the number of kills and trial % 4 the range: trial 0 has one kill
            // anywhere, 1 two anywhere, 2 one late, and 3 two late. A second kill hits a run that
            // is itself resuming after the first.
            std::this_thread::sleep_for(
                std::chrono::microseconds(trial % 4 < 2 ? anywhere(random) : late(random)));
            ::kill(pid, SIGKILL);
            // Reaping the process ensures that it is gone before the directory is read. Until then
            // its pid cannot be reused, so the signal above cannot reach a stranger even when the
            // run had already ended.
            Wait(pid);
            // Nothing is lost: every file is there whole, in its old, converted or final form.
            std::map<std::string, ByteVector> now = ReadDirectory(data());
            // Only the input files are looked at, so temporary files from the killed run are
            // allowed at this point. The check after the rerun requires them to be gone.
            for (const auto& [name, input] : sample.input) {
                // Must come before now[name], which would otherwise insert an empty entry for a
                // missing file.
                ASSERT_TRUE(now.count(name)) << name << " is missing";
                const ByteVector& bytes = now[name];
                // A file may be found before conversion, finished, or converted but not yet
                // signed. For names starting with LNK only the length is checked here, and their
                // bytes are compared after the rerun.
                bool known = bytes == input || bytes == sample.expected.at(name) ||
                             (sample.convertedUnsigned.count(name) &&
                              bytes == sample.convertedUnsigned.at(name)) ||
                             (bytes.size() == input.size() && name.rfind("LNK", 0) == 0);
                if (!known && bytes.size() == input.size() && bytes.size() >= 6) {
                    // A file stamped but otherwise unchanged.
                    ByteVector stamped = input;
                    // Stamping is modelled as a change of the fifth byte alone, so a head that
                    // begins with QX01 becomes QX011.
                    stamped[4] = std::byte{'1'};
                    known = bytes == stamped;
                }
                EXPECT_TRUE(known) << name << " holds neither its old nor its new form";
            }
        }
        int status = Run();
        // Status 1 is allowed because a late kill can miss a run that has already finished, and
        // the rerun then refuses a converted directory. The exact comparison that follows is what
        // decides the trial.
        EXPECT_TRUE(status == 0 || status == 1);
        ExpectDirectory(sample.expected);
    }
}

}  // namespace
}  // namespace vtlconv1::testing
