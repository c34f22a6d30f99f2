// A drive with a layer over its host directory: the programs see their changes, the host
// directory stays byte for byte as it was (contents, modes, times), and the changes the layer
// lists are what the same calls on the host directory itself would have done.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Equality covers what an entry holds, its mode and its change time down to the nanosecond, so a
// file rewritten with the bytes it already had still differs by its time. Access times are left
// out, since reading a file may move them.
struct Snapshot {
    std::string kind;  // "dir", "link -> TARGET", or the file's bytes
    mode_t mode = 0;
    struct timespec modified {};
    // struct timespec has no operator== of its own, hence the comparison field by field.
    bool operator==(const Snapshot& o) const {
        return kind == o.kind && mode == o.mode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Every entry below root (links not followed), with what it holds, its mode and its time.
std::map<std::string, Snapshot> Take(const fs::path& root) {
    std::map<std::string, Snapshot> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // lstat describes a link itself; stat would give the mode and time of its target, and
        // S_ISLNK below could not hold.
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        Snapshot s;
        s.mode = st.st_mode;
        s.modified = st.st_mtim;
        if (S_ISLNK(st.st_mode)) {
            s.kind = "link -> " + fs::read_symlink(e.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            s.kind = "dir";
        } else if (S_ISREG(st.st_mode)) {
            // Contents are read from regular files alone: opening a pipe to read would wait for a
            // writer, and a device may have no end.
            s.kind = ReadHostFile(e.path());
        } else {
            s.kind = "other";
        }
        out[fs::relative(e.path(), root).generic_string()] = s;
    }
    return out;
}

// One line of text per change, in the order LayerChanges gives them, so that a whole listing can
// be compared at once.
std::vector<std::string> ChangeLines(char drive) {
    std::vector<std::string> lines;
    for (const LayerChange& c : LayerChanges(drive)) {
        const char* action = c.action == LayerChange::Action::Create          ? "create"
                             : c.action == LayerChange::Action::Replace       ? "replace"
                             : c.action == LayerChange::Action::Delete        ? "delete"
                             : c.action == LayerChange::Action::MakeDirectory ? "mkdir"
                                                                              : "rmdir";
        // The size is optional: a deleted file of four bytes gives "delete C:\OLD.TXT 4", a
        // removed directory just "rmdir C:\EMPTY".
        lines.push_back(std::string(action) + " " + c.path +
                        (c.size ? " " + std::to_string(*c.size) : ""));
    }
    return lines;
}

// Makes or empties the file, writes the bytes and lets go of the handle on return. A failed Create
// gives false without a Write, and so does a Write that takes fewer bytes than it was given.
bool PutFile(std::string_view path, std::string_view bytes) {
    File f(Create(path));
    return f && Write(f.get(), Bytes(bytes)) == static_cast<int64_t>(bytes.size());
}

// Lists directories beside files because of kAttrDirectory. The first result other than 0 ends the
// loop, so a pattern that matches nothing gives an empty list.
std::vector<std::string> Names(std::string_view pattern) {
    std::vector<std::string> names;
    FindData data;
    for (int found = FindFirst(pattern, kAttrDirectory, data); found == 0; found = FindNext(data)) {
        names.push_back(data.name);
    }
    return names;
}

class OverlayDriveTest : public DosTest {
  protected:
    // Drive C: with a layer, whose scratch directory is made in dir("scratch") when `scratch`.
    void Layer(bool scratch = true) {
        Config config;
        config.layered['C'] = scratch ? dir("scratch") / "layer-XXXXXX" : fs::path();
        // Starting again gives the drive a new, empty layer, which lets a test call this once for
        // each of its cases.
        Start(std::move(config));
    }
};

TEST_F(OverlayDriveTest, ChangesStayInTheLayerAndAreListedAgainstTheDrive) {
    // Each name serves one of the steps below. Their contents differ in length, so that the sizes
    // in the listing tell which file a line speaks of.
    WriteHostFile(c() / "KEEP.TXT", "kept");
    WriteHostFile(c() / "OLD.TXT", "old!");
    WriteHostFile(c() / "REPL.TXT", "first");
    WriteHostFile(c() / "SAME.TXT", "same");
    WriteHostFile(c() / "Docs" / "A.TXT", "aaa");
    WriteHostFile(c() / "Gone" / "X.TXT", "xx");
    WriteHostFile(c() / "Docs2" / "Sub" / "N.TXT", "n");
    fs::create_directories(c() / "EMPTY");
    // Taken before the layer exists, so that anything its start or its use does to the host
    // directory shows in the last comparison.
    const auto before = Take(c());
    Layer();

    // Each call as a program makes it, with what the drive shows afterwards.
    struct Step {
        const char* what;
        std::function<bool()> call;
    };
    // The steps run in this order on one layer, and what is checked afterwards is the sum of them
    // all.
    const Step steps[] = {
        {"create", [] { return PutFile("C:\\NEW.TXT", "brand new"); }},
        {"replace through a partial file",
         [] {
             // The new contents go to a name of their own, which then takes the place of REPL.TXT.
             // The listing must show one "replace" and nothing of ~PART.$$$.
             return PutFile("C:\\~PART.$$$", "second!") && Replace("C:\\~PART.$$$", "C:\\REPL.TXT");
         }},
        {"rewrite unchanged", [] { return PutFile("C:\\SAME.TXT", "same"); }},
        {"delete", [] { return Remove("C:\\OLD.TXT"); }},
        {"remove a directory", [] { return RemoveDirectory("C:\\EMPTY"); }},
        {"empty and remove a directory",
         [] { return Remove("C:\\GONE\\X.TXT") && RemoveDirectory("C:\\GONE"); }},
        {"make a directory with a file",
         [] { return MakeDirectory("C:\\NEWDIR") && PutFile("C:\\NEWDIR\\IN.TXT", "in"); }},
        {"rename", [] { return Rename("C:\\DOCS\\A.TXT", "C:\\DOCS\\B.TXT"); }},
        {"rename a directory", [] { return Rename("C:\\DOCS2", "C:\\MOVED"); }},
        {"attribute", [] { return SetReadOnly("C:\\KEEP.TXT", true); }},
        {"a file made and removed",
         [] { return PutFile("C:\\TMP.$$$", "t") && Remove("C:\\TMP.$$$"); }},
    };
    for (const Step& step : steps) {
        // A step that fails does not end the loop; its name and the DOS error are printed, and
        // later mismatches may follow from it.
        EXPECT_TRUE(step.call()) << step.what << ": " << static_cast<int>(LastError());
    }
    EXPECT_EQ(ReadDosFile("C:\\NEW.TXT"), "brand new");
    EXPECT_EQ(ReadDosFile("C:\\REPL.TXT"), "second!");
    EXPECT_EQ(ReadDosFile("C:\\OLD.TXT"), "<missing>");
    EXPECT_EQ(ReadDosFile("C:\\DOCS\\B.TXT"), "aaa");
    // Renaming a directory carries what is below it: N.TXT was never named in a call, yet it is
    // found under the new path and gone with the old one.
    EXPECT_EQ(ReadDosFile("C:\\MOVED\\SUB\\N.TXT"), "n");
    EXPECT_FALSE(Exists("C:\\DOCS2"));
    EXPECT_EQ(ReadDosFile("C:\\KEEP.TXT"), "kept");
    // The attribute is seen through the drive, while the host file's mode has to stay as it was,
    // which the last comparison checks.
    EXPECT_TRUE(IsReadOnly("C:\\KEEP.TXT"));
    EXPECT_FALSE(Exists("C:\\EMPTY"));
    // Names from the host keep their spelling ("Docs"), and new ones have that of the call that
    // made them. The order takes no account of case.
    EXPECT_EQ(Names("C:\\*.*"), (std::vector<std::string>{"Docs", "KEEP.TXT", "MOVED", "NEW.TXT",
                                                          "NEWDIR", "REPL.TXT", "SAME.TXT"}));
    EXPECT_EQ(Names("C:\\DOCS\\*.*"), (std::vector<std::string>{"B.TXT"}));

    // The listing is the difference between the drive and the layer, not a log of calls. A rename
    // appears as a deletion and a creation, and a renamed directory as one line for each thing in
    // it on both sides. KEEP.TXT (attribute only), SAME.TXT (same bytes) and TMP.$$$ (made and
    // removed) give no line. Lines come in path order, a directory before its contents, and a
    // deleted file has the size it had on the drive: "old!" gives 4.
    EXPECT_EQ(ChangeLines('C'), (std::vector<std::string>{
                                    "delete C:\\Docs\\A.TXT 3",
                                    "create C:\\Docs\\B.TXT 3",
                                    "rmdir C:\\Docs2",
                                    "rmdir C:\\Docs2\\Sub",
                                    "delete C:\\Docs2\\Sub\\N.TXT 1",
                                    "rmdir C:\\EMPTY",
                                    "rmdir C:\\Gone",
                                    "delete C:\\Gone\\X.TXT 2",
                                    "mkdir C:\\MOVED",
                                    "mkdir C:\\MOVED\\Sub",
                                    "create C:\\MOVED\\Sub\\N.TXT 1",
                                    "create C:\\NEW.TXT 9",
                                    "mkdir C:\\NEWDIR",
                                    "create C:\\NEWDIR\\IN.TXT 2",
                                    "delete C:\\OLD.TXT 4",
                                    "replace C:\\REPL.TXT 7",
                                }));
    // Directories are in the snapshot too, so a file made and removed again in Docs would show by
    // that directory's time.
    EXPECT_TRUE(Take(c()) == before) << "the host directory was changed";
}

TEST_F(OverlayDriveTest, TheComparisonReadsTheDriveOnlyThroughItsDescriptors) {
    // A file the layer replaced becomes, on the drive, a link out of it to an endless device,
    // a pipe, or the very bytes the layer holds.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::vector<std::string> changes;
    };
    // The layer holds "after", five bytes, in each case. A link still counts as something to
    // replace, a pipe does not and gives "create", and equal bytes give no change. "other" has
    // five bytes as well, so that sizes alone cannot settle the comparison.
    const Case cases[] = {
        {"a link to /dev/zero",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         {"replace C:\\FLIP.TXT 5"}},
        {"a pipe",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         {"create C:\\FLIP.TXT 5"}},
        {"the same bytes", [](const fs::path& p) { WriteHostFile(p, "after"); }, {}},
        {"other bytes of that size",
         [](const fs::path& p) { WriteHostFile(p, "other"); },
         {"replace C:\\FLIP.TXT 5"}},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        // Clears what the last round left. Without this the write below would go through the link
        // to the device, or wait on the pipe for a reader.
        fs::remove(c() / "FLIP.TXT");
        WriteHostFile(c() / "FLIP.TXT", "before");
        Layer();
        ASSERT_TRUE(PutFile("C:\\FLIP.TXT", "after"));
        // The swap is made beside the drive once the layer has its own copy, so the listing meets
        // something other than the file that was replaced.
        fs::remove(c() / "FLIP.TXT");
        run.make(c() / "FLIP.TXT");
        EXPECT_EQ(ChangeLines('C'), run.changes);
    }
}

TEST_F(OverlayDriveTest, LinksInsideTheDriveLeadToWhereTheirTargetsAre) {
    fs::create_directories(c() / "REAL");
    WriteHostFile(c() / "REAL" / "F.TXT", "real");
    // The target is an absolute host path, which has to be recognised as lying inside the drive.
    // canonical() keeps links in the path to the test directory out of it.
    fs::create_directory_symlink(fs::canonical(c()) / "REAL", c() / "ABS");
    fs::create_directory_symlink("REAL", c() / "REL");
    const auto before = Take(c());
    Layer();
    EXPECT_TRUE(PutFile("C:\\ABS\\NEW.TXT", "through abs"));
    EXPECT_TRUE(PutFile("C:\\REL\\F.TXT", "through rel"));
    // Each file is read by another path than it was written by, so both links must lead to the one
    // directory in the layer.
    EXPECT_EQ(ReadDosFile("C:\\REAL\\NEW.TXT"), "through abs");
    EXPECT_EQ(ReadDosFile("C:\\ABS\\F.TXT"), "through rel");
    // Changes are listed under REAL, where the files are, and not under the link used to reach
    // them.
    EXPECT_EQ(ChangeLines('C'), (std::vector<std::string>{"replace C:\\REAL\\F.TXT 11",
                                                          "create C:\\REAL\\NEW.TXT 11"}));
    EXPECT_TRUE(Take(c()) == before);
}

TEST_F(OverlayDriveTest, ABigFileMovesToTheScratchDirectoryWhichGoesAtTheEnd) {
    // Without a scratch directory the file stays in memory.
    for (bool scratch : {true, false}) {
        SCOPED_TRACE(scratch ? "a scratch directory" : "none");
        const fs::path scratchDir = dir("scratch");
        Layer(scratch);
        const std::string chunk(1024 * 1024, 'b');
        {
            File f(Create("C:\\BIG.BIN"));
            ASSERT_TRUE(f);
            // 65 chunks of 1 MiB make 68157440 bytes, the size the listing must give at the end.
            for (int i = 0; i < 65; ++i) {
                ASSERT_EQ(Write(f.get(), Bytes(chunk)), static_cast<int64_t>(chunk.size()));
            }
            // Goes back inside the file to overwrite three bytes in the last chunk, so the length
            // must stay at 65 MiB.
            ASSERT_EQ(Seek(f.get(), 64 * 1024 * 1024 + 3, Whence::Begin), 64 * 1024 * 1024 + 3);
            ASSERT_EQ(Write(f.get(), Bytes("END")), 3);
        }
        // The layer is still in use here: with a scratch directory something must lie in it,
        // without one nothing may.
        EXPECT_EQ(fs::is_empty(scratchDir), !scratch);
        File f(Open("C:\\BIG.BIN", kRead));
        ASSERT_TRUE(f);
        EXPECT_EQ(Length(f.get()), 65 * 1024 * 1024);
        // Six bytes from the start of the last chunk take in the three before the overwritten
        // place and the three written there: "bbb" and "END".
        ASSERT_EQ(Seek(f.get(), 64 * 1024 * 1024, Whence::Begin), 64 * 1024 * 1024);
        std::vector<std::byte> got(6);
        ASSERT_EQ(Read(f.get(), got), 6);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), got.size()), "bbbEND");
        f.reset();
        EXPECT_EQ(ChangeLines('C'), (std::vector<std::string>{"create C:\\BIG.BIN 68157440"}));
        // Starting without a layer ends the one in use, and its changes go with it. The scratch
        // directory must be empty again and BIG.BIN must not have reached the drive.
        Start(Config{});
        EXPECT_TRUE(fs::is_empty(scratchDir)) << "the scratch directory was left";
        EXPECT_FALSE(fs::exists(c() / "BIG.BIN"));
    }
}

}  // namespace
}  // namespace dos::testing
