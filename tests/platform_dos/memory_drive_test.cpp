// A drive held in memory gives the file services the same results and the same DOS errors as a
// drive over a host directory; WIN.INI and the program's instance work on a memory drive C:.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/instance_registry.h"
#include "platform/kernel/kernel.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/machine/test_machine.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::MachineSetup;
using vt::testing::TestMachine;

constexpr uint64_t kFree = 100000;  // bytes free on drive C: at start

std::span<const std::byte> Bytes(std::string_view s) {
    return std::as_bytes(std::span<const char>(s.data(), s.size()));
}

// What the services returned, one line per call, with the DOS error after each.
class Log {
  public:
    // The call under test is evaluated as the argument, so it has finished before the body asks
    // for LastError. The error therefore belongs to that call, provided no other DOS call stands
    // in the same argument list. Handles and bools are logged as numbers, so the two drives must
    // also hand out equal handle values.
    template <typename T>
    void Put(std::string_view what, T result) {
        lines_.push_back(std::string(what) + " -> " + std::to_string(result) + " [" +
                         std::to_string(static_cast<int>(dos::LastError())) + "]");
    }
    // Carries no error code, unlike Put. A caller that wants the error has to place it in the
    // text, as Search does.
    void Text(std::string_view what, std::string_view text) {
        lines_.push_back(std::string(what) + " -> \"" + std::string(text) + "\"");
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    // The lines are compared in order, so an additional or absent call shows up as well as a
    // different result.
    std::vector<std::string> lines_;
};

// Opens by name with a handle of its own, so it starts at the first byte whatever other handles
// are doing. A failed open gives a marker text instead of an empty string, which keeps a missing
// file apart from an empty one in the log.
std::string ReadAll(std::string_view path) {
    dos::File f(dos::Open(path, dos::kRead));
    if (!f) {
        return "<cannot open>";
    }
    std::string out;
    std::array<std::byte, 256> buffer{};
    // Ends at 0 for the end of the file and also at a negative result for a failed read, so an
    // error in the middle yields the bytes read so far and no sign of the failure.
    for (int64_t n; (n = dos::Read(f.get(), buffer)) > 0;) {
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    return out;
}

// Creates or empties the file, writes once and closes it when f goes out of scope. There is no
// check on the create: when it fails, the write still runs on the handle f holds and its result
// and error are what gets logged.
void Put(Log& log, std::string_view path, std::string_view bytes) {
    dos::File f(dos::Create(path));
    log.Put(std::string("write ") + std::string(path), dos::Write(f.get(), Bytes(bytes)));
}

// Every entry a search lists: name, attributes and size.
void Search(Log& log, std::string_view pattern, unsigned attrib) {
    dos::FindData data;
    std::string found;
    int rc = dos::FindFirst(pattern, attrib, data);
    // Taken straight after FindFirst, before FindNext can change it. The error that ends the
    // listing is not recorded.
    found += "(" + std::to_string(static_cast<int>(dos::LastError())) + ") ";
    // Entries are joined in the order the search gives them, so a memory drive has to list files
    // in the same order as a host drive, not just the same set.
    for (; rc == 0; rc = dos::FindNext(data)) {
        found +=
            data.name + "/" + std::to_string(data.attrib) + "/" + std::to_string(data.size) + " ";
    }
    log.Text(std::string("search ") + std::string(pattern) + " " + std::to_string(attrib), found);
}

// The name becomes part of the test's name in googletest, so it must be unique and made of
// letters, digits and underscores only. The function must reach its files on drive C: and report
// through the Log alone, since it runs on both kinds of drive.
struct Scenario {
    const char* name;
    std::function<void(Log&)> run;
};

// The list is a static inside the function, so it is built at the first call and does not depend
// on the order in which other static objects are set up.
const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"CreateWriteSeekRead",
         [](Log& log) {
             dos::File f(dos::Create("C:\\NEW.TXT"));
             log.Put("create", f.get());
             log.Put("write", dos::Write(f.get(), Bytes("hello world")));
             // The file holds 11 bytes; position 6 is the "w", so the read of 5 returns "world"
             // and leaves the position at 11.
             log.Put("seek", dos::Seek(f.get(), 6, dos::Whence::Begin));
             std::array<std::byte, 5> five{};
             log.Put("read", dos::Read(f.get(), five));
             log.Text("read bytes", std::string(reinterpret_cast<const char*>(five.data()), 5));
             // From position 11 this asks for -9, a place before the first byte.
             log.Put("seek before the start", dos::Seek(f.get(), -20, dos::Whence::Current));
             log.Put("length", dos::Length(f.get()));
             log.Put("cut", dos::SetLength(f.get(), 5));
             log.Put("end", dos::Seek(f.get(), 0, dos::Whence::End));
             // The file was cut to the 5 bytes of "hello" and grows to 8, so the later ReadAll
             // also compares the 3 bytes that the extension added.
             log.Put("extend", dos::SetLength(f.get(), 8));
             log.Put("flush", dos::Flush(f.get()));
             // release gives up ownership, so that the handle is closed once, here, with its
             // result logged, and not again by the destructor of f.
             log.Put("close", dos::Close(f.release()));
             log.Text("bytes", ReadAll("c:\\new.txt"));
             log.Put("read a missing file", dos::Open("C:\\MISSING.TXT", dos::kRead));
             log.Put("create in a missing directory", dos::Create("C:\\NO\\NEW.TXT"));
             log.Put("open the root", dos::Open("C:\\", dos::kRead));
             dos::File reader(dos::Open("C:\\NEW.TXT", dos::kRead));
             log.Put("write a file opened for reading", dos::Write(reader.get(), Bytes("x")));
         }},
        {"ExclusiveCreate",
         [](Log& log) {
             Put(log, "C:\\HERE.TXT", "here");
             log.Put("mkdir", dos::MakeDirectory("C:\\DIR"));
             // Creation with the exclusive flag must not open a name that is already there. The
             // calls below try it on a file, the same file in other letter case, a directory and
             // an unused name.
             const unsigned exclusive = dos::kReadWrite | dos::kCreate | dos::kExclusive;
             log.Put("over a file", dos::Open("C:\\HERE.TXT", exclusive));
             log.Put("over a file in another case", dos::Open("c:\\here.txt", exclusive));
             log.Put("over a directory", dos::Open("C:\\DIR", exclusive));
             dos::File made(dos::Open("C:\\FRESH.TXT", exclusive));
             log.Put("a new name", made.get());
             log.Text("spelled as given", dos::FullPath("C:\\FRESH.TXT").value_or(""));
             // Read last, to show whether the exclusive opens above left the existing contents
             // alone.
             log.Text("kept", ReadAll("C:\\HERE.TXT"));
         }},
        {"RenameAcrossDirectories",
         [](Log& log) {
             log.Put("mkdir", dos::MakeDirectory("C:\\A"));
             log.Put("mkdir", dos::MakeDirectory("C:\\B"));
             Put(log, "C:\\A\\X.TXT", "x");
             Put(log, "C:\\B\\TAKEN.TXT", "taken");
             log.Put("rename", dos::Rename("C:\\A\\X.TXT", "C:\\B\\Y.TXT"));
             log.Put("old name", dos::Exists("C:\\A\\X.TXT"));
             log.Text("new name", ReadAll("C:\\B\\Y.TXT"));
             // Rename and Replace differ in this case: the target exists here, and the same
             // TAKEN.TXT is later given to Replace.
             log.Put("onto a taken name", dos::Rename("C:\\B\\Y.TXT", "C:\\B\\TAKEN.TXT"));
             log.Put("into a missing directory", dos::Rename("C:\\B\\Y.TXT", "C:\\NO\\Y.TXT"));
             log.Put("a missing file", dos::Rename("C:\\A\\GONE.TXT", "C:\\A\\Z.TXT"));
             // Source and target are the same file once case is ignored, so a plain check for a
             // taken target name would find the file itself.
             log.Put("only the case", dos::Rename("C:\\B\\Y.TXT", "C:\\B\\y.txt"));
             log.Put("a directory into itself", dos::Rename("C:\\A", "C:\\A\\SUB"));
             log.Put("a directory", dos::Rename("C:\\A", "C:\\B\\A2"));
             log.Put("the root", dos::Rename("C:\\", "C:\\R"));
             Search(log, "C:\\B\\*.*", dos::kAttrDirectory);
             Put(log, "C:\\NEW.TXT", "new");
             log.Put("replace", dos::Replace("C:\\NEW.TXT", "C:\\B\\TAKEN.TXT"));
             log.Text("replaced", ReadAll("C:\\B\\TAKEN.TXT"));
             log.Put("replace by itself", dos::Replace("C:\\B\\TAKEN.TXT", "c:\\b\\taken.txt"));
             // The directory was renamed to C:\B\A2, so there is no A2 in the root. The line
             // records how ".." is resolved after a name that does not exist.
             log.Put("one file", dos::SameFile("C:\\B\\TAKEN.TXT", "c:\\a2\\..\\b\\taken.txt"));
             log.Put("two files", dos::SameFile("C:\\B\\TAKEN.TXT", "C:\\B\\y.txt"));
             log.Put("one directory", dos::SameFile("C:\\B\\A2", "c:\\b\\a2\\."));
             log.Put("a missing file", dos::SameFile("C:\\B\\TAKEN.TXT", "C:\\GONE.TXT"));
         }},
        {"ReplaceKeepingTheReplacedFile",
         [](Log& log) {
             // Each call gets its own HeldFiles, which ends with the lambda, so nothing held for
             // one replacement reaches the next. kept starts as true, so a false in the log can
             // only have been set by Replace.
             const auto keep = [&log](std::string_view what, std::string_view from,
                                      std::string_view to) {
                 dos::HeldFiles held;
                 bool kept = true;
                 log.Put(what, dos::Replace(from, to, held, kept));
                 log.Put("kept", kept);
             };
             log.Put("mkdir", dos::MakeDirectory("C:\\D"));
             Put(log, "C:\\D\\NEW.TXT", "new image");
             Put(log, "C:\\OLD.TXT", "old");
             // The two files take 9 + 3 = 12 bytes of the limit. If both survive with their names
             // exchanged, the sum is unchanged and the figure logged afterwards equals this one.
             log.Put("free before", dos::FreeSpace(3).value_or(0));
             keep("across directories", "C:\\D\\NEW.TXT", "c:\\old.txt");
             log.Text("replaced", ReadAll("C:\\OLD.TXT"));
             log.Text("kept under the new file's name", ReadAll("C:\\D\\NEW.TXT"));
             log.Put("free after", dos::FreeSpace(3).value_or(0));
             Search(log, "C:\\*.*", 0);
             Search(log, "C:\\D\\*.*", 0);
             keep("back in one directory", "C:\\OLD.TXT", "C:\\D\\NEW.TXT");
             log.Text("replaced", ReadAll("C:\\D\\NEW.TXT"));
             log.Text("kept", ReadAll("C:\\OLD.TXT"));
             // There is no file to keep this time; the next lines look at both names to tell a
             // plain rename from a failure.
             keep("a missing target", "C:\\OLD.TXT", "C:\\D\\GONE.TXT");
             log.Text("renamed", ReadAll("C:\\D\\GONE.TXT"));
             log.Put("the old name", dos::Exists("C:\\OLD.TXT"));
             Put(log, "C:\\RO.TXT", "read only");
             log.Put("set", dos::SetReadOnly("C:\\RO.TXT", true));
             keep("a read-only target", "C:\\D\\GONE.TXT", "C:\\RO.TXT");
             log.Text("unchanged", ReadAll("C:\\RO.TXT"));
             keep("a directory", "C:\\D\\GONE.TXT", "C:\\D");
             // DriveOfKind sets up drive C: alone, so this target names a drive the scenario never
             // configured.
             keep("to another drive", "C:\\D\\GONE.TXT", "E:\\X.TXT");
             log.Put("flush a directory", dos::FlushDirectory("C:\\D"));
             log.Put("flush the root", dos::FlushDirectory("C:\\"));
             log.Put("flush a file", dos::FlushDirectory("C:\\RO.TXT"));
             log.Put("flush a missing directory", dos::FlushDirectory("C:\\NONE"));
         }},
        {"ReadOnlyFiles",
         [](Log& log) {
             Put(log, "C:\\RO.TXT", "read only");
             log.Put("set", dos::SetReadOnly("C:\\RO.TXT", true));
             log.Put("is read-only", dos::IsReadOnly("C:\\RO.TXT"));
             // Mode 2 asks for write access and 4 for read access, so a read-only file should
             // separate the two lines.
             log.Put("writable", dos::Access("C:\\RO.TXT", 2));
             log.Put("readable", dos::Access("C:\\RO.TXT", 4));
             log.Put("remove", dos::Remove("C:\\RO.TXT"));
             log.Put("open for writing", dos::Open("C:\\RO.TXT", dos::kWrite));
             log.Put("create over it", dos::Create("C:\\RO.TXT"));
             Put(log, "C:\\NEW.TXT", "new");
             log.Put("replace it", dos::Replace("C:\\NEW.TXT", "C:\\RO.TXT"));
             // Logs the attributes and sizes after the refused attempts, which shows a file that
             // lost its read-only mark or was emptied by one of them.
             Search(log, "C:\\*.TXT", 0);
             log.Put("clear", dos::SetReadOnly("C:\\RO.TXT", false));
             log.Put("remove", dos::Remove("C:\\RO.TXT"));
             log.Put("remove again", dos::Remove("C:\\RO.TXT"));
             log.Put("set on the root", dos::SetReadOnly("C:\\", true));
         }},
        {"Directories",
         [](Log& log) {
             log.Put("mkdir", dos::MakeDirectory("C:\\D"));
             // The same name in lower case, so this also checks that directory names are matched
             // without regard to case.
             log.Put("mkdir again", dos::MakeDirectory("c:\\d"));
             log.Put("mkdir in a missing one", dos::MakeDirectory("C:\\NO\\D"));
             Put(log, "C:\\D\\F.TXT", "f");
             log.Put("is a directory", dos::IsDirectory("C:\\D"));
             log.Put("a file is none", dos::IsDirectory("C:\\D\\F.TXT"));
             log.Put("rmdir not empty", dos::RemoveDirectory("C:\\D"));
             log.Put("rmdir a file", dos::RemoveDirectory("C:\\D\\F.TXT"));
             log.Put("remove a directory", dos::Remove("C:\\D"));
             log.Put("open a directory", dos::Open("C:\\D", dos::kRead));
             log.Put("cd", dos::ChangeDirectory("C:\\D"));
             log.Text("cwd", dos::GetCurrentDirectory());
             log.Text("relative", ReadAll("F.TXT"));
             // D still contains F.TXT at this point, so the removal has two reasons to fail: it is
             // not empty and it is the current directory.
             log.Put("rmdir the working directory", dos::RemoveDirectory("C:\\D"));
             log.Put("cd a file", dos::ChangeDirectory("C:\\D\\F.TXT"));
             // Leaving D and deleting its file have to come before the rmdir below, which is meant
             // to meet neither obstacle.
             log.Put("cd up", dos::ChangeDirectory(".."));
             log.Put("remove", dos::Remove("C:\\D\\F.TXT"));
             log.Put("rmdir", dos::RemoveDirectory("C:\\D"));
             log.Put("rmdir the root", dos::RemoveDirectory("C:\\"));
             log.Put("gone", dos::Exists("C:\\D"));
         }},
        {"SearchPatterns",
         [](Log& log) {
             Put(log, "C:\\A.TXT", "a");
             Put(log, "C:\\B.TXT", "bb");
             Put(log, "C:\\README", "readme");
             Put(log, "C:\\LONGNAME.DAT", "long");
             // The base name has 11 characters, more than the 8 that an 8.3 name allows. Whether
             // it is created, and whether a search lists it, must be the same on both drives.
             Put(log, "C:\\TOOLONGNAME.TXT", "not 8.3");
             log.Put("mkdir", dos::MakeDirectory("C:\\SUB"));
             Put(log, "C:\\SUB\\IN.TXT", "in");
             // Each pattern runs without and with the directory attribute, so directories such as
             // SUB can differ between the two lines. The list includes a plain name, a pattern
             // without a drive, patterns with no match, a missing directory and the bare root.
             for (const char* pattern :
                  {"C:\\*.*", "C:\\*.TXT", "C:\\?.TXT", "C:\\*", "C:\\SUB", "C:\\*.D?T",
                   "C:\\SUB\\*.*", "*.TXT", "C:\\NONE.*", "C:\\NO\\*.*", "C:\\"}) {
                 Search(log, pattern, 0);
                 Search(log, pattern, dos::kAttrDirectory);
             }
             Search(log, "C:\\*.*", dos::kAttrLabel);
             dos::FindData data;
             log.Put("find first", dos::FindFirst("C:\\*.TXT", 0, data));
             // The search is already open when B.TXT is deleted. The next two lines show whether
             // FindNext goes by the listing taken at the start or by the directory as it is now.
             log.Put("remove while searching", dos::Remove("C:\\B.TXT"));
             log.Put("find next", dos::FindNext(data));
             log.Text("listed as it was", data.name);
         }},
        {"FreeSpaceGoesDownAsFilesGrow",
         [](Log& log) {
             // The number 3 is drive C:, counting A: as 1. The value is used without a check
             // because every DriveOfKind has a drive C:.
             log.Put("free", *dos::FreeSpace(3));
             dos::File f(dos::Create("C:\\GROW.DAT"));
             // Traced from 100000 free bytes: writing 1000 leaves 99000, extending to 3000 leaves
             // 97000, overwriting 10 bytes inside the file costs nothing, and cutting to 500
             // leaves 99500.
             log.Put("write", dos::Write(f.get(), Bytes(std::string(1000, 'x'))));
             log.Put("free", *dos::FreeSpace(3));
             log.Put("extend", dos::SetLength(f.get(), 3000));
             log.Put("free", *dos::FreeSpace(3));
             log.Put("overwrite", dos::Write(f.get(), Bytes(std::string(10, 'y'))));
             log.Put("free", *dos::FreeSpace(3));
             log.Put("cut", dos::SetLength(f.get(), 500));
             log.Put("free", *dos::FreeSpace(3));
             // The position was left at 1010 by the overwrite, while the file now ends at 500. If
             // the cut does not move it, the gap of 510 bytes is paid for too, and only 100000 -
             // 1010 = 98990 bytes fit before the free space is 0.
             log.Put("past the free space", dos::Write(f.get(), Bytes(std::string(kFree, 'z'))));
             log.Put("free", *dos::FreeSpace(3));
             log.Put("extend past it", dos::SetLength(f.get(), 2 * kFree));
             log.Put("close", dos::Close(f.release()));
             // Creating an existing file empties it, which gives all its bytes back. The new
             // handle goes straight to Close so that it does not stay open.
             log.Put("empty it", dos::Close(dos::Create("C:\\GROW.DAT")));
             log.Put("free", *dos::FreeSpace(3));
             Put(log, "C:\\SMALL.DAT", std::string(700, 's'));
             log.Put("free", *dos::FreeSpace(3));
             log.Put("remove", dos::Remove("C:\\SMALL.DAT"));
             log.Put("free", *dos::FreeSpace(3));
             // Drive 9 is not configured, so the line logs only whether there is a value; reading
             // an empty optional would be undefined.
             log.Put("no drive", dos::FreeSpace(9).has_value());
         }},
        {"CopyRangeAndFlushTogether",
         [](Log& log) {
             // 5000 + 4 = 5004 bytes. After skipping 10, the first copy takes 3000, the second
             // gets the remaining 1994 although it asks for 3000, and the third finds nothing.
             Put(log, "C:\\SRC.DAT", std::string(5000, 'q') + "tail");
             dos::File from(dos::Open("C:\\SRC.DAT", dos::kRead));
             dos::File to(dos::Create("C:\\DST.DAT"));
             log.Put("skip", dos::Seek(from.get(), 10, dos::Whence::Begin));
             dos::RangeCopy copied = dos::CopyRange(from.get(), to.get(), 3000);
             log.Put("read", copied.read);
             log.Put("written", copied.written);
             copied = dos::CopyRange(from.get(), to.get(), 3000);
             log.Put("read the rest", copied.read);
             log.Put("written", copied.written);
             log.Put("at the end", dos::CopyRange(from.get(), to.get(), 10).read);
             log.Put("back to the start", dos::Seek(to.get(), 0, dos::Whence::Begin));
             // The direction is reversed: from was opened for reading, so it cannot take the byte.
             // Both counts are logged because the source may have been read before the write was
             // refused.
             copied = dos::CopyRange(to.get(), from.get(), 1);
             log.Put("into a file opened for reading", copied.read);
             log.Put("written", copied.written);
             log.Put("free", *dos::FreeSpace(3));
             const std::array<dos::Handle, 2> both = {from.get(), to.get()};
             log.Put("start", dos::StartFlush(to.get()));
             log.Put("flush together", dos::FlushTogether(both));
             dos::PendingFlush pending = dos::StartFlushTogether(both);
             // The pending flush must not rely on the caller's handle staying open; Wait is called
             // only after the file has been closed.
             to.reset();  // closed while its flush goes on
             log.Put("flush in the background", pending.Wait());
             const std::array<dos::Handle, 2> withClosed = {from.get(), dos::kNoHandle};
             log.Put("with a handle not open", dos::StartFlushTogether(withClosed).Wait());
             // Logs one truth value in place of thousands of bytes. The copy began at offset 10,
             // so the source is compared from there: 4994 bytes on each side.
             log.Put("copied", ReadAll("C:\\DST.DAT") == ReadAll("C:\\SRC.DAT").substr(10));
         }},
    };
    return scenarios;
}

