// WIN.INI through the file services: reading, cutting, creating and replacing the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "kernel_machine.h"
#include "platform/kernel/kernel.h"

namespace win {
namespace {

using testing_support::FreshHostDirectory;
using testing_support::KernelMachine;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Several tests rely on the odd spots here: blanks round keys and values, a quoted value ending in
// a backslash, section names in mixed case, and a comment line after the last key. Changing a byte
// means redoing the exact strings expected after a flush and the cut lengths.
const std::string kWinIni =
    ";Comments stay\r\n"
    "[Windows]\r\n"
    "Load =  clock.exe \r\n"
    "\r\n"
    "[VANTREL]\r\n"
    "   data   =   \"C:\\VANTREL\\\"   \r\n"
    ";   the end\r\n";

class Profile : public KernelMachine {
  protected:
    // The host's path to the file that the tested functions name C:\WINDOWS\WIN.INI, so a test can
    // set up and check the bytes without going through them.
    std::filesystem::path winIni() const { return c_ / "WINDOWS" / "WIN.INI"; }
    // Sorted because a directory iterator gives no fixed order. Tests compare the whole listing,
    // so a temporary file left beside WIN.INI fails them as surely as a missing one.
    std::vector<std::string> WindowsDirectoryListing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(c_ / "WINDOWS")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Profile, ReadsThroughTheWindowsDirectory) {
    WriteHostFile(winIni(), kWinIni);
    EXPECT_EQ(WinIniPath(), "C:\\WINDOWS\\WIN.INI");
    // Section and key match whatever their case. The blanks and the pair of quotes round the value
    // go, but the backslash before the closing quote stays.
    EXPECT_EQ(GetProfileString("vantrel", "DATA", "none", 128), "C:\\VANTREL\\");
    EXPECT_EQ(GetProfileString("windows", "load", "", 128), "clock.exe");
    EXPECT_EQ(GetProfileString("windows", "missing", "dflt", 128), "dflt");
    EXPECT_EQ(GetProfileString("nosection", "load", "dflt", 128), "dflt");
    // Keys come back as the file spells them, here "data", not as a caller would ask for them.
    EXPECT_EQ(GetProfileKeys("Vantrel"), (std::vector<std::string>{"data"}));
}

TEST_F(Profile, FindsAHostFileSpelledInLowerCase) {
    // On a host that tells case apart this is another name than WIN.INI, so the read succeeds only
    // if the lookup ignores case.
    WriteHostFile(c_ / "WINDOWS" / "win.ini", kWinIni);
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "none", 128), "C:\\VANTREL\\");
}

TEST_F(Profile, CutsTheResultToTheBufferSize) {
    WriteHostFile(winIni(), kWinIni);
    // The size counts a terminating zero, so at most size - 1 characters return: 5 gives the four
    // of "C:\V". The full value has 11 characters, so 12 holds it and 11 drops the last backslash.
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 5), "C:\\V");
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 12), "C:\\VANTREL\\");
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 11), "C:\\VANTREL");
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 1), "");
    // Zero must be handled apart from the rest, since size - 1 would wrap round in unsigned
    // arithmetic.
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 0), "");
    // A default is cut by the same rule as a value found in the file.
    EXPECT_EQ(GetProfileString("Vantrel", "Nope", "default", 4), "def");
}

TEST_F(Profile, AMissingFileReadsAsEmptyAndIsMadeByTheFirstWrite) {
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "dflt", 128), "dflt");
    EXPECT_TRUE(GetProfileKeys("Vantrel").empty());
    EXPECT_FALSE(std::filesystem::exists(winIni()));
    ASSERT_TRUE(WriteProfileString("Vantrel", "Data", "C:\\PIM"));
    EXPECT_FALSE(std::filesystem::exists(winIni()));  // kept until the run's writes go
    // The pending write is already seen by reads in this process, though the disk holds no file
    // yet.
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "dflt", 128), "C:\\PIM");
    ASSERT_TRUE(FlushProfile()) << ProfileError();
    EXPECT_EQ(ReadHostFile(winIni()), "[Vantrel]\r\nData=C:\\PIM\r\n");
    EXPECT_EQ(WindowsDirectoryListing(), (std::vector<std::string>{"SYSTEM", "WIN.INI"}));
}

