// A dry run of the real programs: every drive is left byte for byte as it was (contents, modes
// and times), no scratch copy is left behind, and the plan it prints lists exactly what the real
// run then creates, replaces and deletes, in its text and in the transcript.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/platform_launch/json_check.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/vtlconv1/sample_directory.h"

namespace {

namespace fs = std::filesystem;

// Compares a dry run of the installer and of a converter with the real run that follows it on the
// same drive. Tree records each entry as an Entry with its kind, bytes, mode and time, so two
// equal trees mean that nothing was touched. Expected turns the trees before and after the real
// run into plan lines, which must equal those the dry run printed. The order matters: snapshot,
// dry run, check that nothing changed, real run, second snapshot. The fixture gives the programs a
// temporary directory of their own, where copies left behind can be found.
struct Entry {
    bool directory = false;
    std::string bytes;
    fs::perms perms{};
    struct timespec modified {};
    // A timespec has no equality of its own, so its two fields are compared, down to the
    // nanosecond; a file rewritten with the same bytes therefore still counts as changed.
    bool operator==(const Entry& o) const {
        return directory == o.directory && bytes == o.bytes && perms == o.perms &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Every entry below root by its relative path: kind, bytes, mode and time of the last write.
std::map<std::string, Entry> Tree(const fs::path& root) {
    // The root itself is not an entry: a change to its own mode or time goes unnoticed, while
    // those of the directories below it are compared.
    std::map<std::string, Entry> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        Entry entry;
        entry.directory = e.is_directory();
        if (!entry.directory) {
            entry.bytes = vt::testing::ReadFile(e.path());
        }
        // Mode and time are read without following a symbolic link, so they are those of the link
        // itself.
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
    // Turns a relative name into the DOS form the plan uses: "VNOTES/HELP" becomes C:\VNOTES\HELP.
    auto dos = [](std::string rel) {
        for (char& c : rel) {
            c = c == '/' ? '\\' : c;
        }
        return "C:\\" + rel;
    };
    // The union of both trees holds each name once and in byte order, which puts a directory
    // before its contents. The result is compared as a list, so the plan has to come in this order
    // too.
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
        // A name that is gone has no new size; its delete line gives the old one instead.
        std::string size = now != after.end() ? std::to_string(now->second.bytes.size()) : "";
        if (old == before.end()) {
            lines.push_back(now->second.directory ? "mkdir " + dos(name)
                                                  : "create " + dos(name) + " " + size);
        } else if (now == after.end()) {
            lines.push_back(old->second.directory ? "rmdir " + dos(name)
                                                  : "delete " + dos(name) + " " +
                                                        std::to_string(old->second.bytes.size()));
        } else if (!old->second.directory && old->second.bytes != now->second.bytes) {
            lines.push_back("replace " + dos(name) + " " + size);
        }
    }
    return lines;
}

class DryRunTest : public ::testing::Test {
  public:
    DryRunTest() : root_(vt::testing::FreshTestDirectory("dry")) {
        fs::create_directories(c());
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
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the name begins with the prefix.
            if (e.path().filename().string().rfind("vantrel-dry-run-", 0) == 0) {
                return false;
            }
        }
        return true;
    }

    vt::testing::ProgramResult Run(const std::string& program,
                                   const std::vector<std::string>& args) {
        // TMPDIR sends the copies of a dry run into the test's own directory, so NoCopiesLeft sees
        // those of this test and no others.
        return vt::testing::RunProgram(program, args, root_, root_,
                                       {{"TMPDIR", scratch().string()}});
    }

