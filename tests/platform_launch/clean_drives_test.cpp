// Each program run for real leaves in its drives only what it wrote there through DOS: no
// record of its own (the running instances live in the runtime directory, which the last
// instance empties), and nothing at all on drives it only reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/instance_registry.h"
#include "tests/vtlconv1/sample_directory.h"
#include "tests/vtlimage/data_fixtures.h"

// Starts the real installer and converters as child processes on a drive C: built below the test's
// temporary directory, then compares the names left there with a sorted list. The fixture builds a
// fresh root for each test, Run points the program's runtime directory into that root, and Tree
// and Names turn a directory into data that can be compared. Drive C: is compared by names alone,
// the sample diskettes by their bytes as well. Each successful run is followed by a check that the
// runtime directory has lost its record for C:.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every entry under dir by its relative path: a file's bytes, "<dir>" for a directory.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    // The map sorts by name, so two trees compare equal whatever order the file system lists them
    // in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // generic_string separates with '/', which is what the expected names such as
        // "VNOTES/DATA" are written with.
        const std::string name = fs::relative(entry.path(), dir).generic_string();
        if (entry.is_directory()) {
            entries[name] = "<dir>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            // Indexing creates the entry first, so an empty file still shows up by name.
            entries[name].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

// Keeps the map's order, so the result can be compared directly with a vector put through
// std::sort.
std::vector<std::string> Names(const std::map<std::string, std::string>& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) {
        names.push_back(name);
    }
    return names;
}

// C: and the runtime directory lie side by side under one root, so a record in the runtime
// directory never shows up in the tree of C:.
class CleanDrivesTest : public ::testing::Test {
  protected:
    CleanDrivesTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep tests that run at the same time out of each
        // other's directories.
        root_ = fs::path(::testing::TempDir()) /
                ("vt_clean_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(c());
        fs::create_directories(runtime());
    }
    ~CleanDrivesTest() override {
        std::error_code ec;
        // The overload with an error code does not throw, which a destructor must not do.
        fs::remove_all(root_, ec);
    }

    fs::path c() const { return root_ / "C"; }
    fs::path runtime() const { return root_ / "runtime"; }

    // Runs a program in batch mode with the test's runtime directory; its exit status.
    int Run(std::vector<std::string> args) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            // Drops the inherited setting, 16 characters long with its '=', so that the one added
            // below is the sole entry of that name.
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) {
                env.emplace_back(*e);
            }
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtime().string());
        std::vector<char*> argv;
        for (std::string& a : args) {
            // argv and envp point into the strings of args and env, so neither vector may change
            // until the program has been started.
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a program that asks for input gets end of file instead of
        // waiting. Standard error stays inherited and shows in the test's output.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn does not search PATH, so the first argument must be a usable path. It
        // returns its error as a number.
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program ended by a signal gives -1, which no exit status (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The runtime directory keeps no record of the machine once its run ended.
    void ExpectRuntimeEmptied() {
        // The directory itself must exist: this shows that the program used this runtime
        // directory, without which the missing record would prove nothing.
        EXPECT_TRUE(fs::is_directory(runtime() / "vantrel-tools"));
        // The key comes from the canonical path, and fs::canonical throws on a missing path, so C:
        // must still exist here.
        EXPECT_FALSE(fs::exists(runtime() / "vantrel-tools" /
                                win::InstanceRegistry::MachineKey(fs::canonical(c()))));
    }

    fs::path root_;
};

TEST_F(CleanDrivesTest, TheInstallerLeavesTheInstallationAndWinIniAndNothingOnTheDiskettes) {
    const fs::path disks = SAMPLE_DISKETTES;
    // The diskettes are used in place, not copied, so their contents have to be read before the
    // run.
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const char* disk : {"disk1", "disk2", "disk3"}) {
        before[disk] = Tree(disks / disk);
    }
    ASSERT_EQ(Run({INSTALL_BINARY, "--batch", "--floppy",
                   "A=" + (disks / "disk1").string() + "," + (disks / "disk2").string() + "," +
                       (disks / "disk3").string(),
                   "--drive", "C=" + c().string(), "--answers", SAMPLE_ANSWERS}),
              0);
    // The fixture leaves C: empty, so whatever is found there, TEMP and WINDOWS included, came
    // from the run.
    std::vector<std::string> expected = {
        "TEMP",
        "VNOTES",
        "VNOTES/DATA",
        "VNOTES/DATA/CARDS.DAT",
        "VNOTES/DATA/INDEX.DAT",
        "VNOTES/DATA/TEMPLATE.DAT",
        "VNOTES/DATA/WORDS.TXT",
        "VNOTES/DOCS",
        "VNOTES/DOCS/CHANGES.TXT",
        "VNOTES/DOCS/LICENSE.TXT",
        "VNOTES/EXAMPLES",
        "VNOTES/EXAMPLES/LETTER.TXT",
        "VNOTES/EXAMPLES/RECIPE.TXT",
        "VNOTES/EXAMPLES/TODO.TXT",
        "VNOTES/HELP",
        "VNOTES/HELP/CARDS.TXT",
        "VNOTES/HELP/KEYS.TXT",
        "VNOTES/HELP/START.TXT",
        "VNOTES/README.TXT",
        "VNOTES/VNOTES.EXE",
        "VNOTES/VNOTES.HLP",
        "WINDOWS",
        "WINDOWS/WIN.INI",
    };
    // The sample data directory that the build made.
    for (const auto& e : fs::directory_iterator(SAMPLE_DATA)) {
        expected.push_back("VNOTES/DATA/" + e.path().filename().string());
    }
    // Directory iteration has no fixed order, and the names just added stand at the end of the
    // list.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Tree(c())), expected);
    for (const auto& [disk, tree] : before) {
        EXPECT_EQ(Tree(disks / disk), tree) << disk;
    }
    ExpectRuntimeEmptied();
}