enum class Kind { Host, Memory };

// Drive C: of one kind with kFree bytes free: a host directory whose free space is limited to
// kFree, or a drive in memory with kFree bytes free.
class DriveOfKind {
  public:
    // Both kinds start with the same figure, so logged free space can be compared directly. On the
    // host kind the limit is capped by the real space, so the host needs at least kFree bytes free
    // for the results to agree.
    explicit DriveOfKind(Kind kind) {
        dos::Config config;
        if (kind == Kind::Host) {
            host_ = vt::testing::FreshTestDirectory("memory_drive");
            config.drives['C'] = host_;
            config.freeLimit['C'] = kFree;
        } else {
            config.memoryDrives['C'].freeBytes = kFree;
        }
        MachineSetup setup;
        setup.drives = std::move(config);
        machine_.emplace(std::move(setup));
    }
    ~DriveOfKind() {
        // The machine goes first, so that it no longer uses the directory when that is deleted.
        // The error code overload keeps a failed clean-up from throwing out of a destructor.
        machine_.reset();
        std::error_code ec;
        // Empty for a memory drive, which has no directory to remove.
        if (!host_.empty()) {
            fs::remove_all(host_, ec);
        }
    }
    // The destructor deletes the directory, so two objects must not share one.
    DriveOfKind(const DriveOfKind&) = delete;
    DriveOfKind& operator=(const DriveOfKind&) = delete;