TEST_F(Profile, AWriteKeepsEveryOtherByte) {
    WriteHostFile(winIni(), kWinIni);
    // The key exists, so only its value changes: the file's spelling "data" and the blanks up to
    // the value stay, while the old quotes and the blanks after them go.
    ASSERT_TRUE(WriteProfileString("VanTrel", "DATA", "D:\\NEW"));
    // A new key goes after the last key of its section and before the empty line that ends it, so
    // Beep lands right under Load.
    ASSERT_TRUE(WriteProfileString("windows", "Beep", "yes"));
    // A new section is added at the end of the file, with an empty line before it.
    ASSERT_TRUE(WriteProfileString("Install", "Dir1", "c:\\vantrel"));
    EXPECT_EQ(ReadHostFile(winIni()), kWinIni);
    ASSERT_TRUE(FlushProfile()) << ProfileError();
    EXPECT_EQ(ReadHostFile(winIni()),
              ";Comments stay\r\n"
              "[Windows]\r\n"
              "Load =  clock.exe \r\n"
              "Beep=yes\r\n"
              "\r\n"
              "[VANTREL]\r\n"
              "   data   =   D:\\NEW\r\n"
              ";   the end\r\n"
              "\r\n"
              "[Install]\r\n"
              "Dir1=c:\\vantrel\r\n");
    EXPECT_EQ(GetProfileKeys("windows"), (std::vector<std::string>{"Load", "Beep"}));
    // No temporary file is left beside it.
    EXPECT_EQ(WindowsDirectoryListing(), (std::vector<std::string>{"SYSTEM", "WIN.INI"}));
}

TEST_F(Profile, AWriteThatCannotBeMadeLeavesTheFile) {
    WriteHostFile(winIni(), kWinIni);
    // Written as it stands, this value would start a second [windows] section with its own load
    // key. The call itself refuses it, so nothing is left pending for a flush.
    EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "a\r\n[windows]\r\nload=x"));
    EXPECT_EQ(ReadHostFile(winIni()), kWinIni);
    ASSERT_TRUE(dos::SetReadOnly("C:\\WINDOWS\\WIN.INI", true));
    // The read-only mark also makes the write call fail at once, not a later flush.
    EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "D:\\NEW"));
    EXPECT_EQ(ReadHostFile(winIni()), kWinIni);
    EXPECT_EQ(WindowsDirectoryListing(), (std::vector<std::string>{"SYSTEM", "WIN.INI"}));
    ASSERT_TRUE(dos::SetReadOnly("C:\\WINDOWS\\WIN.INI", false));
}

TEST_F(Profile, AFileThatCannotBeReadIsNotOverwritten) {
    WriteHostFile(winIni(), kWinIni);
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads every file";
    }
    ASSERT_EQ(::chmod(winIni().c_str(), 0), 0);
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "dflt", 128), "dflt");
    // An unreadable file must not be taken for a missing one: a write that started from empty text
    // would replace all its lines with a single key.
    EXPECT_FALSE(WriteProfileString("Vantrel", "Other", "x"));
    // The mode is given back first because the check below has to open the file itself.
    ASSERT_EQ(::chmod(winIni().c_str(), 0644), 0);
    EXPECT_EQ(ReadHostFile(winIni()), kWinIni);
}

TEST_F(Profile, AWinIniThatIsADirectoryIsNotReplaced) {
    // The entry inside makes the directory non-empty, and its survival shows that nothing was
    // cleared away to make room for a file.
    std::filesystem::create_directories(winIni() / "KEEP");
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "dflt", 128), "dflt");
    EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(winIni() / "KEEP"));
    EXPECT_EQ(WindowsDirectoryListing(), (std::vector<std::string>{"SYSTEM", "WIN.INI"}));
}

