// instpack's diskette images, checked by the host's disk tools (fsck.fat, mdir, mcopy), and
// its listing and extraction of every kind of diskette source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/platform_dos_image/image_tools.h"
#include "tools/instpack/cli.h"

namespace {

namespace fs = std::filesystem;
using dos::image::testing::ImageDir;
using dos::image::testing::Pattern;
using dos::image::testing::Quote;
using dos::image::testing::ReadBytes;
using dos::image::testing::RunTool;
using dos::image::testing::WriteBytes;
using dos::image::testing::WriteFile;

// Outcome of one in-process run: the value RunInstpack returned, and what it wrote to each of its
// two streams.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Calls the tool's entry point directly with string streams in place of the terminal, so a test
// can check the exit status and both outputs without starting a process.
Result Instpack(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = instpack::RunInstpack(args, out, err);
    return {status, out.str(), err.str()};
}

// Returns what a shell command prints on its standard output. The command's exit status is
// dropped, so a failing command shows up as missing text in the caller's comparison. Pieces are
// appended as C strings, which suits output without zero bytes.
std::string Capture(const std::string& command) {
    std::string text;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[512];
    // A failed popen leaves p null and gives an empty string. Output lines longer than 511
    // characters arrive in several pieces and are joined here.
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) {
        text += buf;
    }
    if (p != nullptr) {
        ::pclose(p);
    }
    return text;
}

// A product directory: files in the root, a subdirectory two deep.
void MakeProduct(const ImageDir& dir) {
    // The sizes and seeds below are repeated in the tests' expectations (Pattern(20000, 2),
    // "unpacks to 3000 bytes"), so a change here has to be made there too.
    WriteFile(dir / "src" / "INSTALL.INF", "[Application]\r\n");
    WriteFile(dir / "src" / "README.TXT", Pattern(3000, 1));
    // In sectors of 512 bytes this takes 40, the last holding 32 bytes, so reading it back
    // exercises a file of many sectors with a partly filled end.
    WriteFile(dir / "src" / "DATA" / "WORDS.TXT", Pattern(20000, 2));
    WriteFile(dir / "src" / "DATA" / "DEEP" / "X.BIN", Pattern(7, 3));
}

// Builds the same product at each size and has independent host tools judge the result, so a
// mistake shared by instpack's own writer and reader would still show.
TEST(DisketteImages, EverySizePassesTheCheckerAndHoldsTheFiles) {
    for (const char* size : {"360K", "720K", "1.2M", "1.44M", "2.88M"}) {
        ImageDir dir;
        MakeProduct(dir);
        fs::path img = dir / "disk.img";
        Result r = Instpack(
            {"--image", size, img.string(), (dir / "src").string(), "--label", "Vnotes 1"});
        ASSERT_EQ(r.status, 0) << size << ": " << r.err;
        // With -n the checker changes nothing on the image; a nonzero exit means it found
        // something to correct.
        EXPECT_EQ(std::system(("fsck.fat -n " + Quote(img) + " >/dev/null 2>&1").c_str()), 0)
            << size;
        std::string listing = Capture("mdir -/ -b -i " + Quote(img) + " :: 2>/dev/null");
        for (const char* name :
             {"::/INSTALL.INF", "::/README.TXT", "::/DATA/WORDS.TXT", "::/DATA/DEEP/X.BIN"}) {
            EXPECT_NE(listing.find(name), std::string::npos) << size << ": " << name << " in\n"
                                                             << listing;
        }
        // The label was given as "Vnotes 1"; finding it in capitals shows that instpack converts
        // it to upper case.
        EXPECT_NE(Capture("mlabel -s -i " + Quote(img) + " ::").find("VNOTES 1"), std::string::npos)
            << size;
        // Copies the file out with mtools and compares its whole contents, which a listing of
        // names cannot vouch for.
        RunTool("mcopy -n -i " + Quote(img) + " ::/DATA/WORDS.TXT " + Quote(dir / "WORDS.OUT"));
        EXPECT_EQ(Capture("cat " + Quote(dir / "WORDS.OUT")), Pattern(20000, 2)) << size;
    }
}

