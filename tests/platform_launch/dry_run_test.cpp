// A dry run of the real programs: every drive is left byte for byte as it was (contents, modes
// and times), no scratch copy is left behind, and the plan it prints lists exactly what the real
// run then creates, replaces and deletes, in its text and in the transcript.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform_launch/json_check.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/vtlconv1/sample_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs the installer and the vtlconv1 converter with --dry-run and, in most tests, then for real
// on the same drive, and compares the printed plan with the difference between two snapshots of
// C:. Tree takes a snapshot, and Expected turns a pair of them into lines in the plan's own
// format. FileLines and ProfileLines split a plan into files and WIN.INI values. The order
// matters: snapshot, dry run, check that nothing changed, then the real run, whose result is the
// reference. The remaining tests cover refusals, failures, leftover copies and other processes at
// work.
struct Entry {
    bool directory = false;
    std::string bytes;
    fs::perms perms{};
    struct timespec modified {};
    // Times count to the nanosecond, so a file rewritten with the very same bytes still differs.
    bool operator==(const Entry& o) const {
        return directory == o.directory && bytes == o.bytes && perms == o.perms &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Files larger than this are told by their size, mode and time only (a big sparse file).
constexpr uintmax_t kMaxComparedBytes = 16 * 1024 * 1024;

// Every entry below root by its relative path: kind, bytes, mode and time of the last write.
std::map<std::string, Entry> Tree(const fs::path& root) {
    std::map<std::string, Entry> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        Entry entry;
        // is_directory follows a link, but the iterator does not descend into one: a link to a
        // directory is recorded as a directory, and what lies behind it appears only under its
        // real path.
        entry.directory = e.is_directory();
        if (!entry.directory && e.file_size() > kMaxComparedBytes) {
            // The placeholder's length is not the file's size: "<1073741825 bytes>" is 18
            // characters. Expected takes sizes from this string, so a file this large must not be
            // one that a run creates, replaces or deletes.
            entry.bytes = "<" + std::to_string(e.file_size()) + " bytes>";
        } else if (!entry.directory) {
            entry.bytes = vt::testing::ReadFile(e.path());
        }
        // Mode and time are those of the entry itself, not of a link's target, so a link that was
        // replaced is noticed.
        entry.perms = e.symlink_status().permissions();
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        entry.modified = st.st_mtim;
        out[fs::relative(e.path(), root).generic_string()] = entry;
    }
    return out;
}

// The plan lines a run that turned `before` into `after` on drive C: must show, files and
// directories only.
std::vector<std::string> Expected(const std::map<std::string, Entry>& before,
                                  const std::map<std::string, Entry>& after) {
    // "VNOTES/README.TXT" becomes "C:\VNOTES\README.TXT".
    auto dos = [](std::string rel) {
        for (char& c : rel) {
            c = c == '/' ? '\\' : c;
        }
        return "C:\\" + rel;
    };
    // The union of both sides, sorted by the names with '/'. The tests compare whole vectors, so
    // the plan must come in this order: "DATA/X" stands before "DATA0", although '\' would sort
    // after '0'.
    std::set<std::string> names;
    for (const auto& [name, e] : before) {
        names.insert(name);
    }
    for (const auto& [name, e] : after) {
        names.insert(name);
    }
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        auto old = before.find(name), now = after.find(name);
        // Stays empty for a name that is gone; the delete line below takes the old size instead.
        std::string size = now != after.end() ? std::to_string(now->second.bytes.size()) : "";
        if (old == before.end()) {
            // Directories carry no size. A new file of 120 bytes gives "create
            // C:\VNOTES\README.TXT 120", a new directory just "mkdir C:\VNOTES".
            lines.push_back(now->second.directory ? "mkdir " + dos(name)
                                                  : "create " + dos(name) + " " + size);
        } else if (now == after.end()) {
            lines.push_back(old->second.directory ? "rmdir " + dos(name)
                                                  : "delete " + dos(name) + " " +
                                                        std::to_string(old->second.bytes.size()));
        } else if (!old->second.directory && old->second.bytes != now->second.bytes) {
            // Changed bytes make a replacement; a new mode or time alone gives no line.
            lines.push_back("replace " + dos(name) + " " + size);
        }
    }
    return lines;
}

