// Runs the probe program as a real process under every platform option and checks what it
// saw, its exit status, its messages and its transcript.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform_launch/json_check.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// What one run of the probe left behind. The status stays -1 until a run fills it in, so a Result
// without a run behind it matches neither a success nor one of the expected error statuses.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
    // The "key=value" lines of the output (the last of each key).
    std::string Get(const std::string& key) const {
        // Returned when no line has the key, so that a key never printed can be told from one
        // printed with an empty value, which gives "".
        std::string found = "<none>";
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            // Searching backwards from position 0 can match at the start of the line only, so this
            // is a prefix test. The "=" belongs to the prefix: Get("box") passes over "boxes=4",
            // and Get("label") passes over "disk=1 label=DISK2".
            if (line.rfind(key + "=", 0) == 0) {
                found = line.substr(key.size() + 1);
            }
        }
        return found;
    }
    // Matches a whole line, not a part of one. The line end put before the output lets its first
    // line match too; a last line without a line end does not match. Use this instead of Get when
    // a key is printed more than once, as with "alloc=ok" followed by "alloc=fail", where Get
    // would give only "fail".
    bool Has(const std::string& line) const {
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }
};

// Gives the bytes unchanged, line ends included, which the comparisons with "\r\n" texts need. A
// file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Upper(std::string s) {
    for (char& ch : s) {
        // std::toupper is undefined for negative values other than EOF, which a plain char above
        // 0x7F can be, hence the step through unsigned char.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

// Makes the missing directories above the file and replaces what the file held. The stream is a
// temporary, so it is flushed and closed at the end of the statement, before a probe run could
// read the file.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class LaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time in different
        // processes out of each other's files. Process ids are used again in time, so whatever an
        // earlier run left under the same name is removed first.
        root_ = fs::path(testing::TempDir()) /
                (std::string("launch_") +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(C());
        fs::create_directories(D());
        fs::create_directories(Home());
        // The default working directory lies above c and d, so it is on neither of the two drives
        // that RunWith gives.
        cwd_ = root_;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path C() const { return root_ / "c"; }
    fs::path D() const { return root_ / "d"; }
    fs::path Home() const { return root_ / "home"; }
    std::string Transcript() const { return (root_ / "t.jsonl").string(); }

    // Runs the probe with no terminal: standard input from /dev/null, output to files, HOME
    // and XDG_DATA_HOME inside the test's directory.
    Result Run(const std::vector<std::string>& args) {
        // An empty xdg_ is handed over as nullopt, meaning that the variable is not set for the
        // probe, rather than set to an empty value.
        std::optional<std::string> xdg;
        if (!xdg_.empty()) {
            xdg = xdg_;
        }
        vt::testing::ProgramResult run = vt::testing::RunProgram(
            PROBE_PATH, args, cwd_, root_, {{"HOME", Home().string()}, {"XDG_DATA_HOME", xdg}});
        Result r;
        r.status = run.status;
        r.out = std::move(run.out);
        r.err = std::move(run.err);
        return r;
    }

    // Runs with drive C: and D: given, a transcript and, if any, a response file.
    Result RunWith(const std::string& answers, const std::vector<std::string>& commands,
                   std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--batch",   "--drive",           "C=" + C().string(),
                                         "--drive",   "D=" + D().string(), "--transcript",
                                         Transcript()};
        // With empty answers the --answers option is left out altogether, and the run uses its
        // default answers. The file has the same name in each run of a test, so a later run
        // replaces the rules of an earlier one.
        if (!answers.empty()) {
            WriteFile(root_ / "answers.txt", answers);
            args.insert(args.end(), {"--answers", (root_ / "answers.txt").string()});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("--");
        args.insert(args.end(), commands.begin(), commands.end());
        return Run(args);
    }

    // Every line of the transcript, parsed; fails the test on a line that is not JSON.
    std::vector<jsoncheck::Value> Events() {
        std::vector<jsoncheck::Value> events;
        std::istringstream lines(ReadFile(Transcript()));
        std::string line;
        while (std::getline(lines, line)) {
            std::string error;
            std::optional<jsoncheck::Value> v = jsoncheck::Parse(line, error);
            // A line that does not parse is reported with the reader's reason and left out, and
            // reading goes on. Events after it move up by one place, so failures of later index
            // checks may only follow from this one.
            EXPECT_TRUE(v) << error << " in: " << line;
            if (v) {
                // A value that is valid JSON but no object fails the test, yet stays in the list,
                // so the count still matches the lines of the file.
                EXPECT_EQ(v->kind, jsoncheck::Value::Kind::Object) << line;
                events.push_back(std::move(*v));
            }
        }
        return events;
    }

    // Gives "<missing>" both for an absent key and for a value that is not a string, so callers
    // can compare directly without a null check.
    static std::string Str(const jsoncheck::Value& event, const char* key) {
        const jsoncheck::Value* v = event.Get(key);
        return v && v->kind == jsoncheck::Value::Kind::String ? v->string : "<missing>";
    }
    // The texts of the event's actions in the order recorded. An event without an "actions" member
    // gives an empty list, which differs from each list the tests expect.
    static std::vector<std::string> Actions(const jsoncheck::Value& event) {
        std::vector<std::string> out;
        if (const jsoncheck::Value* v = event.Get("actions")) {
            for (const auto& a : v->array) {
                out.push_back(a.string);
            }
        }
        return out;
    }
    // The exit status as the transcript tells it, to be held against the one the process returned.
    // It is -1 when there are no events or the last one is not "end", so a transcript that breaks
    // off early cannot pass for a finished run.
    static int EndStatus(const std::vector<jsoncheck::Value>& events) {
        if (events.empty() || Str(events.back(), "event") != "end") {
            return -1;
        }
        return static_cast<int>(events.back().Get("status")->number);
    }

    // The test's own directory: both drives, HOME, the transcript and the response files lie below
    // it, and TearDown removes it whole.
    fs::path root_;
    // Where the probe is started. Tests change it between runs to see how a host directory is
    // turned into a DOS one.
    fs::path cwd_;
    // XDG_DATA_HOME for the next Run; empty leaves it unset.
    std::string xdg_;
};

TEST_F(LaunchTest, HelpListsTheOptionsAndRunsNothing) {
    Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--drive X=DIR", "--floppy", "--cd", "--windows", "--path", "--temp", "--runtime",
          "--module", "--free", "--memory", "--batch", "--answers", "--transcript", "--help"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    // The probe prints "cmdline=" as its first line once the program proper runs, so its absence
    // shows that the program was not started. Other tests use the same sign.
    EXPECT_EQ(r.out.find("cmdline="), std::string::npos);
}

TEST_F(LaunchTest, BadOptionsGiveOneLineAndStatus2) {
    // The faulty rule stands on the third line, after a valid rule and a remark, so the expected
    // ":3:" shows that lines of both sorts are counted.
    WriteFile(root_ / "bad.txt", "box \"a\" OK\n# two\ndialog PROBE frob 1\n");
    WriteFile(root_ / "insert.txt", "dialog PROBE insert A 1\n");
    // Asks for the third diskette, while the case that uses this file gives drive A: the single
    // directory a1. The number is therefore out of range, although A: is a diskette drive here,
    // unlike in the case for insert.txt.
    WriteFile(root_ / "insert2.txt", "dialog PROBE insert A 3\n");
    fs::create_directories(root_ / "a1");
    const std::string c = "C=" + C().string();
    const std::string bad = (root_ / "bad.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the whole line after "probe: ", or its beginning
    };
    // Each case has one fault among otherwise valid options. A message that ends in ": " leaves
    // the reason after it open, since only the beginning of the line is compared.
    const std::vector<Case> cases = {
        {{"--bogus", "facts"}, "--bogus: unknown option (see --help)"},
        {{"--drive", c, "--drive", "D=" + (root_ / "missing").string(), "facts"},
         "--drive D=" + (root_ / "missing").string() + ": "},
        {{"--drive", c, "--cd", "C:\\NOWHERE", "facts"}, "--cd C:\\NOWHERE: no such directory"},
        {{"--drive", c, "--cd", "Q:\\", "facts"}, "--cd Q:\\: no such directory"},
        {{"--drive", c, "--windows", "Q:\\WIN", "facts"}, "--windows Q:\\WIN: "},
        {{"--drive", c, "--temp", "TEMP", "facts"}, "--temp TEMP: "},
        {{"--drive", c, "--free", "Q=10", "facts"}, "--free Q=10: drive Q: is not given"},
        {{"--drive", c, "--memory", "lots", "facts"}, "--memory lots: "},
        {{"--drive", c, "--answers", bad, "facts"},
         bad + ":3: unknown action \"frob\" (expected set, check, uncheck, click, close or "
               "insert)"},
        {{"--drive", c, "--answers", (root_ / "none.txt").string(), "facts"},
         (root_ / "none.txt").string() + ": cannot be read"},
        {{"--drive", c, "--answers", (root_ / "insert.txt").string(), "facts"},
         (root_ / "insert.txt").string() + ":1: drive A: is not a diskette drive"},
        {{"--drive", c, "--floppy", "A=" + (root_ / "a1").string(), "--answers",
          (root_ / "insert2.txt").string(), "facts"},
         (root_ / "insert2.txt").string() + ":1: drive A: has 1 diskette(s), not 3"},
        {{"--drive", c, "--transcript", (root_ / "no" / "dir" / "t.jsonl").string(), "facts"},
         "--transcript " + (root_ / "no" / "dir" / "t.jsonl").string() + ": cannot be written"},
    };
    for (const Case& k : cases) {
        Result r = Run(k.args);
        EXPECT_EQ(r.status, 2) << k.message;
        EXPECT_EQ(r.out.find("cmdline="), std::string::npos) << "ran despite " << k.message;
        // This has to come before the line count below: for an empty text, find gives npos and
        // size() - 1 wraps around to the same value, so the check for exactly one line would pass.
        ASSERT_FALSE(r.err.empty()) << k.message;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
        EXPECT_EQ(r.err.rfind("probe: " + k.message, 0), 0u) << r.err;
    }
}

TEST_F(LaunchTest, BadOptionWithTranscriptRecordsStatus2) {
    WriteFile(root_ / "bad.txt", "box OK\n");
    Result r = Run({"--drive", "C=" + C().string(), "--transcript", Transcript(), "--answers",
                    (root_ / "bad.txt").string(), "facts"});
    EXPECT_EQ(r.status, 2);
    std::vector<jsoncheck::Value> events = Events();
    // The program never started, so the end event is the only one, but the transcript still
    // records the status with which the options were refused.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(EndStatus(events), 2);
}

TEST_F(LaunchTest, DefaultMachine) {
    // No --drive at all: C: is the per-user directory, Z: the host root.
    xdg_ = (root_ / "xdg").string();
    // Called through Run because RunWith would give drives C: and D:, and then the default drives
    // would not be seen.
    Result r = Run({"--", "facts", "ini", "succeed"});
    EXPECT_EQ(r.status, 0) << r.err;
    fs::path c = root_ / "xdg" / "vantrel-tools" / "C";
    EXPECT_TRUE(fs::is_directory(c / "WINDOWS"));
    EXPECT_TRUE(fs::is_directory(c / "TEMP"));
    EXPECT_EQ(r.Get("drives"), "CZ");
    EXPECT_EQ(r.Get("windows"), "C:\\WINDOWS");
    EXPECT_EQ(r.Get("tempdir"), "C:\\TEMP");
    // The probe prints the number in decimal, so 0x0A03 is expected as "2563".
    EXPECT_EQ(r.Get("version"), std::to_string(0x0A03));
    EXPECT_EQ(r.Get("msdos"), "1");
    EXPECT_EQ(r.Get("vantrel"), "0");
    EXPECT_EQ(r.Get("ini"), "1");
    EXPECT_NE(ReadFile(c / "WINDOWS" / "WIN.INI").find("Ran=yes"), std::string::npos);

    // Without XDG_DATA_HOME the directory is under HOME.
    xdg_.clear();
    r = Run({"--", "facts"});
    EXPECT_TRUE(fs::is_directory(Home() / ".local" / "share" / "vantrel-tools" / "C" / "TEMP"));
}

// A run's WIN.INI settings reach the file together, and only when its job was done: a run that
// fails, or whose settings cannot be written, leaves the file as it was, and the latter says so.
TEST_F(LaunchTest, OnlyARunThatSucceedsWritesItsSettings) {
    const std::string before = "[Old]\r\nKey=1\r\n";
    fs::create_directories(C() / "WINDOWS");
    WriteFile(C() / "WINDOWS" / "WIN.INI", before);
    Result r = RunWith("", {"ini", "fail"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.Get("ini"), "1");  // the write itself was taken
    EXPECT_EQ(ReadFile(C() / "WINDOWS" / "WIN.INI"), before);

    // With no free space on C: the settings cannot be stored. The probe's own work succeeds all
    // the same, so the status of 1 comes from the failed write alone, and the old file must
    // survive it.
    r = RunWith("", {"ini", "succeed"}, {"--free", "C=0"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("C:\\WINDOWS\\WIN.INI: the run's settings were not written: No space "
                         "left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(C() / "WINDOWS" / "WIN.INI"), before);

    r = RunWith("", {"ini", "succeed"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The old text stays byte for byte; the new section is added after an empty line, with "\r\n"
    // line ends.
    EXPECT_EQ(ReadFile(C() / "WINDOWS" / "WIN.INI"), before + "\r\n[Probe]\r\nRan=yes\r\n");
}

// Without XDG_RUNTIME_DIR, the user's place in the temporary directory that another user took
// first is refused with its reason, and the run goes on in a private directory of its own,
// which goes with it.
TEST_F(LaunchTest, ARuntimeDirectoryPlantedByAnotherUserIsRefusedAndAPrivateOneServes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser gives a directory to another user";
    }
    const fs::path temp = root_ / "tmp";
    const fs::path planted = temp / ("vantrel-tools-" + std::to_string(::geteuid()));
    fs::create_directories(planted);
    // The permissions are those of a private directory, so that the foreign owner is the one thing
    // left to object to.
    fs::permissions(planted, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(planted.c_str(), 54321, 54321), 0);
    fs::create_directories(C());
    fs::create_directories(D());
    // Calls RunProgram directly, since Run sets neither XDG_RUNTIME_DIR nor TMPDIR. TMPDIR points
    // into the test's directory, so the planted name is found there and not in the host's shared
    // temporary directory.
    vt::testing::ProgramResult run = vt::testing::RunProgram(
        PROBE_PATH, {"--batch", "--drive", "C=" + C().string(), "--", "ini", "succeed"}, cwd_,
        root_,
        {{"HOME", Home().string()}, {"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", temp.string()}});
    EXPECT_EQ(run.status, 0) << run.err;
    // The private directory's name is the refused one followed by "." and an ending that this
    // check leaves open. For user 0 it begins with "vantrel-tools-0.".
    EXPECT_NE(run.err.find("runtime directory refused: " + planted.string() +
                           ": it is owned by user 54321, not by this user; using " +
                           planted.string() + "."),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(planted));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(temp)) {
        left.push_back(e.path().filename().string());
    }
    // Only the planted directory may remain, which shows that the private one was removed when the
    // run ended.
    EXPECT_EQ(left, (std::vector<std::string>{planted.filename().string()}));
}

TEST_F(LaunchTest, WorkingDirectory) {
    fs::create_directories(D() / "sub" / "data");
    fs::create_directories(root_ / "a1");
    WriteFile(root_ / "a1" / "LABEL.TXT", "DISK1\n");
    // Default: the host's current directory through the drive map.
    cwd_ = D() / "sub";
    Result r = RunWith("", {"facts"});
    // Upper makes the comparison independent of case, because the host directory is named "sub" in
    // lower case.
    EXPECT_EQ(Upper(r.Get("cwd")), "D:\\SUB");
    // A host directory no given drive holds is found through Z:.
    cwd_ = root_ / "a1";
    r = RunWith("", {"facts"});
    EXPECT_EQ(r.Get("cwd").rfind("Z:\\", 0), 0u) << r.Get("cwd");
    // --cd wins.
    r = RunWith("", {"facts"}, {"--cd", "d:\\sub\\data"});
    EXPECT_EQ(Upper(r.Get("cwd")), "D:\\SUB\\DATA");
    // A program that starts from diskette A: does when A: is a diskette drive.
    cwd_ = D() / "sub";
    r = RunWith("", {"facts"}, {"--floppy", "A=" + (root_ / "a1").string()});
    EXPECT_EQ(r.Get("cwd"), "A:\\");
    EXPECT_EQ(r.Get("drives"), "ACDZ");
}

TEST_F(LaunchTest, WindowsTempPathRuntimeModules) {
    fs::create_directories(D() / "bin");
    WriteFile(D() / "bin" / "TOOL.EXE", "x");
    fs::create_directories(C() / "WINDOWS" / "SYSTEM");
    WriteFile(C() / "WINDOWS" / "SYSTEM" / "SYS.DRV", "x");
    Result r =
        RunWith("", {"facts", "ini", "find", "TOOL.EXE", "find", "SYS.DRV", "temp", "succeed"});
    EXPECT_EQ(r.Get("windows"), "C:\\WINDOWS");
    EXPECT_EQ(r.Get("winini"), "C:\\WINDOWS\\WIN.INI");
    EXPECT_TRUE(fs::exists(C() / "WINDOWS" / "WIN.INI"));
    // Two searches print two "find=" lines, and Get would return only the second, so both are
    // checked with Has.
    EXPECT_TRUE(r.Has("find=none"));  // TOOL.EXE is not on the default path
    EXPECT_TRUE(r.Has("find=C:\\WINDOWS\\SYSTEM\\SYS.DRV"));
    EXPECT_EQ(r.Get("tempfile").rfind("C:\\TEMP\\~PRB", 0), 0u) << r.Get("tempfile");
    EXPECT_EQ(r.Get("msdos"), "1");

    // Neither D:\WIN nor D:\TMP\X exists yet; the run has to make them. The first directory of
    // --path does not exist either and must be passed over, and D:\BIN has to find the host's
    // lower-case "bin".
    r = RunWith("", {"facts", "ini", "find", "TOOL.EXE", "temp", "succeed"},
                {"--windows", "D:\\WIN", "--temp", "D:\\TMP\\X", "--path", "D:\\NONE;D:\\BIN",
                 "--runtime", "--module", "Vantrel"});
    EXPECT_EQ(r.Get("windows"), "D:\\WIN");
    EXPECT_EQ(r.Get("winini"), "D:\\WIN\\WIN.INI");
    EXPECT_NE(ReadFile(D() / "WIN" / "WIN.INI").find("[Probe]"), std::string::npos);
    EXPECT_EQ(r.Get("tempdir"), "D:\\TMP\\X");
    EXPECT_EQ(r.Get("find"), "D:\\BIN\\TOOL.EXE");
    std::string temp = r.Get("tempfile");
    ASSERT_EQ(temp.rfind("D:\\TMP\\X\\~PRB", 0), 0u) << temp;
    // "D:\TMP\X\" has 9 characters, so substr(9) leaves the bare file name, to be looked up under
    // the host directory that D: stands for.
    EXPECT_TRUE(fs::exists(D() / "TMP" / "X" / temp.substr(9)));
    EXPECT_EQ(r.Get("msdos"), "0");
    EXPECT_EQ(r.Get("vantrel"), "1");
}

TEST_F(LaunchTest, AReadOnlyDriveCServesWhenNothingMustBeMadeThere) {
    // C: is read-only (its instance registry kept writable); D: is writable.
    fs::create_directories(C() / ".instances");
    fs::create_directories(root_ / "instances");
    const vt::testing::ReadOnlyMount mount{C(), C() / ".instances", root_ / "instances"};
    // Wraps the probe's command so that it runs with the mount in place. The first part of the
    // result is false when this host cannot do that, and then nothing was run. The output goes to
    // files directly under root_, outside the read-only drive.
    auto runReadOnly = [&](std::vector<std::string> options) {
        std::vector<std::string> command = {PROBE_PATH,          "--batch", "--drive",
                                            "C=" + C().string(), "--drive", "D=" + D().string()};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"--", "facts"});
        std::optional<std::vector<std::string>> line =
            vt::testing::UnderReadOnlyMount(mount, command);
        Result r;
        if (line) {
            r.status = vt::testing::RunCommand(*line, root_ / "stdout.txt", root_ / "stderr.txt");
            r.out = ReadFile(root_ / "stdout.txt");
            r.err = ReadFile(root_ / "stderr.txt");
        }
        return std::make_pair(line.has_value(), r);
    };
    // This first run only finds out whether the mount is possible; what the probe said in it is
    // not looked at.
    if (!runReadOnly({}).first) {
        GTEST_SKIP() << "this host cannot mount a directory read-only for a test";
    }
    struct Case {
        const char* what;
        std::vector<std::string> made;  // directories of C: that exist
        std::vector<std::string> options;
        const char* error;  // the line on standard error; nullptr: the program runs
    };
    const std::vector<Case> cases = {
        {"the Windows directory is missing",
         {},
         {},
         "probe: the default Windows directory C:\\WINDOWS cannot be made: Read-only file system "
         "(give --windows DOSPATH)\n"},
        {"a directory above it is missing",
         {"WINDOWS", "TEMP"},
         {"--windows", "C:\\A\\WIN"},
         "probe: --windows C:\\A\\WIN: C:\\A cannot be made: Read-only file system (--windows "
         "DOSPATH puts it elsewhere)\n"},
        {"the temporary directory is missing",
         {"WINDOWS"},
         {},
         "probe: the default temporary directory C:\\TEMP cannot be made: Read-only file system "
         "(give --temp DOSPATH)\n"},
        {"both are there", {"WINDOWS", "TEMP"}, {}, nullptr},
        {"both are elsewhere", {}, {"--windows", "D:\\WIN", "--temp", "D:\\TMP"}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The mount holds for the wrapped command only, so between runs the test can still change
        // C: itself. Removing the three names first keeps the directories of one case from serving
        // the next.
        for (const char* d : {"WINDOWS", "TEMP", "A"}) {
            fs::remove_all(C() / d);
        }
        for (const std::string& d : k.made) {
            fs::create_directories(C() / d);
        }
        auto [ran, r] = runReadOnly(k.options);
        ASSERT_TRUE(ran);
        if (k.error != nullptr) {
            EXPECT_EQ(r.status, 2);
            // The whole of standard error is compared, so a second message, or a missing hint
            // about the option to use, fails the case as well.
            EXPECT_EQ(r.err, k.error);
            EXPECT_EQ(r.out.find("cmdline="), std::string::npos);
        } else {
            // The run goes on (its batch outcome line aside, nothing is said about directories).
            EXPECT_EQ(r.err.find("cannot be made"), std::string::npos) << r.err;
            EXPECT_NE(r.out.find("cmdline="), std::string::npos) << r.out;
        }
    }
    // Left by the last case: the directories missing on the read-only C: were made on D: instead.
    EXPECT_TRUE(fs::is_directory(D() / "WIN"));
    EXPECT_TRUE(fs::is_directory(D() / "TMP"));
}

// A directory the program needs whose name is taken by something that is no directory of the
// drive gives what stands there as the reason.
TEST_F(LaunchTest, ADirectoryNameTakenBySomethingElseSaysWhat) {
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* what;
        // Puts the obstacle at the first path; the second path is the target for a link and is
        // ignored by the case that makes a file. The lambdas capture nothing, so they convert to
        // this plain function pointer.
        void (*make)(const fs::path& at, const fs::path& outside);
        const char* error;
    };
    const Case cases[] = {
        {"a link out of the drive",
         [](const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); },
         "probe: the default Windows directory C:\\WINDOWS cannot be made: it is a link that "
         "leads out of drive C: (give --windows DOSPATH)\n"},
        {"a file", [](const fs::path& at, const fs::path&) { WriteFile(at, "x"); },
         "probe: the default Windows directory C:\\WINDOWS cannot be made: File exists (give "
         "--windows DOSPATH)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty drive. remove_all deletes a link itself and not what it
        // points to, so the outside directory stays for the check at the end.
        fs::remove_all(C());
        fs::create_directories(C());
        c.make(C() / "WINDOWS", outside);
        Result r = Run({"--batch", "--drive", "C=" + C().string(), "--", "facts"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.error);
    }
    // Nothing may have been made through the link, which would have put files outside drive C:.
    EXPECT_TRUE(fs::is_empty(outside));
}

// A host path with a line end in it stays on its event's line of the log, escaped.
TEST_F(LaunchTest, EveryEventOfTheLogIsOneLine) {
    const fs::path c = root_ / "c\nwith a line end\tand a tab";
    fs::create_directories(c);
    const fs::path log = root_ / "run.log";
    Result r = Run(
        {"--batch", "--drive", "C=" + c.string(), "--log", log.string(), "--", "ini", "succeed"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFile(log);
    ASSERT_FALSE(text.empty());
    // The doubled backslashes stand for the two characters "\" and "n", or "\" and "t", in the
    // log, in place of the real line end and tab in the directory's name.
    EXPECT_NE(text.find("c\\nwith a line end\\tand a tab"), std::string::npos) << text;
    std::size_t start = 0;
    // Splits by hand rather than with getline, so that a last line without its line end is
    // noticed. An unescaped line end in the path would also show: the rest, "with a line end...",
    // would be taken as a line and fail the test for the time in front.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        // "HH:MM:SS what: text"
        ASSERT_GE(line.size(), 9u) << line;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0])) && line[2] == ':' &&
                    line[5] == ':' && line[8] == ' ')
            << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        start = end + 1;
    }
}

TEST_F(LaunchTest, FreeSpaceAndMemory) {
    // Of the 300 bytes only the 100 free on D: can be written. An allocation of 500 fits into the
    // memory of 1000 and one of 5000 does not. The lower-case "d=100" shows that the drive
    // letter's case does not matter, and --free may be given once for each drive.
    Result r =
        RunWith("", {"facts", "write", "D:\\BIG.DAT", "300", "alloc", "500", "alloc", "5000"},
                {"--free", "d=100", "--memory", "1000", "--free", "C=4096"});
    EXPECT_EQ(r.Get("freeC"), "4096");
    EXPECT_EQ(r.Get("wrote"), "100 error=39");
    EXPECT_EQ(fs::file_size(D() / "BIG.DAT"), 100u);
    EXPECT_TRUE(r.Has("alloc=ok"));
    EXPECT_TRUE(r.Has("alloc=fail"));
}

TEST_F(LaunchTest, PathArgumentsInDosForm) {
    fs::create_directories(D() / "sub" / "data");
    cwd_ = D() / "sub";
    // Four kinds of argument: a name that exists in the current directory, one that does not, one
    // already in DOS form, and a host path ending in a slash. The first and last become the same
    // full DOS path, without the slash; the other two keep their text apart from case, which Upper
    // hides.
    Result r = RunWith("", {"data", "nothing", "C:rel", (D() / "sub" / "data").string() + "/"});
    EXPECT_EQ(Upper(r.Get("cmdline")), "D:\\SUB\\DATA NOTHING C:REL D:\\SUB\\DATA");
}

TEST_F(LaunchTest, DefaultAnswersPressTheDefaultButtonThenCancel) {
    Result r = RunWith("", {"window", "box", "window"});
    EXPECT_TRUE(r.Has("ok edit=start check=0")) << r.out << r.err;
    EXPECT_EQ(r.Get("box"), "7");  // the second button of Yes, No, Cancel
    EXPECT_EQ(r.status, 0);
    std::vector<jsoncheck::Value> events = Events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(Str(events[0], "event"), "wait");
    EXPECT_EQ(Str(events[0], "window"), "PROBE");
    // The controls are an object keyed by control number in decimal, so Str can read a control's
    // text just as it reads a member of an event.
    const jsoncheck::Value* controls = events[0].Get("controls");
    ASSERT_TRUE(controls);
    EXPECT_EQ(Str(*controls, "101"), "start");
    EXPECT_EQ(Str(*controls, "103"), "Name:");
    EXPECT_EQ(Str(*controls, "1"), "OK");
    EXPECT_EQ(Actions(events[0]), std::vector<std::string>{"click 1"});
    EXPECT_EQ(Str(events[1], "event"), "box");
    EXPECT_EQ(Str(events[1], "answer"), "No");
    EXPECT_EQ(EndStatus(events), 0);
}

TEST_F(LaunchTest, ResponseFileRulesDriveTheWindows) {
    struct Case {
        std::string answers;
        std::vector<std::string> commands;
        std::vector<std::string> lines;  // expected output lines
        int status;
    };
    // The rules are tried against the same few windows. A doubled quote stands for one quote and a
    // backslash for itself; a window's name matches in either case; a box rule matches a part of
    // the text. A rule for Retry is passed over because the box has only Yes, No and Cancel, and
    // the next rule answers. A "once" rule serves a single time, so the second box falls back to
    // No, which is 7.
    const std::vector<Case> cases = {
        {"dialog probe set 101 \"Hello \"\"you\"\" C:\\X\" check 102 click 1\n",
         {"window"},
         {"ok edit=Hello \"you\" C:\\X check=1"},
         0},
        {"dialog PROBE check 102 uncheck 102 click 1\n", {"window"}, {"ok edit=start check=0"}, 0},
        {"once dialog PROBE click 104\n",
         {"window"},
         {"modaltext=modal text", "modal=1", "cancel"},
         1},
        {"once dialog PROBE click 104\ndialog PROBEMODAL set 201 \"changed\" click 2\n",
         {"window"},
         {"modaltext=changed", "modal=2", "cancel"},
         1},
        {"dialog PROBE close\n", {"window"}, {"close"}, 1},
        {"dialog PROBE click 2\n", {"succeed", "window"}, {"cancel"}, 0},
        {"box \"caf\xE9\" Yes\n", {"box"}, {"box=6"}, 1},
        {"box \"Line\" Retry\nbox \"\" Cancel\n", {"box"}, {"box=2"}, 1},
        {"box \"not there\" Yes\n", {"box"}, {"box=7"}, 1},
        {"once box \"Line one\" Yes\n", {"box", "box"}, {"box=6", "box=7"}, 1},
        {"box \"\"\"quoted\"\" back\\slash\" Cancel\n", {"box"}, {"box=2"}, 1},
    };
    for (const Case& k : cases) {
        Result r = RunWith(k.answers, k.commands);
        std::string expected;
        for (const auto& line : k.lines) {
            expected += line + "\n";
        }
        // Cuts off the first line, which differs with the commands. If there is no line end at
        // all, npos + 1 is 0 and the whole output stays, so the comparison below shows it.
        std::string out = r.out.substr(r.out.find('\n') + 1);  // after cmdline=
        // PROBE ended lines are not part of the comparison.
        std::string filtered;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line != "PROBE ended") {
                filtered += line + "\n";
            }
        }
        EXPECT_EQ(filtered, expected) << k.answers << r.err;
        EXPECT_EQ(r.status, k.status) << k.answers;
        std::vector<jsoncheck::Value> events = Events();
        // The transcript must end with the same status that the process returned, for failing runs
        // as well.
        EXPECT_EQ(EndStatus(events), k.status) << k.answers;
    }
}