// Status 1 stands for content that cannot go on the diskette, 2 for a command line that is itself
// wrong. Either way neither the image nor its partial file may remain.
TEST(DisketteImages, WhatCannotBeWrittenLeavesNoImage) {
    ImageDir dir;
    MakeProduct(dir);
    // 400,000 bytes exceed even the raw capacity of a 360K diskette, 360 * 1024 = 368,640.
    WriteFile(dir / "big" / "HUGE.DAT", Pattern(400000, 4));
    WriteFile(dir / "names" / "a long name.txt", "x");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    fs::path img = dir / "out.img";
    // All cases aim at the same output path, so each must leave it absent for the next. "TWELVE
    // CHARS" is 12 characters with its space, one over the limit for a label.
    const Case cases[] = {
        {{"--image", "360K", img.string(), (dir / "big").string()},
         1,
         "does not fit on a 360K diskette"},
        {{"--image", "1.44M", img.string(), (dir / "names").string()}, 1, "not a DOS file name"},
        {{"--image", "100K", img.string(), (dir / "src").string()}, 2, "must be one of"},
        {{"--image", "1.44M", img.string(), (dir / "src").string(), "--label", "TWELVE CHARS"},
         2,
         "1 to 11"},
        {{"--image", "1.44M", img.string()}, 2, "needs SIZE, OUTPUT and DIR"},
    };
    for (const Case& c : cases) {
        Result r = Instpack(c.args);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(img)) << c.says;
        EXPECT_FALSE(fs::exists(dir / "out.img.part")) << c.says;
    }
}