    // Installs the bundled sample into C: (a dry run, or the real one); the plan printed.
    std::vector<std::string> Install(bool dryRun, const fs::path& transcript = {}) {
        const fs::path disks = SAMPLE_DISKETTES;
        std::string diskettes;
        for (const char* disk : {"disk1", "disk2", "disk3"}) {
            // The first disk gets the drive letter and the others a comma, which gives one
            // argument of the form A=disk1,disk2,disk3.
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
        // A failed run is reported but does not stop the test, and the lines it printed are still
        // returned.
        EXPECT_EQ(r.status, 0) << r.err;
        return vt::testing::SplitLines(r.out);
    }

    fs::path root_;
};

// The plan's lines of files and directories (the WIN.INI lines apart).
std::vector<std::string> FileLines(const std::vector<std::string>& plan) {
    std::vector<std::string> out;
    for (const std::string& line : plan) {
        // Only lines about settings begin with this word. A line about the file itself begins with
        // its action, as in "create C:\WINDOWS\WIN.INI" and a size, and is kept.
        if (line.rfind("WIN.INI ", 0) != 0) {
            out.push_back(line);
        }
    }
    return out;
}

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
        // The exact setting lines the dry run must print, in order; settings that already have
        // their value are not listed.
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
             // A real installation comes first, so that the changes below have files to work on.
             t.Install(false);
             fs::path ini = t.c() / "WINDOWS" / "WIN.INI";
             std::string text = vt::testing::ReadFile(ini);
             // The length 12 covers "Initials=JQR". Were the text not there, replace would throw
             // for the position and the test would fail instead of going on with an unchanged
             // file.
             text.replace(text.find("Initials=JQR"), 12, "Initials=ABC");
             // A foreign section in front makes the file differ from what the installer wrote by
             // more than the one setting.
             vt::testing::WriteFile(ini, "[Desktop]\r\nWallpaper=none\r\n\r\n" + text);
             // The other content makes the plan replace this file, and the removal of KEYS.TXT
             // below makes it create that one.
             vt::testing::WriteFile(t.c() / "VNOTES" / "README.TXT", "an older README\r\n");
             fs::remove(t.c() / "VNOTES" / "HELP" / "KEYS.TXT");
             // A file the installation does not know, and read-only as well: it must get no line
             // in the plan and keep its mode through the dry run.
             vt::testing::WriteFile(t.c() / "VNOTES" / "NOTES.BAK", "kept\r\n");
             fs::permissions(t.c() / "VNOTES" / "NOTES.BAK", fs::perms::owner_read);
         },
         {"WIN.INI [Vantrel Notes] Initials=JQR (was: ABC)"}},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        fs::remove_all(c());
        fs::create_directories(c());
        run.prepare(*this);
        // Taken after the preparation, as this is the state both the dry run and the real run
        // start from.
        const std::map<std::string, Entry> before = Tree(c());

        // The transcript lies beside C: and not on it, or it would itself be a change to the
        // drive.
        fs::path transcript = root_ / "dry.jsonl";
        std::vector<std::string> plan = Install(true, transcript);
        EXPECT_TRUE(Tree(c()) == before) << "the dry run changed drive C:";
        EXPECT_TRUE(NoCopiesLeft()) << "the dry run left its copies";
        // Without this, a plan with no file lines would agree with a transcript that has none
        // either.
        EXPECT_FALSE(FileLines(plan).empty());
        EXPECT_EQ(ProfileLines(plan), run.profileLines);

        // The transcript holds the same plan, before its end.
        std::vector<std::string> events;
        // Each line of the transcript is a JSON value of its own and is parsed separately.
        for (const std::string& line : vt::testing::SplitLines(vt::testing::ReadFile(transcript))) {
            std::string error;
            std::optional<jsoncheck::Value> v = jsoncheck::Parse(line, error);
            ASSERT_TRUE(v) << error << ": " << line;
            // The action is looked up only once the event is known to be a plan, since Get returns
            // null for a member that is not there.
            if (v->Get("event")->string != "plan" || v->Get("action")->string == "win.ini") {
                continue;
            }
            const jsoncheck::Value* size = v->Get("size");
            // Rebuilds the printed form from the members: action, path and, where there is one,
            // the size. A mkdir line has none. JSON numbers are read as double, so the size is
            // made whole before it is printed.
            events.push_back(v->Get("action")->string + " " + v->Get("path")->string +
                             (size ? " " + std::to_string(static_cast<long>(size->number)) : ""));
        }
        EXPECT_EQ(events, FileLines(plan));

        Install(false);
        // The drive is read again only now, after the real installation, and the difference must
        // be what the dry run announced.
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
        // Both spellings name the same directory on C:, and the plan is expected to use the DOS
        // path for either.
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
        // Makes sure the conversion did change something, as two empty lists would be equal as
        // well.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(vt::testing::SplitLines(dry.out), expected);
    }
}

TEST_F(DryRunTest, TheWorkingDirectoryIsTakenInTheCopyOfItsDrive) {
    fs::create_directories(c() / "DATA");
    fs::path log = root_ / "run.log";
    vt::testing::ProgramResult dry = vt::testing::RunProgram(
        VTLCONV1_BINARY,
        {"--batch", "--dry-run", "--drive", "C=" + c().string(), "--log", log.string()},
        c() / "DATA", root_, {{"TMPDIR", scratch().string()}});
    // The program is started inside the DATA directory of C: and must report it as C:\DATA,
    // although the drive it works on is a copy somewhere else.
    EXPECT_NE(vt::testing::ReadFile(log).find("directories: working C:\\DATA,"), std::string::npos)
        << vt::testing::ReadFile(log);
    EXPECT_TRUE(NoCopiesLeft()) << dry.err;
}

TEST_F(DryRunTest, AHostPathOnNoCopiedDriveIsRefused) {
    // A data directory reached only through the host's root (Z:) is not copied: a dry run
    // on it is refused, and leaves it as it was.
    const vtlconv1::testing::SampleDirectory sample = vtlconv1::testing::MakeSampleDirectory({});
    // A sibling of C, so the path lies outside the only drive that is given.
    fs::path data = root_ / "elsewhere";
    fs::create_directories(data);
    vtlconv1::testing::WriteSampleInput(sample, data);
    const std::map<std::string, Entry> before = Tree(data);
    vt::testing::ProgramResult dry =
        Run(VTLCONV1_BINARY,
            {"--batch", "--dry-run", "--drive", "C=" + c().string(), "--", data.string()});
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
    // The child leaves through _exit, which runs none of the exit handlers it inherited from the
    // test program.
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // The child has been waited for, so its id no longer belongs to a process; before that it
    // would still exist as a zombie. The id in the name tells whose copy it is.
    fs::path left = scratch() / ("vantrel-dry-run-" + std::to_string(ended) + "-abcdef");
    fs::path running = scratch() / ("vantrel-dry-run-" + std::to_string(::getpid()) + "-abcdef");
    for (const fs::path& dir : {left, running}) {
        vt::testing::WriteFile(dir / "C" / "DATA" / "FILE.TXT", "x");
        // Entries cannot be removed from a directory without write permission, so clearing away
        // the dead run's copy takes more than a plain delete.
        fs::permissions(dir / "C" / "DATA", fs::perms::owner_read | fs::perms::owner_exec);
    }
    // No data directory is given, and the status is not checked: only the clearing of old copies
    // matters here.
    vt::testing::ProgramResult dry =
        Run(VTLCONV1_BINARY, {"--batch", "--dry-run", "--drive", "C=" + c().string()});
    EXPECT_FALSE(fs::exists(left)) << dry.err;
    EXPECT_TRUE(fs::exists(running / "C" / "DATA" / "FILE.TXT"));
    // Write permission is given back so that the fixture's destructor can remove the tree.
    fs::permissions(running / "C" / "DATA", fs::perms::owner_all);
}

}  // namespace