TEST_F(Profile, AnOversizedWinIniIsNotReadNorReplaced) {
    WriteHostFile(winIni(), kWinIni);
    // One mebibyte over the limit of 16777216 bytes that ProfileErrorSaysWhy expects in the
    // message.
    const std::uintmax_t size = 17 * 1024 * 1024;
    std::filesystem::resize_file(winIni(), size);  // sparse: costs no disk
    // The start of the file still holds a valid Data key, so getting the default shows that not
    // even the first part is used.
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "dflt", 128), "dflt");
    EXPECT_TRUE(GetProfileKeys("Vantrel").empty());
    EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "x"));
    EXPECT_EQ(std::filesystem::file_size(winIni()), size);
    EXPECT_EQ(ReadHostFile(winIni()).substr(0, kWinIni.size()), kWinIni);
}

TEST_F(Profile, AMissingWindowsDirectoryFailsTheWrite) {
    std::filesystem::remove_all(c_ / "WINDOWS");
    // The write reports the failure itself and does not create the directory.
    EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "x"));
    EXPECT_FALSE(std::filesystem::exists(c_ / "WINDOWS"));
}

TEST_F(Profile, ReadsAsWindowsDoesFilesOfOtherTools) {
    // Lines here end in a bare carriage return. Reads must split on it, and the added key must end
    // the same way so that the file keeps one style.
    WriteHostFile(winIni(), "[Vantrel]\rData=C:\\PIM\r[Other]\rKey=1\r");
    EXPECT_EQ(GetProfileString("Vantrel", "Data", "", 128), "C:\\PIM");
    EXPECT_EQ(GetProfileString("Other", "Key", "", 128), "1");
    // Trailing blanks are taken off a default too: nine characters go in and seven come back.
    const std::string dflt = GetProfileString("Vantrel", "Missing", "default  ", 128);
    EXPECT_EQ(dflt, "default");
    EXPECT_EQ(dflt.size(), 7u);
    ASSERT_TRUE(WriteProfileString("Vantrel", "New", "v"));
    ASSERT_TRUE(FlushProfile()) << ProfileError();
    EXPECT_EQ(ReadHostFile(winIni()), "[Vantrel]\rData=C:\\PIM\rNew=v\r[Other]\rKey=1\r");
}

TEST_F(Profile, AWriteKeepsTheFilesModeAndWritesThroughALinkInsideTheDrive) {
    WriteHostFile(c_ / "CONFIG" / "MY.INI", kWinIni);
    // An unusual mode, so that finding it after the flush means it was carried over from the old
    // file and did not come from the defaults for new files.
    ASSERT_EQ(::chmod((c_ / "CONFIG" / "MY.INI").c_str(), 0604), 0);
    // The target is relative to WINDOWS, where the link lies. Replacing the link's own name would
    // leave a plain file there and MY.INI unchanged, so the write has to go to the file the link
    // leads to.
    std::filesystem::create_symlink("../CONFIG/MY.INI", winIni());
    ASSERT_TRUE(WriteProfileString("Install", "Dir", "C:\\APP")) << ProfileError();
    ASSERT_TRUE(FlushProfile()) << ProfileError();
    EXPECT_TRUE(std::filesystem::is_symlink(winIni()));
    EXPECT_EQ(ReadHostFile(c_ / "CONFIG" / "MY.INI"), kWinIni + "\r\n[Install]\r\nDir=C:\\APP\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((c_ / "CONFIG" / "MY.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(GetProfileString("install", "dir", "", 128), "C:\\APP");
    EXPECT_TRUE(ProfileError().empty());
}

// A process that swaps the new file beside WIN.INI for a link to a file inside the drive, and
// then flips that link between that file and one outside the drive, again and again while
// WIN.INI is replaced, never gets the outside file to take WIN.INI's mode.
TEST_F(Profile, ALinkSwappedInForTheNewFileNeverTakesItsMode) {
    namespace fs = std::filesystem;
    const fs::path outside = FreshHostDirectory("swap-outside") / "KEEP.TXT";
    WriteHostFile(outside, "mine");
    // Differs from WIN.INI's 0644, so a mode set through the link would show up in the final
    // check.
    ASSERT_EQ(::chmod(outside.c_str(), 0600), 0);
    const fs::path dir = c_ / "WINDOWS";
    const fs::path inside = dir / "INSIDE.TXT";
    WriteHostFile(inside, "inside");
    WriteHostFile(winIni(), kWinIni);
    ASSERT_EQ(::chmod(winIni().c_str(), 0644), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        // Puts a link to `to` under `name` in one step.
        auto place = [&dir](const fs::path& to, const fs::path& name) {
            // A link cannot be created over an existing name, so it is made under a spare name and
            // renamed into place. Errors are dropped because the main thread renames and removes
            // the same files meanwhile.
            std::error_code ec;
            const fs::path link = dir / "swap.lnk";
            fs::remove(link, ec);
            fs::create_symlink(to, link, ec);
            fs::rename(link, name, ec);
        };
        while (!done) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir, ec)) {
                const std::string name = entry.path().filename().string();
                // Only names of the form ~00GYM07.$$$ are taken, which leaves out WIN.INI,
                // INSIDE.TXT and the spare link swap.lnk.
                if (name.front() != '~' || !name.ends_with(".$$$")) {
                    continue;
                }
                place(inside, entry.path());
                // Even flips point outside the drive and odd ones inside, so a full round of
                // twenty ends on the inside file.
                for (int flip = 0; flip < 20 && !done; ++flip) {
                    place(flip % 2 == 0 ? outside : inside, entry.path());
                }
            }
        }
    });
    constexpr int kReplaces = 200;
    for (int i = 0; i < kReplaces; ++i) {
        // The results are ignored on purpose: a replace may fail while its file is being swapped.
        // Only the outside file is judged.
        WriteProfileString("Swap", "Key", std::to_string(i));
        FlushProfile();
    }
    // Must come before the join, or the thread would loop for ever; the join in turn must come
    // before the locals it holds by reference go away.
    done = true;
    swapper.join();
    struct stat st {};
    // lstat does not follow links, so this is the mode of the outside file itself.
    ASSERT_EQ(::lstat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadHostFile(outside), "mine");
}