  private:
    fs::path host_;
    std::optional<TestMachine> machine_;
};

// The drive is made before the scenario runs and destroyed on return, after the lines have been
// copied out. Files a scenario opens are closed when its lambda ends, while the machine still
// exists.
std::vector<std::string> RunOn(Kind kind, const Scenario& scenario) {
    DriveOfKind drive(kind);
    Log log;
    scenario.run(log);
    return log.lines();
}

class MemoryDriveTest : public ::testing::TestWithParam<Scenario> {};

// The runs follow one another: the host machine is gone before the memory machine is made, so they
// cannot share files, handles or a current directory.
TEST_P(MemoryDriveTest, GivesWhatAHostDriveGives) {
    std::vector<std::string> host = RunOn(Kind::Host, GetParam());
    std::vector<std::string> memory = RunOn(Kind::Memory, GetParam());
    // Two empty logs would compare equal, so a scenario that logged nothing must not pass.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(memory, host);
}

INSTANTIATE_TEST_SUITE_P(FileServices, MemoryDriveTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// The results both kinds must give, so that the comparison cannot pass on two equal faults.
TEST(MemoryDrive, GivesTheResultsOfTheFileServices) {
    DriveOfKind drive(Kind::Memory);
    Log unused;
    Put(unused, "C:\\RO.TXT", "read only");
    ASSERT_TRUE(dos::SetReadOnly("C:\\RO.TXT", true));
    EXPECT_FALSE(dos::Remove("C:\\RO.TXT"));
    EXPECT_EQ(dos::LastError(), dos::Error::Denied);
    // The file is also read-only, but the answer is Exists and not Denied: for an exclusive
    // creation the taken name decides.
    EXPECT_EQ(dos::Open("C:\\RO.TXT", dos::kReadWrite | dos::kCreate | dos::kExclusive),
              dos::kNoHandle);
    EXPECT_EQ(dos::LastError(), dos::Error::Exists);
    ASSERT_TRUE(dos::MakeDirectory("C:\\D"));
    Put(unused, "C:\\D\\F.TXT", "f");
    EXPECT_FALSE(dos::RemoveDirectory("C:\\D"));
    EXPECT_EQ(dos::LastError(), dos::Error::Denied);
    ASSERT_TRUE(dos::Rename("C:\\D\\F.TXT", "C:\\G.TXT"));
    EXPECT_EQ(ReadAll("C:\\G.TXT"), "f");
    // "read only" takes 9 bytes and "f" takes 1. The rename before this moves the file without
    // changing the count.
    EXPECT_EQ(dos::FreeSpace(3), kFree - 10);
    dos::FindData data;
    ASSERT_EQ(dos::FindFirst("C:\\*.TXT", 0, data), 0);
    // RO.TXT was created first, yet G.TXT is listed first, so the order is not that of creation.
    EXPECT_EQ(data.name, "G.TXT");
    // The date comes from the time of creation, so the test can only require that one is set.
    EXPECT_NE(data.date, 0);
    ASSERT_EQ(dos::FindNext(data), 0);
    EXPECT_EQ(data.name, "RO.TXT");
    EXPECT_EQ(data.attrib, dos::kAttrReadOnly);
    EXPECT_EQ(dos::FindNext(data), -1);
    EXPECT_FALSE(dos::HostPath("C:\\G.TXT").has_value());
    EXPECT_TRUE(dos::SameFile("C:\\G.TXT", "c:\\d\\..\\g.txt"));
    EXPECT_FALSE(dos::SameFile("C:\\G.TXT", "C:\\RO.TXT"));
    // Writing through has nothing to wait for, started alone or together in the background.
    dos::File g(dos::Open("C:\\G.TXT", dos::kReadWrite));
    ASSERT_TRUE(g);
    const std::array<dos::Handle, 1> one = {g.get()};
    EXPECT_TRUE(dos::StartFlush(g.get()));
    EXPECT_TRUE(dos::StartFlushTogether(one).Wait());
    // Starting a flush on a handle that is not open still returns an object; the failure appears
    // in Wait and in LastError.
    const std::array<dos::Handle, 1> none = {dos::kNoHandle};
    EXPECT_FALSE(dos::StartFlushTogether(none).Wait());
    EXPECT_EQ(dos::LastError(), dos::Error::BadHandle);
}

TEST(MemoryDrive, StartsWithTheFilesItIsGiven) {
    dos::Config config;
    // WINDOWS is not among the directories given below, so it has to be created from the path of
    // the file.
    config.memoryDrives['C'].files = {{"WINDOWS\\WIN.INI", "[windows]\n"}, {"README.TXT", "hello"}};
    config.memoryDrives['C'].directories = {"DATA\\OLD", "TEMP"};
    config.memoryDrives['C'].freeBytes = 1000;
    MachineSetup setup;
    setup.drives = std::move(config);
    TestMachine m(std::move(setup));
    EXPECT_EQ(ReadAll("C:\\README.TXT"), "hello");
    EXPECT_EQ(ReadAll("c:\\windows\\win.ini"), "[windows]\n");
    EXPECT_TRUE(dos::IsDirectory("C:\\WINDOWS"));
    EXPECT_TRUE(dos::IsDirectory("C:\\DATA\\OLD"));
    EXPECT_TRUE(dos::IsDirectory("C:\\TEMP"));
    // Exactly the configured figure, so the preset files are not subtracted from it.
    EXPECT_EQ(dos::FreeSpace(3), 1000u);
    // The free-space figure is the drive's own: a write beyond it falls short.
    dos::File f(dos::Create("C:\\BIG.DAT"));
    EXPECT_EQ(dos::Write(f.get(), Bytes(std::string(1500, 'b'))), 1000);
    EXPECT_EQ(dos::LastError(), dos::Error::DiskFull);
    EXPECT_EQ(dos::FreeSpace(3), 0u);
}

TEST(MemoryDrive, FailsTheReadsItIsToldToFromEachOpening) {
    dos::Config config;
    config.memoryDrives['C'].files = {{"SCRIPT.INF", std::string(600, 's')}, {"OK.TXT", "ok"}};
    // The number picks the read that fails, counted from each opening. The file has 600 bytes: the
    // first read returns 512, and the second, which would have had 88 left, returns -1. On the
    // second pass the count starts again.
    config.memoryDrives['C'].failingReads = {{"SCRIPT.INF", 2}};
    MachineSetup setup;
    setup.drives = std::move(config);
    TestMachine m(std::move(setup));
    for (int opening = 0; opening < 2; ++opening) {
        dos::File f(dos::Open("C:\\SCRIPT.INF", dos::kRead));
        std::array<std::byte, 512> buffer{};
        EXPECT_EQ(dos::Read(f.get(), buffer), 512);
        EXPECT_EQ(dos::Read(f.get(), buffer), -1);
        EXPECT_EQ(dos::LastError(), dos::Error::ReadFault);
    }
    EXPECT_EQ(ReadAll("C:\\OK.TXT"), "ok");
}

TEST(MemoryDrive, LogsEveryWriteThroughUnlessIoIsUnsafe) {
    for (bool unsafeIo : {false, true}) {
        // A new log for each pass, so entries of the first machine cannot appear in the second.
        // The test keeps its own share of the pointer to read the entries.
        auto log = std::make_shared<dos::MemoryDriveLog>();
        dos::Config config;
        config.memoryDrives['C'].directories = {"D"};
        config.memoryDrives['C'].log = log;
        config.unsafeIo = unsafeIo;
        MachineSetup setup;
        setup.drives = std::move(config);
        TestMachine m(std::move(setup));
        dos::File a(dos::Create("C:\\D\\A.TXT"));
        dos::File b(dos::Create("C:\\B.TXT"));
        // The flush calls must report success in both modes; with unsafeIo they succeed without
        // leaving an entry.
        EXPECT_TRUE(dos::Flush(a.get()));
        const std::vector<dos::Handle> both{a.get(), b.get()};
        EXPECT_TRUE(dos::FlushTogether(both));
        EXPECT_TRUE(dos::StartFlushTogether(both).Wait());
        EXPECT_TRUE(dos::FlushDirectory("C:\\D"));
        EXPECT_TRUE(dos::FlushDirectory("C:\\"));
        // One entry per file and call, in the order of the handles: one from Flush, two from
        // FlushTogether, two from the background flush, then the directories. The root has an
        // empty name, so its entry ends in a space.
        const std::vector<std::string> expected =
            unsafeIo
                ? std::vector<std::string>{}
                : std::vector<std::string>{"flush D\\A.TXT",  "flush D\\A.TXT", "flush B.TXT",
                                           "flush D\\A.TXT",  "flush B.TXT",    "flush directory D",
                                           "flush directory "};
        EXPECT_EQ(log->Entries(), expected) << unsafeIo;
    }
}

TEST(MemoryDrive, SitsBesideAHostDrive) {
    const fs::path d = vt::testing::FreshTestDirectory("memory_drive_d");
    {
        // The inner block makes the machine and the open files end before the host directory is
        // deleted below.
        MachineSetup setup;
        setup.drives.drives['D'] = d;
        setup.drives.drives['F'] = d;  // the same host directory again
        setup.memoryDrives = {'C', 'E'};
        TestMachine m(std::move(setup));
        Log unused;
        Put(unused, "C:\\FROM.TXT", std::string(3000, 'm'));
        dos::File from(dos::Open("C:\\FROM.TXT", dos::kRead));
        dos::File to(dos::Create("D:\\TO.TXT"));
        dos::RangeCopy copied = dos::CopyRange(from.get(), to.get(), 5000);
        EXPECT_EQ(copied.read, 3000);
        EXPECT_EQ(copied.written, 3000);
        to.reset();
        EXPECT_EQ(fs::file_size(d / "TO.TXT"), 3000u);
        // Back from the host drive to memory.
        dos::File back(dos::Open("D:\\TO.TXT", dos::kRead));
        dos::File into(dos::Create("E:\\BACK.TXT"));
        EXPECT_EQ(dos::CopyRange(back.get(), into.get(), 5000).written, 3000);
        into.reset();
        EXPECT_EQ(ReadAll("E:\\BACK.TXT"), std::string(3000, 'm'));

        // A rename across drives is refused, not carried out as a copy; the count of host files at
        // the end would reveal a FROM.TXT left on D:.
        EXPECT_FALSE(dos::Rename("C:\\FROM.TXT", "D:\\FROM.TXT"));
        EXPECT_EQ(dos::LastError(), dos::Error::NotSameDevice);
        EXPECT_FALSE(dos::HostPath("C:\\FROM.TXT").has_value());
        // The expected path is built from the canonical directory because HostPath answers with
        // links resolved, and the temporary directory may be reached through one.
        EXPECT_EQ(dos::HostPath("D:\\TO.TXT"), fs::canonical(d) / "TO.TXT");
        // D: and F: map the same directory, and the answer uses D:. SameFile below must still
        // recognise the file through either letter.
        EXPECT_EQ(dos::DosPathOf(d / "TO.TXT"), "D:\\TO.TXT");
        EXPECT_TRUE(dos::SameFile("D:\\TO.TXT", "F:\\to.txt"));
        EXPECT_FALSE(dos::SameFile("C:\\FROM.TXT", "E:\\BACK.TXT"));
        EXPECT_TRUE(dos::MemoryDriveId('C').has_value());
        EXPECT_NE(dos::MemoryDriveId('C'), dos::MemoryDriveId('E'));
        EXPECT_FALSE(dos::MemoryDriveId('D').has_value());
        EXPECT_FALSE(dos::MemoryDriveId('F').has_value());
        // Drive 5 is E: by the same count that makes C: 3.
        EXPECT_TRUE(dos::SetDrive(5));
        EXPECT_EQ(dos::GetCurrentDirectory(), "E:\\");
        // Nothing of the memory drives reached the host.
        EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 1);
    }
    std::error_code ec;
    fs::remove_all(d, ec);
}

