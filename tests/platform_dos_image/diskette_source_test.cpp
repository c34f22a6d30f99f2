// Diskette sources made by the host's tools: raw images, the containers of the disk-copy tools
// (made by dsktrans), compressed images and zip, 7z and tar archives of images or of files.
#include "platform/dos/image/diskette_source.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <set>

#include "tests/platform_dos_image/image_tools.h"

namespace dos::image::testing {
namespace {

using Kind = DisketteMedium::Kind;

// A 1.44M image holding README.TXT (its text names the image) and SUB\DATA.BIN.
fs::path MakeImage(const ImageDir& dir, const std::string& name) {
    fs::path img = dir / name;
    // The label is made from the length of the name: "disk.img" has 8 characters and gets "L8".
    RunTool("mformat -C -f 1440 -v " + std::string("L") + std::to_string(name.size()) + " -i " +
            Quote(img) + " ::");
    // The files in src are written anew for each image, so they must be copied in before the next
    // call. The name in README.TXT is what later tells one image from another.
    WriteFile(dir / "src" / "README.TXT", "this is " + name + "\r\n");
    WriteFile(dir / "src" / "DATA.BIN", Pattern(30000, 7));
    RunTool("mcopy -i " + Quote(img) + " " + Quote(dir / "src" / "README.TXT") + " ::/README.TXT");
    RunTool("mmd -i " + Quote(img) + " ::/SUB");
    RunTool("mcopy -i " + Quote(img) + " " + Quote(dir / "src" / "DATA.BIN") + " ::/SUB/DATA.BIN");
    return img;
}

// Failures come back as texts in angle brackets, which match none of the contents the tests
// expect, so a caller needs a single comparison.
std::string ReadAll(const Volume& v, std::vector<std::string> path) {
    VolumeEntry e;
    if (v.Find(path, e) != VolumeStatus::Ok) {
        return "<missing>";
    }
    VolumeFile f = v.OpenFile(e);
    std::string out(e.size, '\0');
    auto got = v.Read(f, 0, std::as_writable_bytes(std::span<char>(out.data(), out.size())));
    // A read that gives fewer bytes than the entry's size counts as unreadable, not as a shorter
    // file.
    if (!got || *got != e.size) {
        return "<unreadable>";
    }
    return out;
}

// A failure is recorded here with its reason and gives an empty list; the callers' ASSERT on the
// size then ends the test before media[0] is used.
std::vector<DisketteMedium> Expand(const fs::path& p) {
    std::string why;
    auto media = ExpandDisketteSource(p, why);
    EXPECT_TRUE(media) << p << ": " << why;
    return media ? *media : std::vector<DisketteMedium>{};
}

// Null after a recorded failure, so callers assert the result before reading from it.
std::unique_ptr<Volume> Open(const DisketteMedium& m) {
    std::string why;
    std::unique_ptr<Volume> v = OpenMedium(m, why);
    EXPECT_TRUE(v) << m.Name() << ": " << why;
    return v;
}

TEST(DisketteSources, ImagesAndContainersAreOneDisketteEach) {
    ImageDir dir;
    fs::path raw = MakeImage(dir, "disk.img");
    struct Case {
        const char* what;
        std::string make;  // makes dir/OUT from raw
        Kind kind;
    };
    // Each command is left open at its end for the output path: an argument, the target of ">" or
    // that of mv. 7zz writes one.7z first because it adds an extension to a name that has none.
    const Case cases[] = {
        {"raw", "cp " + Quote(raw), Kind::RawImage},
        {"ImageDisk", "dsktrans -itype raw -otype imd " + Quote(raw), Kind::Container},
        {"TeleDisk", "dsktrans -itype raw -otype tele " + Quote(raw), Kind::Container},
        {"CopyQM", "dsktrans -itype raw -otype copyqm " + Quote(raw), Kind::Container},
        {"gzip", "gzip -c " + Quote(raw) + " >", Kind::ArchiveImage},
        {"xz", "xz -c " + Quote(raw) + " >", Kind::ArchiveImage},
        {"zip of one image", "cd " + Quote(dir.path()) + " && zip -q - disk.img >",
         Kind::ArchiveImage},
        {"7z of one image",
         "cd " + Quote(dir.path()) + " && 7zz a -bd -t7z one.7z disk.img && mv one.7z",
         Kind::ArchiveImage},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The outputs are called out0, out1 and so on, with no extension, so the kind has to come
        // from what the file holds.
        fs::path out = dir / ("out" + std::to_string(n++));
        // For gzip, the fifth case, this runs "gzip -c", the raw image's path, ">" and the path of
        // out4.
        RunTool(c.make + " " + Quote(out));
        std::vector<DisketteMedium> media = Expand(out);
        ASSERT_EQ(media.size(), 1u) << c.what;
        EXPECT_EQ(media[0].kind, c.kind) << c.what;
        std::unique_ptr<Volume> v = Open(media[0]);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(ReadAll(*v, {"README.TXT"}), "this is disk.img\r\n") << c.what;
        // Asks in lower case for names stored in upper case. 30000 bytes take up many clusters, so
        // the file's chain must come through the container intact too.
        EXPECT_EQ(ReadAll(*v, {"sub", "data.bin"}), Pattern(30000, 7)) << c.what;
    }
}

TEST(DisketteSources, AnArchiveOfImagesIsTheWholeSetInNaturalOrder) {
    ImageDir dir;
    // Neither the order of making nor that in the zip is the order expected. Plain byte order
    // would not do either: it puts DISK10.IMA before DISK2.IMA.
    for (const char* name : {"DISK10.IMA", "DISK2.IMA", "DISK1.IMA"}) {
        MakeImage(dir, name);
    }
    // Goes into the zip beside the images and must not count as a diskette: four members give
    // three media.
    WriteFile(dir / "README.TXT", "not an image");
    RunTool("cd " + Quote(dir.path()) +
            " && zip -q set.zip DISK10.IMA DISK2.IMA README.TXT DISK1.IMA");
    std::vector<DisketteMedium> media = Expand(dir / "set.zip");
    ASSERT_EQ(media.size(), 3u);
    const char* order[] = {"DISK1.IMA", "DISK2.IMA", "DISK10.IMA"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(media[i].member, order[i]);
        std::unique_ptr<Volume> v = Open(media[i]);
        ASSERT_TRUE(v);
        // The text inside names the image, so this catches a member name paired with the bytes of
        // another member.
        EXPECT_EQ(ReadAll(*v, {"README.TXT"}), std::string("this is ") + order[i] + "\r\n");
    }
}

TEST(DisketteSources, AnArchiveOfFilesIsTheDiskettesContents) {
    ImageDir dir;
    WriteFile(dir / "tree" / "PRODUCT" / "INSTALL.INF", "[Application]\r\n");
    WriteFile(dir / "tree" / "PRODUCT" / "DATA" / "WORDS.TXT", Pattern(5000, 9));
    struct Case {
        const char* what;
        std::string make;
    };
    // Packing from within tree makes the member names begin with PRODUCT/, a single directory
    // around everything. The last case packs from inside PRODUCT and has no such directory.
    std::string in = "cd " + Quote(dir / "tree") + " && ";
    const Case cases[] = {
        {"zip", in + "zip -qr " + Quote(dir / "a.zip") + " PRODUCT"},
        {"7z", in + "7zz a -bd " + Quote(dir / "a.7z") + " PRODUCT"},
        {"tar.xz", in + "tar -cJf " + Quote(dir / "a.tar.xz") + " PRODUCT"},
        {"tar at the top",
         "cd " + Quote(dir / "tree" / "PRODUCT") + " && tar -cf " + Quote(dir / "a.tar") + " ."},
    };
    // Matched to cases by position: a new case needs the name of its output at the same place
    // here.
    const char* outs[] = {"a.zip", "a.7z", "a.tar.xz", "a.tar"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        RunTool(cases[i].make);
        std::vector<DisketteMedium> media = Expand(dir / outs[i]);
        ASSERT_EQ(media.size(), 1u) << cases[i].what;
        EXPECT_EQ(media[0].kind, Kind::ArchiveFiles) << cases[i].what;
        std::unique_ptr<Volume> v = Open(media[0]);
        ASSERT_TRUE(v);
        // INSTALL.INF is found at the root in all four cases, so the one directory around the
        // files is not part of the diskette, while DATA below it stays a directory.
        EXPECT_EQ(ReadAll(*v, {"install.inf"}), "[Application]\r\n") << cases[i].what;
        EXPECT_EQ(ReadAll(*v, {"DATA", "WORDS.TXT"}), Pattern(5000, 9)) << cases[i].what;
    }
}

TEST(DisketteSources, WhatIsNoDisketteSaysWhy) {
    ImageDir dir;
    WriteFile(dir / "notes.txt", "just some text, long enough to be a file of its own kind\n");
    WriteFile(dir / "empty.img", "");
    std::string why;
    // Three refusals with a reason each: a file that is no image, a path that does not exist (the
    // system's own error text), and a compressed file whose contents are no image.
    EXPECT_FALSE(ExpandDisketteSource(dir / "notes.txt", why));
    EXPECT_NE(why.find("not a diskette image"), std::string::npos) << why;
    EXPECT_FALSE(ExpandDisketteSource(dir / "missing.img", why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    // gzip -k leaves notes.txt in place beside notes.txt.gz.
    RunTool("cd " + Quote(dir.path()) + " && zip -q nothing.zip notes.txt && gzip -k notes.txt");
    EXPECT_FALSE(ExpandDisketteSource(dir / "notes.txt.gz", why));
    EXPECT_NE(why.find("holds no diskette image"), std::string::npos) << why;
}

TEST(NaturalOrder, NumbersCountAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Digits compare by value, so 2 comes before 10 and 02 before 3. Case does not count, and a
    // name that is the start of another comes first. The first pair is tried both ways round,
    // which an answer of true for everything would fail.
    const Case cases[] = {
        {"DISK2", "DISK10", true},        {"DISK10", "DISK2", false},
        {"disk1.img", "DISK2.IMG", true}, {"a", "b", true},
        {"DISK02", "DISK3", true},        {"DISK9", "DISK9A", true},
        {"x/DISK3", "x/DISK12", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(DisketteSources, AContainerThatBreaksItsDecoderIsADamagedImage) {
    // A CopyQM file made by dsktrans and changed by the fuzzer: libdsk's own reader faults on it.
    const std::string hex =
        "4351140002020100027000d002fd02000900020000000000000000003336304b20446f75626c652d5369646564"
        "000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000002828a9"
        "7e59fd"
        "2a2a204e4f4e45202a2a203814255e000000000000000000000000000000000000000000bc1b00eb3c904d544f"
        "4f3430"
        "33320002020100027000d000470029f8ccff414e4f204e414d45202020204641543132202020fa31c08ed88ec0"
        "fcb900"
        "01be007cbf0080f3a5ea56000008b80102bb007cba8000b90100cd137205ea007c000000000005c5ffffffffff"
        "ff7f01"
        "092700000000d002ceff00030055aafdfaffffee0000ee0000ee0000ee0000ee0000ee0000ee0000ee00";
    std::vector<std::byte> bytes;
    // Two digits make a byte: "43" becomes 0x43. The literals join into one string first, so it
    // does not matter where a line of them ends.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    ImageDir dir;
    WriteBytes(dir / "broken.cqm", bytes);
    // Expanding succeeds: the file is recognised as a container at this point, and the damage
    // comes out when the medium is opened.
    std::vector<DisketteMedium> media = Expand(dir / "broken.cqm");
    ASSERT_EQ(media.size(), 1u);
    std::string why;
    // The decoder's fault has to arrive as a null volume and a reason, with the test's own process
    // still running.
    EXPECT_FALSE(OpenMedium(media[0], why));
    EXPECT_EQ(why, "the CopyQM image is damaged (its reader failed)");
}

TEST(DisketteSources, WhatIsUnpackedHasNoNameInTheTemporaryDirectory) {
    // An image in a zip, a container in a zip and files in a tar.xz, each unpacked into a
    // temporary file: none is ever named there (no name is made in the directory, even for a
    // moment), so a run killed while it reads leaves nothing.
    ImageDir dir;
    fs::path raw = MakeImage(dir, "disk.img");
    RunTool("dsktrans -itype raw -otype imd " + Quote(raw) + " " + Quote(dir / "disk.imd"));
    WriteFile(dir / "tree" / "README.TXT", "files\r\n");
    RunTool("cd " + Quote(dir.path()) + " && zip -q img.zip disk.img && zip -q imd.zip disk.imd");
    // All sources are made before TMPDIR changes, so temporary files of the tools themselves
    // cannot appear in the watched directory.
    RunTool("cd " + Quote(dir / "tree") + " && tar -cJf " + Quote(dir / "files.tar.xz") + " .");
    fs::path temp = dir / "temp";
    fs::create_directories(temp);
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may make the pointer from getenv invalid. Afterwards before serves
    // only to tell a variable that was unset from one that was empty.
    std::string kept = before != nullptr ? before : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    // Without IN_NONBLOCK the read below would wait for an event, and in a passing run none comes.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is in place before the first source is expanded. It reports a name made there or
    // moved in, even one that is gone again by the time the directory is looked at.
    ASSERT_GE(::inotify_add_watch(watch, temp.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    for (const char* source : {"img.zip", "imd.zip", "files.tar.xz"}) {
        std::vector<DisketteMedium> media = Expand(dir / source);
        ASSERT_EQ(media.size(), 1u) << source;
        std::unique_ptr<Volume> v = Open(media[0]);
        ASSERT_TRUE(v) << source;
        // Reading a file makes sure the contents were really unpacked before the directory is
        // judged.
        EXPECT_NE(ReadAll(*v, {"README.TXT"}), "<missing>") << source;
        char events[4096];
        // A negative result means no event is waiting. The volume is still open here, so its
        // temporary file may not have a name while in use either.
        EXPECT_LT(::read(watch, events, sizeof events), 0) << source << ": a name was made";
        EXPECT_TRUE(fs::is_empty(temp)) << source;
    }
    ::close(watch);
    // The environment belongs to the whole process, so later tests must find it as it was.
    if (before != nullptr) {
        ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace dos::image::testing