// Why a write or a read did not do its work, in the host's words; a WIN.INI that is not there
// is no failure.
TEST_F(Profile, ProfileErrorSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Holds a real Data key, so a read that followed the link out of the drive would return its
    // value instead of "none".
    const std::filesystem::path outside = FreshHostDirectory("outside") / "WIN.INI";
    WriteHostFile(outside, kWinIni);
    const std::vector<Case> cases = {
        {"read-only",
         [&] {
             WriteHostFile(winIni(), kWinIni);
             ASSERT_TRUE(dos::SetReadOnly("C:\\WINDOWS\\WIN.INI", true));
         },
         "Permission denied"},
        {"directory", [&] { std::filesystem::create_directories(winIni()); }, "Is a directory"},
        {"oversized",
         [&] {
             WriteHostFile(winIni(), kWinIni);
             // The smallest size over the limit: one byte more than 16777216.
             std::filesystem::resize_file(winIni(), 16 * 1024 * 1024 + 1);
         },
         "File too large (more than 16777216 bytes)"},
        {"link out of the drive", [&] { std::filesystem::create_symlink(outside, winIni()); },
         "it leads outside drive C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the errors of the first pass, where there is no WIN.INI to change yet.
        std::error_code ec;
        std::filesystem::permissions(winIni(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(winIni());
        EXPECT_EQ(GetProfileString("Vantrel", "Data", "none", 128), "none");
        // From the second case on, this also shows that a read without failure clears the reason
        // left by the case before.
        EXPECT_EQ(ProfileError(), "");  // no WIN.INI yet
        c.make();
        EXPECT_FALSE(WriteProfileString("Vantrel", "Data", "x"));
        EXPECT_EQ(ProfileError(), c.reason);
        // A read-only file can still be read, so it would give its real value and not "none". The
        // name is made a string to compare text, not pointers.
        if (std::string(c.name) != "read-only") {
            EXPECT_EQ(GetProfileString("Vantrel", "Data", "none", 128), "none");
            EXPECT_EQ(ProfileError(), c.reason);
        }
    }
    EXPECT_EQ(ReadHostFile(outside), kWinIni);
}

// Writers in twenty processes at once, half of them with a runtime directory of their own (as
// two users, or runs with and without XDG_RUNTIME_DIR, have): each one's keys are all there at
// the end.
TEST_F(Profile, TwentyWritersAtOnceKeepEveryKey) {
    constexpr int kWriters = 20;
    constexpr int kKeys = 5;
    const std::filesystem::path runtimes = FreshHostDirectory("writers-runtime");
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const std::filesystem::path own = runtimes / std::to_string(w);
        std::filesystem::create_directories(own);
        const pid_t pid = ::fork();
        // The child leaves through _exit so that it never returns into the test runner or takes
        // down the fixture it shares with its parent. Its exit code carries the result.
        if (pid == 0) {
            // Odd writers get separate runtime directories and even ones keep the inherited
            // setting, so keeping writers apart cannot depend on one shared runtime directory.
            if (w % 2 == 1) {
                ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
            }
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                if (!WriteProfileString("Writer" + std::to_string(w), "Key" + std::to_string(k),
                                        std::to_string(w * 100 + k))) {
                    ok = false;
                    std::cerr << "writer " << w << ": " << ProfileError() << '\n';
                }
            }
            // A flush has to work from the file as it is by then: writing back an earlier copy
            // would drop the sections other processes have added since.
            if (!FlushProfile()) {
                ok = false;
                std::cerr << "writer " << w << ": " << ProfileError() << '\n';
            }
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit code means something only after a normal exit, so a writer killed by a signal
        // fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            // Each value names its writer and key, such as 304 for key 4 of writer 3, so mixed-up
            // entries show as well as lost ones. The parent wrote nothing itself, so these come
            // from the file.
            EXPECT_EQ(
                GetProfileString("Writer" + std::to_string(w), "Key" + std::to_string(k), "", 128),
                std::to_string(w * 100 + k));
        }
    }
    EXPECT_EQ(WindowsDirectoryListing(), (std::vector<std::string>{"SYSTEM", "WIN.INI"}));
}

class RootProfile : public KernelMachine {
  protected:
    // Set in the constructor because the test framework runs it before SetUp, where the machine
    // starts by default.
    RootProfile() { config_.windowsDirectory = "C:\\"; }
};

TEST_F(RootProfile, WinIniInTheRoot) {
    // The directory already ends in a backslash, and joining must not add a second one.
    EXPECT_EQ(WinIniPath(), "C:\\WIN.INI");
    ASSERT_TRUE(WriteProfileString("s", "k", "v"));
    ASSERT_TRUE(FlushProfile()) << ProfileError();
    // In a new file the first section gets no empty line before it, unlike one added after
    // existing text.
    EXPECT_EQ(ReadHostFile(c_ / "WIN.INI"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(GetProfileString("S", "K", "", 10), "v");
}

}  // namespace
}  // namespace win

namespace win {
namespace {

class FullDiskProfile : public testing_support::KernelMachine {
  protected:
    FullDiskProfile() {
        // Holds back the start so that the test can put WIN.INI on the drive first and then call
        // Start() itself.
        startInSetUp_ = false;
        dosConfig_.freeLimit['C'] = 16;
    }
};

TEST_F(FullDiskProfile, AWriteThatDoesNotFitLeavesTheFile) {
    const std::filesystem::path winIni = c_ / "WINDOWS" / "WIN.INI";
    testing_support::WriteHostFile(winIni, kWinIni);
    Start();
    // Both writes succeed because they are only kept in memory; space is first needed by the
    // flush, which is where the failure is reported.
    ASSERT_TRUE(WriteProfileString("Vantrel", "Data", "C:\\A\\LONGER\\PATH\\THAN\\SIXTEEN"));
    ASSERT_TRUE(WriteProfileString("Vantrel", "Other", "1"));
    EXPECT_FALSE(FlushProfile());
    EXPECT_EQ(ProfileError(), "No space left on device");
    EXPECT_EQ(testing_support::ReadHostFile(winIni), kWinIni);  // none of the two keys
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c_ / "WINDOWS"),
                            std::filesystem::directory_iterator()),
              2);  // SYSTEM and WIN.INI: the new file was removed
}

}  // namespace
}  // namespace win