TEST_F(LaunchTest, TranscriptTextsAreByteExact) {
    Result r = RunWith("dialog PROBE set 101 \"\xE9\x80\" click 1\n", {"box", "window"});
    std::vector<jsoncheck::Value> events = Events();
    ASSERT_EQ(events.size(), 3u) << ReadFile(Transcript());
    EXPECT_EQ(Str(events[0], "event"), "box");
    EXPECT_EQ(Str(events[0], "caption"), "Probe \"box\"");
    EXPECT_EQ(Str(events[0], "text"),
              "Line one\r\nTab\there \"quoted\" back\\slash caf\xE9 \x80 \x01 end");
    // The flags add up to 0x123, which the transcript holds as the number 291.
    EXPECT_EQ(events[0].Get("style")->number, 0x3 | 0x20 | 0x100);
    EXPECT_EQ(Str(events[0], "answer"), "No");
    // Actions are recorded in the notation of the response file, quotes included, with the text's
    // bytes unchanged after reading back.
    EXPECT_EQ(Actions(events[1]), (std::vector<std::string>{"set 101 \"\xE9\x80\"", "click 1"}));
    EXPECT_TRUE(r.Has("ok edit=\xE9\x80 check=0"));
    // The raw line: the control byte is escaped, the others are UTF-8.
    std::string raw = ReadFile(Transcript());
    // The reader turns strings back into Windows-1252, so the encoding in the file can only be
    // checked on the raw bytes: 0xE9 is U+00E9, written C3 A9, and 0x80 is the euro sign U+20AC,
    // written E2 82 AC.
    EXPECT_NE(raw.find("caf\xC3\xA9 \xE2\x82\xAC \\u0001 end"), std::string::npos);
    EXPECT_NE(raw.find("Line one\\r\\nTab\\there \\\"quoted\\\" back\\\\slash"), std::string::npos);
}

