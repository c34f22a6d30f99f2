// A diskette image as a drive of the DOS file services: its files read and searched as a host
// directory's are, and every change refused with the write-protect error, the image unchanged.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/platform_dos_image/image_tools.h"
#include "tests/support/machine/test_machine.h"

namespace dos::image::testing {
namespace {

// Puts a filled 720K diskette in drive A and an empty host directory on drive C, and checks after
// every test that the image file is unchanged.
class ImageDriveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        img_ = dir_ / "disk.img";
        RunTool("mformat -C -f 720 -v LABEL1 -i " + Quote(img_) + " ::");
        WriteFile(dir_ / "src" / "README.TXT", "Read me.\r\n");
        WriteFile(dir_ / "src" / "SETUP.EXE", Pattern(9000, 5));
        WriteFile(dir_ / "src" / "DATA" / "A.DAT", Pattern(100, 6));
        // The wildcard stands outside the quotes so that the shell expands it, and -s copies DATA
        // with its contents.
        RunTool("mcopy -s -i " + Quote(img_) + " " + Quote(dir_ / "src") + "/* ::/");
        // Taken once the image is filled, since TearDown compares against these bytes.
        before_ = ReadBytes(img_);
        fs::create_directories(dir_ / "c");
        Config config;
        config.drives['C'] = dir_ / "c";
        std::string why;
        auto media = ExpandDisketteSource(img_, why);
        // A failure here ends SetUp before the machine exists, and the test body is then skipped.
        ASSERT_TRUE(media) << why;
        config.floppies['A'].diskettes = {img_};
        config.floppies['A'].media = *media;
        machine_.emplace(vt::testing::MachineSetup{.drives = std::move(config)});
    }
    void TearDown() override {
        // The machine goes first, so that anything written as it closes its files would show in
        // the comparison.
        machine_.reset();
        EXPECT_EQ(ReadBytes(img_), before_) << "the image was changed";
    }

    // Declared first and so destroyed last, after the machine that uses the directory.
    ImageDir dir_;
    fs::path img_;
    std::vector<std::byte> before_;
    // Optional because its configuration is known only once SetUp has made the image.
    std::optional<vt::testing::TestMachine> machine_;
};

TEST_F(ImageDriveTest, FilesReadAndSearchAsOnAHostDirectory) {
    EXPECT_EQ(machine_->files().DisketteLabel('A'), "LABEL1");
    File f(Open("a:\\readme.txt", kRead));
    ASSERT_TRUE(f);
    std::vector<std::byte> buf(64);
    // The file has 10 bytes, so a 64-byte request returns a short count.
    EXPECT_EQ(Read(f.get(), buf), 10);
    EXPECT_EQ(Seek(f.get(), 2, Whence::Begin), 2);
    EXPECT_EQ(Read(f.get(), std::span(buf).first(3)), 3);
    // Offset 2 of "Read me." is the letter a.
    EXPECT_EQ(static_cast<char>(buf[0]), 'a');
    EXPECT_EQ(Length(f.get()), 10);

    // A copy to the hard disk goes through the range copy as from a host file.
    File in(Open("A:\\SETUP.EXE", kRead));
    File out(Create("C:\\SETUP.EXE"));
    ASSERT_TRUE(in && out);
    // More is asked for than the file holds, so the copy has to stop at 9000 bytes.
    RangeCopy copied = CopyRange(in.get(), out.get(), 100000);
    EXPECT_EQ(copied.read, 9000);
    EXPECT_EQ(copied.written, 9000);
    // Closed before the host reads the copy back, so that all of it has reached the file.
    out.reset();
    EXPECT_EQ(ReadBytes(dir_ / "c" / "SETUP.EXE").size(), 9000u);

    std::vector<std::string> names;
    FindData d;
    // The directory attribute adds subdirectories to the plain files. The later search with 0 asks
    // for files alone.
    for (int r = FindFirst("A:\\*.*", kAttrDirectory, d); r == 0; r = FindNext(d)) {
        names.push_back(d.name + ((d.attrib & kAttrDirectory) != 0 ? "\\" : ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"DATA\\", "README.TXT", "SETUP.EXE"}));
    EXPECT_EQ(FindFirst("A:\\DATA\\*.DAT", 0, d), 0);
    EXPECT_EQ(d.name, "A.DAT");
    EXPECT_EQ(d.size, 100u);
    EXPECT_TRUE(IsDirectory("A:\\data"));
    EXPECT_TRUE(Exists("A:\\DATA\\A.DAT"));
    EXPECT_TRUE(ChangeDirectory("A:\\DATA"));
    EXPECT_TRUE(FreeSpace(1).has_value());
    // A file inside an image has no path of its own on the host.
    EXPECT_FALSE(HostPath("A:\\README.TXT").has_value());
}

TEST_F(ImageDriveTest, EveryChangeIsWriteProtected) {
    struct Case {
        const char* what;
        // Returns true when the change went through. A plain function pointer is enough because
        // the lambdas capture nothing.
        bool (*change)();
    };
    // The files and the directory to be changed all exist, so a refusal cannot be mistaken for a
    // missing name.
    const Case cases[] = {
        {"create", [] { return Open("A:\\NEW.TXT", kReadWrite | kCreate) != kNoHandle; }},
        {"open to write", [] { return Open("A:\\README.TXT", kWrite) != kNoHandle; }},
        {"truncate", [] { return Open("A:\\README.TXT", kRead | kTruncate) != kNoHandle; }},
        {"remove", [] { return Remove("A:\\README.TXT"); }},
        {"rename", [] { return Rename("A:\\README.TXT", "A:\\OTHER.TXT"); }},
        {"replace", [] { return Replace("A:\\README.TXT", "A:\\SETUP.EXE"); }},
        {"make a directory", [] { return MakeDirectory("A:\\NEWDIR"); }},
        {"remove a directory", [] { return RemoveDirectory("A:\\DATA"); }},
        {"read-only attribute", [] { return SetReadOnly("A:\\README.TXT", true); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.change()) << c.what;
        EXPECT_EQ(LastError(), Error::WriteProtect) << c.what;
    }
    // Mode 2 asks for write access and mode 4 for read access, with 0 meaning granted.
    EXPECT_NE(Access("A:\\README.TXT", 2), 0);
    EXPECT_EQ(Access("A:\\README.TXT", 4), 0);
}

TEST_F(ImageDriveTest, TheImageIsReleasedWhenTakenOutAndMayGoInAgain) {
    // Index -1 empties the drive, and 0 puts in the first diskette of its list.
    EXPECT_TRUE(machine_->files().InsertDiskette('A', -1));
    EXPECT_FALSE(Exists("A:\\README.TXT"));
    EXPECT_EQ(machine_->files().DisketteLabel('A'), "");
    EXPECT_TRUE(machine_->files().InsertDiskette('A', 0));
    EXPECT_TRUE(Exists("A:\\README.TXT"));
    // An empty text means that the image opened again without a problem.
    EXPECT_EQ(machine_->files().DisketteProblem('A'), "");
}

}  // namespace
}  // namespace dos::image::testing