// The members are public because the prepare functions in the case tables reach them through a
// DryRunTest&, which protected access would not allow them.
class DryRunTest : public ::testing::Test {
  public:
    DryRunTest() : root_(vt::testing::FreshTestDirectory("dry")) {
        fs::create_directories(c());
        // Beside C: and not inside it, so copies made here cannot appear in the tree of C:.
        fs::create_directories(scratch());
    }
    ~DryRunTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path c() const { return root_ / "C"; }
    // The temporary directory of the runs, where a dry run makes its copies.
    fs::path scratch() const { return root_ / "tmp"; }
    // No copy of a dry run is left in it.
    bool NoCopiesLeft() const {
        for (const auto& e : fs::directory_iterator(scratch())) {
            // rfind with position 0 matches at the start of the name only. Copies are looked for
            // directly in scratch(), not deeper.
            if (e.path().filename().string().rfind("vantrel-dry-run-", 0) == 0) {
                return false;
            }
        }
        return true;
    }

    vt::testing::ProgramResult Run(const std::string& program,
                                   const std::vector<std::string>& args) {
        // The first root_ is the working directory, so these runs start outside C:.
        return vt::testing::RunProgram(program, args, root_, root_,
                                       {{"TMPDIR", scratch().string()}});
    }

    // Installs the bundled sample into C: (a dry run, or the real one); the plan printed.
    std::vector<std::string> Install(bool dryRun, const fs::path& transcript = {}) {
        const fs::path disks = SAMPLE_DISKETTES;
        std::string diskettes;
        for (const char* disk : {"disk1", "disk2", "disk3"}) {
            // Builds one value for all three disks: "A=" goes before the first, a comma before the
            // others, giving "A=.../disk1,.../disk2,.../disk3".
            diskettes += (diskettes.empty() ? "A=" : ",") + (disks / disk).string();
        }
        std::vector<std::string> args = {"--batch", "--floppy", diskettes};
        args.insert(args.end(), {"--drive", "C=" + c().string(), "--answers", SAMPLE_ANSWERS});
        if (dryRun) {
            args.push_back("--dry-run");
        }
        if (!transcript.empty()) {
            args.insert(args.end(), {"--transcript", transcript.string()});
        }
        vt::testing::ProgramResult r = Run(INSTALL_BINARY, args);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that has a result. After a failure the caller still gets the lines that were
        // printed.
        EXPECT_EQ(r.status, 0) << r.err;
        return vt::testing::SplitLines(r.out);
    }

    // The sample install's run (a dry run, or the real one) with more arguments and the
    // temporary directory given.
    vt::testing::ProgramResult InstallRun(bool dryRun, const fs::path& temp,
                                          const std::vector<std::string>& more = {}) {
        // Unlike Install, this checks no status and returns the whole result, for tests where the
        // run may fail or its error text matters.
        const fs::path disks = SAMPLE_DISKETTES;
        std::string diskettes;
        for (const char* disk : {"disk1", "disk2", "disk3"}) {
            diskettes += (diskettes.empty() ? "A=" : ",") + (disks / disk).string();
        }
        std::vector<std::string> args = {"--batch",           "--floppy",  diskettes,     "--drive",
                                         "C=" + c().string(), "--answers", SAMPLE_ANSWERS};
        if (dryRun) {
            args.push_back("--dry-run");
        }
        args.insert(args.end(), more.begin(), more.end());
        // The runtime directory outside C: (it is no part of the plan).
        fs::create_directories(root_ / "run");
        // Open to its owner alone, as a runtime directory is required to be. Making the directory
        // again for a second run does no harm.
        fs::permissions(root_ / "run", fs::perms::owner_all);
        return vt::testing::RunProgram(
            INSTALL_BINARY, args, root_, root_,
            {{"TMPDIR", temp.string()}, {"XDG_RUNTIME_DIR", (root_ / "run").string()}});
    }

    fs::path root_;
};