TEST_F(LaunchTest, ARepeatingBoxIsGivenUpAndEnded) {
    Result r = RunWith("", {"okbox"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    // The run was ended at the fifth box: it returned Cancel, so the program's own loop ended.
    EXPECT_EQ(r.Get("okbox"), "4");
    EXPECT_EQ(r.err,
              "probe: Again and again -> OK\n"
              "probe: Again and again -> OK\n"
              "probe: Again and again -> OK\n"
              "probe: Again and again -> OK\n"
              "probe: the batch run gave up on the box \"Again and again\" after it was shown 4 "
              "times in a row (answered OK)\n");
    std::vector<jsoncheck::Value> events = Events();
    // Four boxes answered OK, the fifth recorded with the answer "end", and the end event: 4 + 1 +
    // 1 = 6.
    ASSERT_EQ(events.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Str(events[i], "text"), "Again and again");
        EXPECT_EQ(Str(events[i], "answer"), "OK");
    }
    EXPECT_EQ(Str(events[4], "answer"), "end");
    EXPECT_EQ(EndStatus(events), 3);
}

TEST_F(LaunchTest, ARepeatingBoxOfAWindowIsEndedToo) {
    // The box comes from the window's procedure, inside the message loop. Once the run is
    // ended the box loop gets Cancel, the window is destroyed and the message loop gets
    // WM_QUIT: the program ends by its own returns, and a later box is not shown (Cancel).
    Result r = RunWith("dialog PROBE click 105\n", {"succeed", "window", "box", "facts"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.Get("boxes"), "4");
    EXPECT_TRUE(r.Has("PROBE ended"));
    EXPECT_EQ(r.Get("box"), "2");
    EXPECT_NE(r.Get("version"), "<none>");  // what needs no input still runs
    std::vector<jsoncheck::Value> events = Events();
    // One wait for the window, four answered boxes, the fifth that ended the run, and the end
    // event make 7. The later "box" command adds none, since that box is not shown.
    ASSERT_EQ(events.size(), 7u) << ReadFile(Transcript());
    EXPECT_EQ(Actions(events[0]), std::vector<std::string>{"click 105"});
    EXPECT_EQ(Str(events[5], "answer"), "end");
    EXPECT_EQ(EndStatus(events), 3);
}

TEST_F(LaunchTest, AStubbornWindowIsGivenUpAndEnded) {
    Result r = RunWith("", {"succeed", "loop"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(r.Has("PROBELOOP ended"));
    std::vector<jsoncheck::Value> events = Events();
    ASSERT_EQ(events.size(), 6u) << ReadFile(Transcript());
    // The default button is tried once, then Cancel three times; at the fifth wait the run is
    // ended. With the end event this makes the 6 events expected above.
    const std::vector<std::vector<std::string>> expected = {
        {"click 1"}, {"click 2"}, {"click 2"}, {"click 2"}, {"end"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Str(events[i], "window"), "PROBELOOP");
        EXPECT_EQ(Actions(events[i]), expected[i]) << i;
    }
    EXPECT_EQ(EndStatus(events), 3);

    // A rule that keeps doing nothing useful is given up on the same way.
    r = RunWith("dialog PROBELOOP click 1\n", {"loop"});
    EXPECT_EQ(r.status, 3);
    events = Events();
    // The count is again 6, not 12: the second run's transcript replaces the first one's at the
    // same path.
    ASSERT_EQ(events.size(), 6u);
    // The rule is still followed at the third wait; at the fourth, Cancel is pressed in its place
    // although the rule still matches.
    EXPECT_EQ(Actions(events[2]), std::vector<std::string>{"click 1"});
    EXPECT_EQ(Actions(events[3]), std::vector<std::string>{"click 2"});
}

TEST_F(LaunchTest, DiskettesAreInsertedWhenAskedFor) {
    // The diskettes of one drive are given as a single list of directories separated by commas,
    // the first being number 1.
    std::string list;
    for (int i = 1; i <= 3; ++i) {
        fs::path dir = root_ / ("disk" + std::to_string(i));
        WriteFile(dir / "LABEL.TXT", "DISK" + std::to_string(i) + "\n");
        if (i > 1) {
            list += ',';
        }
        list += dir.string();
    }
    // The first diskette is in at the start; a request puts the asked-for one in before the
    // box is answered; an insert action puts in the one it names (counted from 1).
    Result r =
        RunWith("dialog PROBE insert A 3 click 1\n",
                {"label", "disk", "2", "DISK2", "window", "label"}, {"--floppy", "A=" + list});
    std::vector<std::string> labels;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Looks for the key anywhere in the line, because the "disk" command prints its label
        // after "disk=1".
        if (line.find("label=") != std::string::npos) {
            labels.push_back(line);
        }
    }
    // DISK1 is in at the start, DISK2 after the request in the box, and DISK3 after the insert
    // action. The last label is read after the window has closed, so the inserted diskette stays
    // in.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"label=DISK1", "disk=1 label=DISK2", "label=DISK3"}))
        << r.out << r.err;
    EXPECT_EQ(r.status, 0);
    std::vector<jsoncheck::Value> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Str(events[0], "text"), "Insert the diskette labeled DISK2");
    EXPECT_EQ(Actions(events[1]), (std::vector<std::string>{"insert A 3", "click 1"}));
}

TEST_F(LaunchTest, FailedActionsAreRecorded) {
    // An action that cannot be given stops the run: nothing after it is given.
    Result r = RunWith("once dialog PROBE click 999 set 101 \"x\"\n", {"window"});
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.Has("ok edit=x check=0"));
    std::vector<jsoncheck::Value> events = Events();
    ASSERT_GE(events.size(), 2u);
    const jsoncheck::Value* failed = events[0].Get("failed");
    ASSERT_TRUE(failed);
    // Only the action that failed is listed, not the one after it that was never tried.
    ASSERT_EQ(failed->array.size(), 1u);
    EXPECT_EQ(failed->array[0].string, "click 999");
}

TEST_F(LaunchTest, RunsWithoutBatchOptionToo) {
    // No --batch: standard input is not a terminal, so the run is a batch run all the same.
    Result r = Run({"--drive", "C=" + C().string(), "--", "window"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.Has("ok edit=start check=0"));
}

TEST_F(LaunchTest, OnATerminalWithBatchTheRunIsABatchRun) {
    // Standard input and output on a terminal and --batch: the batch driver answers (not the
    // terminal interface), and the run ends by itself.
    vt::testing::TerminalRun run = vt::testing::RunOnPseudoTerminal(
        {PROBE_PATH, "--batch", "--drive", "C=" + C().string(), "--", "window"});
    EXPECT_EQ(run.status, 0) << run.output;
    // Searches for the text instead of a whole line, because a terminal normally turns each "\n"
    // into "\r\n" and the exact line would not match.
    EXPECT_NE(run.output.find("ok edit=start check=0"), std::string::npos) << run.output;
}

}  // namespace