TEST(MemoryDrive, HoldsWinIniOnDriveC) {
    MachineSetup setup;
    setup.memoryDrives = {'C'};
    setup.winIni = "[Desktop]\nWallpaper=none\n";
    setup.startInstance = true;
    TestMachine m(std::move(setup));
    // The section and key are asked for in lower case, while the text above has capitals, so the
    // lookup must ignore case.
    EXPECT_EQ(win::GetProfileString("desktop", "wallpaper", "", 64), "none");
    ASSERT_TRUE(win::WriteProfileString("Ports", "COM1", "9600,n,8,1")) << win::ProfileError();
    ASSERT_TRUE(win::WriteProfileString("Desktop", "Wallpaper", "tiles")) << win::ProfileError();
    EXPECT_EQ(win::GetProfileString("Ports", "COM1", "", 64), "9600,n,8,1");
    EXPECT_EQ(win::GetProfileString("Desktop", "Wallpaper", "", 64), "tiles");
    // The flush has to come before the file is read, since the test looks at the text on the drive
    // and not at values the profile functions may hold.
    ASSERT_TRUE(win::FlushProfile()) << win::ProfileError();
    const std::string text = ReadAll(win::WinIniPath());
    EXPECT_NE(text.find("Wallpaper=tiles"), std::string::npos) << text;
    EXPECT_NE(text.find("[Ports]"), std::string::npos) << text;
    // Only WIN.INI is left in the Windows directory: the file written beside it took its place.
    dos::FindData data;
    ASSERT_EQ(dos::FindFirst("C:\\WINDOWS\\*.*", 0, data), 0);
    EXPECT_EQ(data.name, "WIN.INI");
    EXPECT_EQ(dos::FindNext(data), -1);
    EXPECT_EQ(win::ThisInstance(), 1);
    EXPECT_EQ(win::PreviousInstance(), 0);
}