TEST(DisketteSources, FilesAndExtractReadEveryKind) {
    ImageDir dir;
    MakeProduct(dir);
    fs::path img = dir / "disk1.img";
    ASSERT_EQ(Instpack({"--image", "1.44M", img.string(), (dir / "src").string()}).status, 0);
    ASSERT_EQ(
        Instpack({"--image", "1.44M", (dir / "disk1.imd").string(), (dir / "src").string()}).status,
        0);
    // disk2.img goes into the archive before disk1.img, so that the order check further down can
    // tell a sorted listing from one in archive order.
    RunTool("cd " + Quote(dir.path()) +
            " && cp disk1.img disk2.img && zip -q set.zip disk2.img disk1.img");
    for (const char* source : {"src", "disk1.img", "disk1.imd", "set.zip"}) {
        Result files = Instpack({"--files", (dir / source).string()});
        ASSERT_EQ(files.status, 0) << source << ": " << files.err;
        EXPECT_NE(files.out.find("DEEP"), std::string::npos) << source << ":\n" << files.out;
        fs::path out = dir / (std::string("out-") + source);
        Result extract = Instpack({"--extract", (dir / source).string(), out.string()});
        ASSERT_EQ(extract.status, 0) << source << ": " << extract.err;
        // A zip holding two images extracts each into a folder named after it; the other sources
        // put their files straight into the destination.
        fs::path root = std::string(source) == "set.zip" ? out / "DISK2" : out;
        EXPECT_EQ(Capture("cat " + Quote(root / "DATA" / "WORDS.TXT")), Pattern(20000, 2))
            << source;
    }
    Result files = Instpack({"--files", (dir / "set.zip").string()});
    EXPECT_LT(files.out.find("set.zip:disk1.img"), files.out.find("set.zip:disk2.img"))
        << files.out;
    Result bad = Instpack({"--files", (dir / "src" / "README.TXT").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not a diskette image"), std::string::npos) << bad.err;
}

// Replaces every run of `from` in an image's bytes by `to` (of the same length).
void Rename(const fs::path& img, std::string_view from, std::string_view to) {
    std::vector<std::byte> bytes = ReadBytes(img);
    // A view of the vector's own memory: the writes below are seen by the next search, and it
    // stays valid because the vector is not resized.
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The search resumes at the offset just overwritten, so `to` must differ from `from`, or the
    // same run would be found forever.
    for (std::size_t at = all.find(from); at != std::string_view::npos; at = all.find(from, at)) {
        for (std::size_t i = 0; i < to.size(); ++i) {
            bytes[at + i] = static_cast<std::byte>(to[i]);
        }
    }
    WriteBytes(img, bytes);
}

// The images are made with ordinary 8-character placeholder names and patched afterwards, which
// gives directory entries names that the host tools were not asked to create.
TEST(DisketteSources, ExtractWritesOnlyPlainDosNamesBelowItsDestination) {
    struct Case {
        const char* what;
        std::string_view name;  // 8 bytes, put in place of a directory's or a file's name
        bool directory;
        // How the message must print the name: control characters and the backslash as \x escapes,
        // and the padding blanks of "...     " dropped.
        const char* shown;
    };
    const Case cases[] = {
        {"a parent's parent's parent, nested", "../../..", true, "\"../../..\""},
        {"a separator", "AB/CD\\EF", true, "AB/CD\\x5CEF"},
        {"a control character", "AB\x1B[2J\nX", false, "AB\\x1B[2J\\x0AX.TXT"},
        {"dots alone", "...     ", true, "\"...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDir dir;
        fs::path img = dir / "bad.img";
        WriteFile(dir / "ESCAPE.TXT", "written where it should not be");
        RunTool("mformat -C -f 1440 -i " + Quote(img) + " ::");
        RunTool("mmd -i " + Quote(img) + " ::/DIRAAAAA ::/DIRAAAAA/DIRAAAAA");
        RunTool("mcopy -i " + Quote(img) + " " + Quote(dir / "ESCAPE.TXT") +
                " ::/DIRAAAAA/DIRAAAAA/ESCAPE.TXT");
        RunTool("mcopy -i " + Quote(img) + " " + Quote(dir / "ESCAPE.TXT") + " ::/FILEBBBB.TXT");
        // Patching comes after the copies, which address the directories by their placeholder
        // names. Both nested directories are renamed at once; for a file the extension stays,
        // hence the ".TXT" in the expected text.
        Rename(img, c.directory ? "DIRAAAAA" : "FILEBBBB", c.name);
        // Deep enough to catch an escape inside the temporary directory: two nested "../../.."
        // climb six levels, from dest to "a", where the walk below would still find the file.
        fs::path dest = dir / "a" / "b" / "c" / "d" / "e" / "f" / "dest";
        // The host's copy must go first, or the walk below would count it as a file written
        // outside the destination.
        fs::remove(dir / "ESCAPE.TXT");
        Result r = Instpack({"--extract", img.string(), dest.string()});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is not a plain DOS file name"), std::string::npos) << r.err;
        // A raw escape character from a diskette name must not reach the terminal through either
        // stream.
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
        // Nothing anywhere but below the destination.
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            if (e.is_regular_file()) {
                // A relative path starting with ".." lies outside dest; the image itself is the
                // one regular file allowed there.
                std::string rel = fs::relative(e.path(), dest).string();
                EXPECT_FALSE(rel.starts_with("..") && e.path() != img) << e.path();
            }
        }
    }
}

// --extract keeps each file's date from the diskette, takes only the PATHs asked for, and
// overwrites nothing without --force; --list reaches a file inside a source as SOURCE:PATH and
// points from an image to --files.
TEST(DisketteSources, ExtractKeepsDatesRefusesToOverwriteAndListReachesInside) {
    ImageDir dir;
    MakeProduct(dir);
    // FAT keeps times in steps of two seconds, so an even second comes back exactly.
    RunTool("touch -d '1994-03-01 10:20:30' " + Quote(dir / "src" / "DATA" / "WORDS.TXT") + " " +
            Quote(dir / "src" / "README.TXT"));
    const fs::path img = dir / "disk1.img";
    ASSERT_EQ(Instpack({"--image", "1.44M", img.string(), (dir / "src").string()}).status, 0);
    RunTool("cd " + Quote(dir.path()) + " && zip -q disk1.zip disk1.img");
    for (const char* source : {"disk1.img", "disk1.zip", "src"}) {
        SCOPED_TRACE(source);
        const fs::path out = dir / (std::string("dated-") + source);
        // The first PATH is in lower case with a backslash, yet must match DATA/WORDS.TXT whatever
        // the source.
        Result r = Instpack(
            {"--extract", (dir / source).string(), out.string(), "data\\words.txt", "README.TXT"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The path has no DISK1 folder even for disk1.zip: an archive with a single image extracts
        // straight into the destination, unlike the two-image set.zip above.
        EXPECT_EQ(Capture("date -r " + Quote(out / "DATA" / "WORDS.TXT") + " '+%F %T'"),
                  "1994-03-01 10:20:30\n");
        EXPECT_EQ(Capture("date -r " + Quote(out / "README.TXT") + " '+%F'"), "1994-03-01\n");
        EXPECT_FALSE(fs::exists(out / "INSTALL.INF"));  // only what was asked for
        // A second extraction would overwrite: refused, nothing written.
        WriteFile(out / "README.TXT", "mine");
        // Without PATHs this asks for every file. INSTALL.INF does not exist yet, so its absence
        // afterwards shows that the refusal came before anything was written.
        Result again = Instpack({"--extract", (dir / source).string(), out.string()});
        EXPECT_EQ(again.status, 1);
        EXPECT_NE(again.err.find("exists (--force overwrites it)"), std::string::npos) << again.err;
        EXPECT_EQ(Capture("cat " + Quote(out / "README.TXT")), "mine");
        EXPECT_FALSE(fs::exists(out / "INSTALL.INF"));
        Result forced = Instpack({"--extract", "--force", (dir / source).string(), out.string()});
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(Capture("cat " + Quote(out / "README.TXT")), Pattern(3000, 1));
    }
    Result missing = Instpack({"--extract", img.string(), (dir / "none").string(), "NOPE.TXT"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("has no file NOPE.TXT"), std::string::npos) << missing.err;
    // An unknown PATH fails before the destination directory is created.
    EXPECT_FALSE(fs::exists(dir / "none"));

    // A special file inside the image, listed without extracting it.
    fs::create_directories(dir / "packed");
    ASSERT_EQ(Instpack({"--pack", (dir / "src" / "README.TXT").string(),
                        (dir / "packed" / "README.PAK").string()})
                  .status,
              0);
    const fs::path packedImg = dir / "packed.img";
    ASSERT_EQ(Instpack({"--image", "360K", packedImg.string(), (dir / "packed").string()}).status,
              0);
    // The part after the colon is looked up without regard to case, and the output repeats it as
    // typed rather than as README.PAK.
    Result inside = Instpack({"--list", packedImg.string() + ":readme.pak"});
    EXPECT_EQ(inside.status, 0) << inside.err;
    EXPECT_NE(inside.out.find(":readme.pak: packed file (type 2)"), std::string::npos)
        << inside.out;
    EXPECT_NE(inside.out.find("unpacks to 3000 bytes"), std::string::npos) << inside.out;
    // The image itself: a plain file, and a pointer to --files.
    Result image = Instpack({"--list", packedImg.string()});
    EXPECT_EQ(image.status, 0) << image.err;
    EXPECT_NE(image.out.find("; a diskette source: instpack --files " + packedImg.string() +
                             " lists its files"),
              std::string::npos)
        << image.out;
    // A plain file that is no source gets no pointer.
    Result plain = Instpack({"--list", (dir / "src" / "README.TXT").string()});
    EXPECT_EQ(plain.out.find("--files"), std::string::npos) << plain.out;
}

}  // namespace