TEST_F(CleanDrivesTest, TheConvertersLeaveTheirDataDirectoryAndNothingElse) {
    struct Case {
        const char* what;
        const char* binary;
        // Writes the data directory; returns the names it must hold after the run.
        std::function<std::vector<std::string>(const fs::path& data)> prepare;
    };
    const Case cases[] = {
        {"vtlconv1", VTLCONV1_BINARY,
         [](const fs::path& data) {
             const vtlconv1::testing::SampleDirectory sample =
                 vtlconv1::testing::MakeSampleDirectory({});
             vtlconv1::testing::WriteSampleInput(sample, data);
             std::vector<std::string> names;
             for (const auto& [name, bytes] : sample.expected) {
                 // Just the names are taken from the sample's expected files; their bytes are not
                 // compared here.
                 names.push_back(name);
             }
             return names;
         }},
        {"vtlimage", VTLIMAGE_BINARY,
         [](const fs::path& data) {
             using namespace vtlimage::testing;
             // The three files written here are also the three names returned: the run may add
             // none.
             WriteHostFile(data / "objects.pim", ObjectsFile({{"People", 1, {{3, "Photo", 13}}}}));
             WriteHostFile(data / EntryFileName(0), EntryFile({"Alice"}));
             WriteHostFile(data / ImageName(0, 0, 3), Serialize(RandomImage(37, 11, 6, 4, 1)));
             return std::vector<std::string>{EntryFileName(0), ImageName(0, 0, 3), "objects.pim"};
         }},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        // The fixture prepares C: once per test, so each case has to clear what the one before it
        // left.
        fs::remove_all(c());
        fs::create_directories(c() / "DATA");
        std::vector<std::string> expected = {"DATA"};
        for (const std::string& name : run.prepare(c() / "DATA")) {
            // The names come back relative to the data directory: "objects.pim" becomes
            // "DATA/objects.pim".
            expected.push_back("DATA/" + name);
        }
        expected.insert(expected.end(), {"TEMP", "WINDOWS"});
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(Run({run.binary, "--batch", "--drive", "C=" + c().string(), "--", "C:\\DATA"}),
                  0);
        EXPECT_EQ(Names(Tree(c())), expected);
        ExpectRuntimeEmptied();
    }
}

}  // namespace