TEST(MemoryDrive, KeepsTheInstancesOfItsMachineInTheProcess) {
    MachineSetup setup;
    setup.memoryDrives = {'C'};
    TestMachine m(std::move(setup));
    // This id stands for the machine in the registry, so registries started with the same id and
    // program see each other.
    const uint64_t machine = *dos::MemoryDriveId('C');
    win::InstanceRegistry first;
    ASSERT_TRUE(first.StartInProcess(machine, "prog"));
    first.Publish("hwnd", 42);
    win::InstanceRegistry second;
    // Differs only in case from the first name and must count as the same program, hence number 2
    // with 1 as the previous instance.
    ASSERT_TRUE(second.StartInProcess(machine, "PROG"));
    EXPECT_EQ(first.Current(), 1);
    EXPECT_EQ(second.Current(), 2);
    EXPECT_EQ(second.Previous(), 1);
    EXPECT_EQ(second.Read(1, "hwnd"), 42);
    EXPECT_FALSE(second.Read(1, "other").has_value());
    // Another machine has instances of its own.
    win::InstanceRegistry elsewhere;
    // The complement of a number always differs from it, so this is certain to be another
    // machine's id.
    ASSERT_TRUE(elsewhere.StartInProcess(~machine, "prog"));
    EXPECT_EQ(elsewhere.Current(), 1);
    EXPECT_EQ(elsewhere.Previous(), 0);
    {
        win::InstanceRegistry ended;
        // The inner scope ends this instance. The first two live on to the end of the test, so
        // number 3 becomes free and is given out again below.
        ASSERT_TRUE(ended.StartInProcess(machine, "prog"));
        EXPECT_EQ(ended.Current(), 3);
    }
    win::InstanceRegistry again;
    ASSERT_TRUE(again.StartInProcess(machine, "prog"));
    EXPECT_EQ(again.Current(), 3);
    EXPECT_FALSE(again.Read(4, "hwnd").has_value());
}

}  // namespace