// The plan's lines of files and directories (the WIN.INI lines apart).
std::vector<std::string> FileLines(const std::vector<std::string>& plan) {
    std::vector<std::string> out;
    for (const std::string& line : plan) {
        // Tests the start of the line, so "replace C:\WINDOWS\WIN.INI 120" counts as a file line
        // although it names WIN.INI.
        if (line.rfind("WIN.INI ", 0) != 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The counterpart of FileLines: each line of a plan lands in exactly one of the two, in its
// printed order.
std::vector<std::string> ProfileLines(const std::vector<std::string>& plan) {
    std::vector<std::string> out;
    for (const std::string& line : plan) {
        if (line.rfind("WIN.INI ", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

TEST_F(DryRunTest, TheSampleInstallChangesNothingAndListsWhatTheRealInstallDoes) {
    struct Case {
        const char* what;
        // Prepares drive C: before the runs.
        std::function<void(DryRunTest&)> prepare;
        // One line for each value that is new or changes, in the order printed; a value that stays
        // the same has none.
        std::vector<std::string> profileLines;
    };
    const Case cases[] = {
        {"an empty drive",
         [](DryRunTest&) {},
         {"WIN.INI [Vantrel Notes] Initials=JQR (new)",
          "WIN.INI [Vantrel Notes] ProgramDir=C:\\VNOTES (new)",
          "WIN.INI [Vantrel Notes] DataDir=C:\\VNOTES\\DATA (new)"}},
        {"an earlier installation, changed since",
         [](DryRunTest& t) {
             // A real installation comes first, and the edits below then give the next run
             // something to replace, something to create and something to leave alone.
             t.Install(false);
             fs::path ini = t.c() / "WINDOWS" / "WIN.INI";
             std::string text = vt::testing::ReadFile(ini);
             // "Initials=JQR" is 12 characters long. If the installation had not written it, find
             // would give npos and replace would throw.
             text.replace(text.find("Initials=JQR"), 12, "Initials=ABC");
             vt::testing::WriteFile(ini, "[Desktop]\r\nWallpaper=none\r\n\r\n" + text);
             vt::testing::WriteFile(t.c() / "VNOTES" / "README.TXT", "an older README\r\n");
             fs::remove(t.c() / "VNOTES" / "HELP" / "KEYS.TXT");
             vt::testing::WriteFile(t.c() / "VNOTES" / "NOTES.BAK", "kept\r\n");
             // The mode is part of the snapshot, so a dry run that made this file writable would
             // be caught. It stays readable because Tree reads its bytes.
             fs::permissions(t.c() / "VNOTES" / "NOTES.BAK", fs::perms::owner_read);
         },
         {"WIN.INI [Vantrel Notes] Initials=JQR (was: ABC)"}},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        fs::remove_all(c());
        fs::create_directories(c());
        run.prepare(*this);
        const std::map<std::string, Entry> before = Tree(c());

        // Outside C:, so writing it does not disturb the comparison. Both cases use the same path,
        // so the second run must start the file anew for its events to match.
        fs::path transcript = root_ / "dry.jsonl";
        std::vector<std::string> plan = Install(true, transcript);
        // The trees are compared inside EXPECT_TRUE, so a failure prints the message and not the
        // contents of every file.
        EXPECT_TRUE(Tree(c()) == before) << "the dry run changed drive C:";
        EXPECT_TRUE(NoCopiesLeft()) << "the dry run left its copies";
        // Without this, an empty plan would agree with an empty list of events further down.
        EXPECT_FALSE(FileLines(plan).empty());
        EXPECT_EQ(ProfileLines(plan), run.profileLines);

        // The transcript holds the same plan, before its end.
        std::vector<std::string> events;
        for (const std::string& line : vt::testing::SplitLines(vt::testing::ReadFile(transcript))) {
            std::string error;
            std::optional<jsoncheck::Value> v = jsoncheck::Parse(line, error);
            // ASSERT, because the lines below use the parsed value.
            ASSERT_TRUE(v) << error << ": " << line;
            // Other events are passed over before their action is looked at, since they need not
            // have one. WIN.INI values are left out here because FileLines leaves them out too.
            if (v->Get("event")->string != "plan" || v->Get("action")->string == "win.ini") {
                continue;
            }
            // Null where the event has no size, as for a directory; the line then ends with the
            // path. The cast prints a whole number, as the plan does.
            const jsoncheck::Value* size = v->Get("size");
            events.push_back(v->Get("action")->string + " " + v->Get("path")->string +
                             (size ? " " + std::to_string(static_cast<long>(size->number)) : ""));
        }
        EXPECT_EQ(events, FileLines(plan));

        // Runs last: until here C: is still in the state of the snapshot, so the difference
        // afterwards is the real run's work alone.
        Install(false);
        EXPECT_EQ(FileLines(plan), Expected(before, Tree(c())));
    }
}

TEST_F(DryRunTest, AConversionChangesNothingAndListsWhatTheRealConversionDoes) {
    const vtlconv1::testing::SampleDirectory sample = vtlconv1::testing::MakeSampleDirectory({});
    // The data directory named by its DOS path and by its host path.
    for (bool hostPath : {false, true}) {
        SCOPED_TRACE(hostPath ? "host path" : "DOS path");
        fs::remove_all(c());
        fs::create_directories(c() / "DATA");
        vtlconv1::testing::WriteSampleInput(sample, c() / "DATA");
        const std::map<std::string, Entry> before = Tree(c());
        std::string data = hostPath ? (c() / "DATA").string() : "C:\\DATA";

        vt::testing::ProgramResult dry = Run(
            VTLCONV1_BINARY, {"--batch", "--dry-run", "--drive", "C=" + c().string(), "--", data});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_TRUE(Tree(c()) == before) << "the dry run changed the data directory";
        EXPECT_TRUE(NoCopiesLeft());

        vt::testing::ProgramResult real =
            Run(VTLCONV1_BINARY, {"--batch", "--drive", "C=" + c().string(), "--", data});
        ASSERT_EQ(real.status, 0) << real.err;
        std::vector<std::string> expected = Expected(before, Tree(c()));
        // Makes sure that the conversion did something; two empty lists would also be equal.
        EXPECT_FALSE(expected.empty());
        // The whole output is compared, unfiltered, so a WIN.INI line or any other extra text
        // fails here.
        EXPECT_EQ(vt::testing::SplitLines(dry.out), expected);
    }
}

TEST_F(DryRunTest, TheWorkingDirectoryIsTakenInTheCopyOfItsDrive) {
    fs::create_directories(c() / "DATA");
    fs::path log = root_ / "run.log";
    // Calls RunProgram itself because the run has to start in C:\DATA, while Run starts in root_.
    // No data directory is named on the command line.
    vt::testing::ProgramResult dry = vt::testing::RunProgram(
        VTLCONV1_BINARY,
        {"--batch", "--dry-run", "--drive", "C=" + c().string(), "--log", log.string()},
        c() / "DATA", root_, {{"TMPDIR", scratch().string()}});
    // The working directory must be reported as the DOS path on C:, not as a place in the copy.
    // The exit status is not examined, just the log and the leftovers.
    EXPECT_NE(vt::testing::ReadFile(log).find("directories: working C:\\DATA,"), std::string::npos)
        << vt::testing::ReadFile(log);
    EXPECT_TRUE(NoCopiesLeft()) << dry.err;
}

TEST_F(DryRunTest, AHostPathOnNoCopiedDriveIsRefused) {
    // A data directory reached only through the host's root (Z:) is not copied: a dry run
    // on it is refused, and leaves it as it was.
    const vtlconv1::testing::SampleDirectory sample = vtlconv1::testing::MakeSampleDirectory({});
    fs::path data = root_ / "elsewhere";
    fs::create_directories(data);
    vtlconv1::testing::WriteSampleInput(sample, data);
    const std::map<std::string, Entry> before = Tree(data);
    vt::testing::ProgramResult dry =
        Run(VTLCONV1_BINARY,
            {"--batch", "--dry-run", "--drive", "C=" + c().string(), "--", data.string()});
    // Status 2 sets this refusal apart from a failure such as a plan that cannot be written, which
    // ends with 1.
    EXPECT_EQ(dry.status, 2);
    EXPECT_NE(dry.err.find("give its directory a drive of its own"), std::string::npos) << dry.err;
    EXPECT_TRUE(Tree(data) == before);
    EXPECT_TRUE(NoCopiesLeft());
    // Without --dry-run the same conversion succeeds there.
    EXPECT_EQ(Run(VTLCONV1_BINARY, {"--batch", "--drive", "C=" + c().string(), "--", data.string()})
                  .status,
              0);
}

TEST_F(DryRunTest, CopiesLeftByKilledDryRunsGoAndOthersStay) {
    // A process that has ended, and this one, which runs.
    pid_t ended = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // writes its buffered output a second time.
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // The child has been waited for by now, so its number no longer belongs even to a zombie
    // process. The number in the directory's name is what tells the two copies apart.
    fs::path left = scratch() / ("vantrel-dry-run-" + std::to_string(ended) + "-abcdef");
    fs::path running = scratch() / ("vantrel-dry-run-" + std::to_string(::getpid()) + "-abcdef");
    for (const fs::path& dir : {left, running}) {
        vt::testing::WriteFile(dir / "C" / "DATA" / "FILE.TXT", "x");
        // Without write permission on DATA, an ordinary user cannot delete FILE.TXT until the mode
        // is changed, so clearing the copy takes more than a plain removal.
        fs::permissions(dir / "C" / "DATA", fs::perms::owner_read | fs::perms::owner_exec);
    }
    vt::testing::ProgramResult dry =
        Run(VTLCONV1_BINARY, {"--batch", "--dry-run", "--drive", "C=" + c().string()});
    EXPECT_FALSE(fs::exists(left)) << dry.err;
    EXPECT_TRUE(fs::exists(running / "C" / "DATA" / "FILE.TXT"));
    // Gives the permission back so that the fixture's destructor can delete the directory; it
    // ignores errors and would leave it behind silently.
    fs::permissions(running / "C" / "DATA", fs::perms::owner_all);
}

TEST_F(DryRunTest, ALargeDriveIsNeitherCopiedNorRefused) {
    // Thousands of files and a big file that cannot even be read: the dry run reads neither.
    fs::create_directories(c() / "ARCHIVE");
    for (int i = 0; i < 3000; ++i) {
        std::string name = "F";  // appended: GCC 12's -Wrestrict misjudges a literal + string
        name += std::to_string(i);
        name += ".DAT";
        vt::testing::WriteFile(c() / "ARCHIVE" / name, "x");
    }
    {
        std::ofstream big(c() / "BIG.BIN", std::ios::binary);
        // Seeking to 1 GiB and writing one byte gives a size of 1073741825 bytes while taking up
        // hardly any space where the file system supports holes.
        big.seekp(1024 * 1024 * 1024);
        big.put('\0');
    }
    // An ordinary user can no longer open the file. Tree still manages, since above 16 MiB it asks
    // for the size and does not read.
    fs::permissions(c() / "BIG.BIN", fs::perms::none);
    const std::map<std::string, Entry> before = Tree(c());

    vt::testing::ProgramResult dry = InstallRun(true, scratch());
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(Tree(c()) == before) << "the dry run changed drive C:";
    EXPECT_TRUE(NoCopiesLeft());
    ASSERT_EQ(InstallRun(false, scratch()).status, 0);
    // Neither the 3000 files nor the big one may appear in the plan, because the real run leaves
    // them as they are.
    EXPECT_EQ(FileLines(vt::testing::SplitLines(dry.out)), Expected(before, Tree(c())));
}

TEST_F(DryRunTest, ThePlanAgreesWithTheRealRunWhereTheDriveIsUnusual) {
    struct Case {
        const char* what;
        std::function<void(DryRunTest&)> prepare;
        fs::path temp;  // the runs' temporary directory
    };
    // scratch() and c() / "TMP" are just paths at this point; TMP itself is made by its prepare
    // function, after C: has been cleared.
    const Case cases[] = {
        {"an absolute link inside C: to a directory of C:",
         [](DryRunTest& t) {
             fs::create_directories(t.c() / "APPS" / "VNOTES");
             // The canonical path makes the target absolute. Tree does not descend into the link,
             // so files written through it are expected under C:\APPS\VNOTES, and the plan must
             // name them there.
             fs::create_directory_symlink(fs::canonical(t.c()) / "APPS" / "VNOTES",
                                          t.c() / "VNOTES");
         },
         scratch()},
        {"the temporary directory inside C:",
         [](DryRunTest& t) { fs::create_directories(t.c() / "TMP"); }, c() / "TMP"},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        fs::remove_all(c());
        fs::create_directories(c());
        run.prepare(*this);
        const std::map<std::string, Entry> before = Tree(c());
        vt::testing::ProgramResult dry = InstallRun(true, run.temp);
        EXPECT_EQ(dry.status, 0) << dry.err;
        // Directory times are compared as well: in the second case, a copy made in C:\TMP and
        // removed again would show as a new time on TMP unless that was put back.
        EXPECT_TRUE(Tree(c()) == before) << "the dry run changed drive C:";
        vt::testing::ProgramResult real = InstallRun(false, run.temp);
        ASSERT_EQ(real.status, 0) << real.err;
        EXPECT_EQ(FileLines(vt::testing::SplitLines(dry.out)), Expected(before, Tree(c())));
    }
}

TEST_F(DryRunTest, ThePlanHoldsNothingThatAnotherProcessDoesMeanwhile) {
    // Another installer's partial files come and go in C: while the dry run runs.
    const std::vector<std::string> alone = Install(true);
    // Atomic because one thread writes it while the other reads it; with a plain bool that would
    // be a data race.
    std::atomic<bool> done{false};
    std::thread other([&] {
        const fs::path partial = c() / "~0GKB000.$$$";
        // The file exists for about 200 microseconds in each round and is written again right
        // after its removal, so the dry run is very likely to meet it.
        while (!done) {
            vt::testing::WriteFile(partial, "partial");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // The error code keeps remove from throwing; an exception that left the thread's
            // function would end the whole test program.
            std::error_code ec;
            fs::remove(partial, ec);
        }
    });
    // Install reports a failure without leaving the test, so the thread is still stopped and
    // joined. Destroying a thread that was not joined ends the program.
    const std::vector<std::string> meanwhile = Install(true);
    done = true;
    other.join();
    // The complete plans are compared, WIN.INI lines included.
    EXPECT_EQ(meanwhile, alone);
}

TEST_F(DryRunTest, ADryRunWhosePlanCannotBeWrittenFails) {
    // The same run succeeds with its plan written.
    ASSERT_FALSE(Install(true).empty());
    const fs::path disks = SAMPLE_DISKETTES;
    std::string diskettes;
    for (const char* disk : {"disk1", "disk2", "disk3"}) {
        diskettes += (diskettes.empty() ? "A=" : ",") + (disks / disk).string();
    }
    // After the -c text, the shell takes the next argument as $0, here the installer, and the rest
    // as "$@". exec replaces the shell, so the status is the installer's own. Writing to /dev/full
    // fails as on a full disk, while standard error is still captured.
    vt::testing::ProgramResult dry = vt::testing::RunProgram(
        "/bin/sh",
        {"-c", "exec \"$0\" \"$@\" >/dev/full", INSTALL_BINARY, "--batch", "--dry-run", "--floppy",
         diskettes, "--drive", "C=" + c().string(), "--answers", SAMPLE_ANSWERS},
        root_, root_, {{"TMPDIR", scratch().string()}});
    EXPECT_EQ(dry.status, 1) << dry.err;
    EXPECT_NE(dry.err.find("the plan cannot be written"), std::string::npos) << dry.err;
}

TEST_F(DryRunTest, OnAReadOnlyDriveThePlanFailsAsTheRealRunDoes) {
    // C: mounted read-only in a mount namespace of its own (where the host lets one be made).
    fs::create_directories(c() / "WINDOWS");
    // These directories have to be made now, since nothing can be created in C: once it is
    // read-only.
    fs::create_directories(c() / "TEMP");
    fs::create_directories(c() / "VNOTES");
    // $1 is drive C:, bound onto itself and then made read-only; if either step fails, the shell
    // ends with 99. After the shift, "$@" is the installer's command line, run for real first and
    // then with --dry-run added. The last echo succeeds, so a status other than 0 means that the
    // mount was not made, not that the installer failed.
    const std::string command =
        "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 99; shift; "
        "\"$@\"; echo \"status $?\"; \"$@\" --dry-run; echo \"status $?\"";
    const fs::path disks = SAMPLE_DISKETTES;
    std::string diskettes;
    for (const char* disk : {"disk1", "disk2", "disk3"}) {
        diskettes += (diskettes.empty() ? "A=" : ",") + (disks / disk).string();
    }
    // -r makes the user root within a new user namespace and -m adds a mount namespace, so the
    // mount needs no privileges and vanishes with the shell. "sh" fills $0, which leaves C: as $1.
    vt::testing::ProgramResult r = vt::testing::RunProgram(
        "/usr/bin/unshare",
        {"-rm", "/bin/sh", "-c", command, "sh", c().string(), INSTALL_BINARY, "--batch", "--floppy",
         diskettes, "--drive", "C=" + c().string(), "--answers", SAMPLE_ANSWERS},
        root_, root_, {{"TMPDIR", scratch().string()}});
    if (r.status != 0) {
        GTEST_SKIP() << "no read-only mount can be made here: " << r.err;
    }
    // The same boxes and the same outcome, the plan empty.
    EXPECT_EQ(vt::testing::SplitLines(r.out), (std::vector<std::string>{"status 1", "status 1"}));
    std::vector<std::string> lines = vt::testing::SplitLines(r.err);
    // Standard error holds the real run's lines followed by the dry run's. With equal outcomes
    // both halves are the same length, so the total must be even.
    ASSERT_EQ(lines.size() % 2, 0u) << r.err;
    const std::size_t half = lines.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        std::string dry = lines[half + i];
        if (std::size_t at = dry.find("dry run, nothing was changed: "); at != std::string::npos) {
            // Takes out the one phrase that a dry run adds; the rest of the line must match the
            // real run's word for word.
            dry.erase(at, std::string("dry run, nothing was changed: ").size());
        }
        EXPECT_EQ(dry, lines[i]);
    }
    // Equal halves could also be two empty ones; this requires the message that was meant to
    // appear.
    EXPECT_NE(r.err.find("INFO 66"), std::string::npos) << r.err;
}

TEST_F(DryRunTest, AWinIniThatIsALinkIsFollowedAsTheRealRunFollowsIt) {
    // A link inside C: to a WIN.INI elsewhere on C: is written there; one that leads out of C:
    // is refused.
    const fs::path outside = root_ / "outside.ini";
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside C:" : "out of C:");
        fs::remove_all(c());
        fs::create_directories(c() / "WINDOWS");
        vt::testing::WriteFile(c() / "CONFIG" / "WIN.INI", "[Desktop]\r\nWallpaper=none\r\n");
        vt::testing::WriteFile(outside, "[Desktop]\r\n");
        // Both targets are absolute. CONFIG\WIN.INI exists in either case, but the link leads to
        // it in the first one only.
        fs::create_symlink(inside ? fs::canonical(c()) / "CONFIG" / "WIN.INI" : outside,
                           c() / "WINDOWS" / "WIN.INI");
        const std::map<std::string, Entry> before = Tree(c());
        vt::testing::ProgramResult dry = InstallRun(true, scratch());
        EXPECT_TRUE(Tree(c()) == before) << "the dry run changed drive C:";
        vt::testing::ProgramResult real = InstallRun(false, scratch());
        EXPECT_EQ(dry.status, real.status) << dry.err;
        std::vector<std::string> plan = vt::testing::SplitLines(dry.out);
        if (!inside) {
            EXPECT_NE(real.status, 0);
            // Takes the real run's last error line from behind its first ": " and expects the same
            // text in the dry run, after the added phrase.
            EXPECT_NE(dry.err.find("dry run, nothing was changed: " +
                                   vt::testing::SplitLines(real.err).back().substr(
                                       vt::testing::SplitLines(real.err).back().find(": ") + 2)),
                      std::string::npos)
                << dry.err << real.err;
            // A refused run has no plan to look at, so the checks below are for the link that
            // stays inside C:.
            continue;
        }
        ASSERT_EQ(real.status, 0) << real.err;
        // The real run must write through the link, not put a file in its place.
        EXPECT_TRUE(fs::is_symlink(c() / "WINDOWS" / "WIN.INI"));
        // The size is read after the real run, so it is that of the file as finally written, which
        // the plan had to give beforehand.
        const std::string planned = "replace C:\\CONFIG\\WIN.INI " +
                                    std::to_string(fs::file_size(c() / "CONFIG" / "WIN.INI"));
        EXPECT_NE(std::find(plan.begin(), plan.end(), planned), plan.end()) << dry.out;
        // The change belongs to the link's target; the link's own name must not turn up in the
        // plan.
        EXPECT_EQ(dry.out.find("C:\\WINDOWS\\WIN.INI"), std::string::npos) << dry.out;
        // The file at the target holds just a [Desktop] section, so all three values count as new.
        EXPECT_EQ(
            ProfileLines(plan),
            (std::vector<std::string>{"WIN.INI [Vantrel Notes] Initials=JQR (new)",
                                      "WIN.INI [Vantrel Notes] ProgramDir=C:\\VNOTES (new)",
                                      "WIN.INI [Vantrel Notes] DataDir=C:\\VNOTES\\DATA (new)"}));
    }
}

}  // namespace
