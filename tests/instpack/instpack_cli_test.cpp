/*
 * Runs instpack's command line in-process through RunInstpack and checks exit status, messages and
 * the exact bytes of the files written. Each test works in its own temporary directory through the
 * fixture's Write, Read and Run. The special files share an 8-byte header: version 6, type,
 * segment byte, compression type and a 4-byte size, low byte first. Most tests make files with one
 * command and feed them to another, while damaged ones are built by hand or by altering a good
 * file. The last test runs the built program through the shell instead.
 */
#include "tools/instpack/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/instpack/special_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class InstpackCli : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests running at the same time apart; whatever
        // an earlier run left under the same name is removed first.
        dir_ = fs::temp_directory_path() /
               (std::string("instpack_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& name, const Bytes& data) const {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    void Write(const std::string& name, const std::string& text) const {
        Write(name, Bytes(text.begin(), text.end()));
    }

    // A file that cannot be opened reads as empty, so a missing output shows up as a difference in
    // contents.
    Bytes Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Both streams are emptied first, so out_ and err_ describe only the latest command. Check or
    // copy them before the next Run.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return instpack::RunInstpack(args, out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Draws from a 20-character phrase, so index 0 to 19 does not reach the literal's closing zero.
// The few distinct letters make data that packs well, and one seed gives the same bytes on each
// run.
Bytes Some(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b) {
        x = static_cast<uint8_t>("the quick brown fox "[rng() % 20]);
    }
    return b;
}

// The member list follows the header as text, one "NAME size" per line with CR LF between lines,
// and "|" separates it from the contents. Names are turned to upper case, and an empty member
// still gets its line. The size field holds 3, the sum of the members' 3 and 0 bytes.
TEST_F(InstpackCli, ListArchiveBytesAreExact) {
    Write("a.txt", std::string("abc"));
    Write("empty", std::string());
    ASSERT_EQ(Run({"--archive", "1", Path("out.lst"), Path("a.txt"), Path("empty")}), 0)
        << err_.str();
    const std::string expected =
        std::string("\x06\x01\x00\x00\x03\x00\x00\x00", 8) + "A.TXT 3\r\nEMPTY 0|abc";
    EXPECT_EQ(Read("out.lst"), Bytes(expected.begin(), expected.end()));
}

TEST_F(InstpackCli, PackedFileHeaderAndStream) {
    Write("in", std::string("AAA"));
    ASSERT_EQ(Run({"--pack", Path("in"), Path("out")}), 0) << err_.str();
    // After the header come the 12-bit codes 66, 257 and 0, padded with four zero bits to 5 bytes.
    // 66 is 'A' plus one; 257 names the entry that code has just opened and yields "AA"; 0 ends
    // the stream.
    EXPECT_EQ(Read("out"), (Bytes{6, 2, 0, 0x55, 3, 0, 0, 0, 0x04, 0x21, 0x01, 0x00, 0x00}));
}

TEST_F(InstpackCli, EveryTypeRoundTrips) {
    const Bytes one = Some(70000, 1);
    const Bytes two = Some(5, 2);
    Write("ONE.DAT", one);
    Write("two.txt", two);
    Write("ZERO", Bytes{});

    ASSERT_EQ(Run({"--pack", Path("ONE.DAT"), Path("one.pck")}), 0) << err_.str();
    ASSERT_EQ(Run({"--unpack", Path("one.pck"), Path("one.back")}), 0) << err_.str();
    EXPECT_EQ(Read("one.back"), one);

    for (const char* type : {"1", "3", "4"}) {
        SCOPED_TRACE(type);
        const std::string arc = std::string("arc") + type;
        ASSERT_EQ(
            Run({"--archive", type, Path(arc), Path("ONE.DAT"), Path("two.txt"), Path("ZERO")}), 0)
            << err_.str();
        EXPECT_EQ(Read(arc)[1], std::stoi(type));
        ASSERT_EQ(Run({"--unpack", Path(arc), Path(arc + ".d")}), 0) << err_.str();
        EXPECT_EQ(Read(arc + ".d/ONE.DAT"), one);
        // The member was packed from "two.txt" but comes out under its upper-case name.
        EXPECT_EQ(Read(arc + ".d/TWO.TXT"), two);
        EXPECT_TRUE(fs::exists(dir_ / (arc + ".d") / "ZERO"));
        // An empty member must still produce a file, of 0 bytes.
        EXPECT_EQ(fs::file_size(dir_ / (arc + ".d") / "ZERO"), 0u);
        ASSERT_EQ(Run({"--list", Path(arc)}), 0) << err_.str();
        EXPECT_NE(out_.str().find("3 members"), std::string::npos) << out_.str();
        EXPECT_NE(out_.str().find("TWO.TXT 5"), std::string::npos) << out_.str();
    }

    // An empty list is valid.
    ASSERT_EQ(Run({"--archive", "4", Path("none")}), 0) << err_.str();
    // An archive without members unpacks to a directory that exists and is empty.
    ASSERT_EQ(Run({"--unpack", Path("none"), Path("none.d")}), 0) << err_.str();
    EXPECT_TRUE(fs::is_empty(dir_ / "none.d"));

    for (const char* type : {"16", "19"}) {
        SCOPED_TRACE(type);
        const std::string pattern = Path(std::string("seg") + type + ".#");
        // The "#" in the output name is replaced by the segment number, counted from 0. The size
        // limit includes the header, so type 16 puts 19992 data bytes in each full segment and
        // cuts the 70000 bytes into four.
        ASSERT_EQ(Run({"--split", type, "20000", Path("ONE.DAT"), pattern}), 0) << err_.str();
        std::vector<std::string> args = {"--unpack"};
        // Collects segments by number until one is missing, which also builds the argument list
        // for joining them in order.
        for (int n = 0; fs::exists(dir_ / (std::string("seg") + type + "." + std::to_string(n)));
             ++n) {
            const std::string seg = std::string("seg") + type + "." + std::to_string(n);
            const Bytes bytes = Read(seg);
            EXPECT_LE(bytes.size(), 20000u);
            EXPECT_EQ(bytes[1], std::stoi(type));
            // The low seven bits of the segment byte hold the segment number; the top bit is
            // masked off because it marks the last segment, as checked below.
            EXPECT_EQ(bytes[2] & 0x7F, n);
            args.push_back(Path(seg));
        }
        ASSERT_GE(args.size(), 3u);  // more than one segment
        // args holds full paths while Read wants a name inside dir_, so the directory and the
        // slash after it are cut off.
        EXPECT_NE(Read(args.back().substr(dir_.string().size() + 1))[2] & 0x80, 0);
        args.push_back(Path(std::string("joined") + type));
        ASSERT_EQ(Run(args), 0) << err_.str();
        EXPECT_EQ(Read(std::string("joined") + type), one);

        // Out of order or incomplete: refused.
        std::swap(args[1], args[2]);
        // Segment 1 now comes before segment 0, and the joiner must refuse this instead of writing
        // the pieces in the order given.
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err_.str().find("out of sequence"), std::string::npos) << err_.str();
        // Drops segment 1, which the swap had put in front. Segment 0 leads again, but the set is
        // incomplete.
        args.erase(args.begin() + 1);
        EXPECT_EQ(Run(args), 1);
    }
}

TEST_F(InstpackCli, SplitNeedsOneNamePerSegment) {
    Write("big", Some(1000, 3));
    // A 400-byte segment carries 392 data bytes after its header, so 1000 bytes need 392 + 392 +
    // 216, three segments, and two names are too few.
    EXPECT_EQ(Run({"--split", "16", "400", Path("big"), Path("s0"), Path("s1")}), 1);
    EXPECT_NE(err_.str().find("makes 3 segments"), std::string::npos) << err_.str();
    EXPECT_EQ(Run({"--split", "16", "400", Path("big"), Path("s0"), Path("s1"), Path("s2")}), 0);
    EXPECT_EQ(Read("s0").size(), 400u);
    EXPECT_EQ(Read("s2").size(), 8u + 1000 - 2 * 392);
    // Nine bytes leave one data byte per segment, while the seven-bit segment number can tell only
    // 128 segments apart.
    EXPECT_EQ(Run({"--split", "16", "9", Path("big"), Path("x#")}), 1);  // 1000 segments
}

// A hand-made list archive with the given member list text.
Bytes ArchiveWithList(const std::string& list, const std::string& contents) {
    // The size field stays 0; unpacking takes the members' lengths from the list text. The
    // explicit length 8 keeps the zero bytes, at which the string would otherwise end.
    std::string s = std::string("\x06\x01\x00\x00\x00\x00\x00\x00", 8) + list + "|" + contents;
    return Bytes(s.begin(), s.end());
}

// A valid member stands before each bad name, and it must not be written either: the whole list
// has to be checked before the first file is made.
TEST_F(InstpackCli, UnpackWritesOnlyPlainDosNames) {
    // Covers parent and subdirectory paths with both slashes, a drive letter, "..", a base name
    // over 8 characters, an extension over 3 and a wildcard.
    const char* const bad[] = {"..\\EVIL.TXT", "../EVIL.TXT",     "SUB/EVIL.TXT", "C:EVIL.TXT",
                               "..",           "TOOLONGNAME.TXT", "EVIL.TEXT",    "A*.TXT"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        Write("bad.lst", ArchiveWithList(std::string("OK.TXT 2\r\n") + name + " 4", "okevil"));
        EXPECT_EQ(Run({"--unpack", Path("bad.lst"), Path("dest")}), 1);
        EXPECT_NE(err_.str().find("not a plain DOS file name"), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(dir_ / "dest" / "OK.TXT"));
        // This is where "../EVIL.TXT" would land when unpacking into dest.
        EXPECT_FALSE(fs::exists(dir_ / "EVIL.TXT"));
    }
    // And the packer does not make such names either.
    Write("toolongname.txt", std::string("x"));
    EXPECT_EQ(Run({"--archive", "1", Path("out"), Path("toolongname.txt")}), 1);
}

TEST_F(InstpackCli, DamagedSpecialFilesAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    Bytes packed = instpack::MakePackedFile(Some(5000, 4));
    // The end code takes 12 bits and its padding at most 7, so cutting 3 bytes, 24 bits, removes
    // it completely.
    Bytes truncated(packed.begin(), packed.end() - 3);
    Bytes otherCompression = packed;
    // Byte 3 is the compression type; 0x55 is the one the packer writes.
    otherCompression[3] = 0x56;
    // Each file is wrong in one respect, and the expected message names it. The version and type
    // cases are 10 bytes long so that they get past the length check.
    const std::vector<Case> cases = {
        {"short", {6, 2, 0}, "shorter than"},
        {"version", {5, 2, 0, 0x55, 0, 0, 0, 0, 0, 0}, "version 5"},
        {"type", {6, 7, 0, 0x55, 0, 0, 0, 0, 0, 0}, "unknown file type 0x7"},
        {"compression", otherCompression, "unknown compression type 0x56"},
        {"truncated stream", truncated, "ends before its end code"},
        {"no separator", {6, 1, 0, 0, 0, 0, 0, 0, 'A', ' ', '1'}, "separator"},
        {"empty line", ArchiveWithList("A 1\r\n\r\nB 1", "ab"), "empty line"},
        {"no size", ArchiveWithList("A", ""), "not a name and a size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("f", c.file);
        EXPECT_EQ(Run({"--unpack", Path("f"), Path("out")}), 1);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        // For the archive cases the output name stands for a directory, which may exist; what must
        // not be left is a regular file.
        EXPECT_FALSE(fs::exists(dir_ / "out") && fs::is_regular_file(dir_ / "out"));
    }
    // An archive shorter than its list says: members written as far as the data goes.
    Write("short.lst", ArchiveWithList("A 3\r\nB 5", "abcde"));
    // The list promises 3 + 5 bytes but only 5 follow: A takes "abc" and B gets "de". This counts
    // as success with a note on the error stream, unlike the damaged files above.
    EXPECT_EQ(Run({"--unpack", Path("short.lst"), Path("d")}), 0);
    EXPECT_EQ(Read("d/B"), (Bytes{'d', 'e'}));
    EXPECT_NE(err_.str().find("ends after 2 of its 5 bytes"), std::string::npos) << err_.str();
}

TEST_F(InstpackCli, UsageErrors) {
    Write("in", std::string("x"));
    // Archives take types 1, 3 and 4, splits take 16 and 19. A segment size of 8 is refused
    // because the header alone would fill it. The input "in" exists, so these cases do not fail
    // for want of a file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frobnicate"},
        {"--pack", Path("in")},
        {"--archive"},
        {"--archive", "2", Path("out")},
        {"--archive", "one", Path("out")},
        {"--split", "16", "100", Path("in")},
        {"--split", "17", "100", Path("in"), Path("o")},
        {"--split", "16", "8", Path("in"), Path("o")},
        {"--split", "16", "-5", Path("in"), Path("o")},
        {"--list"},
        {"--unpack", Path("in")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_EQ(Run(args), instpack::kExitUsage);
        EXPECT_NE(err_.str().find("Try 'instpack --help'."), std::string::npos) << err_.str();
    }
    // A well-formed command whose input is missing is a failure, not wrong usage, and has a
    // different exit status.
    EXPECT_EQ(Run({"--pack", Path("missing"), Path("out")}), instpack::kExitFailed);
    EXPECT_NE(err_.str().find("cannot open"), std::string::npos);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.str().find("Usage:"), std::string::npos);
}

TEST_F(InstpackCli, ListReportsPlainFilesAndGoesOn) {
    // The first byte is read as the version: 'j' is 106, the number expected in the listing below.
    Write("plain.txt", std::string("just text, no header"));
    Write("tiny", std::string("abc"));
    Write("in", Some(500, 3));
    ASSERT_EQ(Run({"--pack", Path("in"), Path("p")}), 0) << err_.str();
    // The header is valid for a packed file, but the two bytes after it hold just the code 0xFFF
    // and four spare bits, with no end code. The explicit length keeps the zero bytes of the
    // header.
    Write("broken", std::string("\x06\x02\x00\x55\x10\x00\x00\x00\xff\xff", 10));
    // Files without a valid header are described as plain and do not make the listing fail.
    EXPECT_EQ(Run({"--list", Path("plain.txt"), Path("tiny"), Path("p")}), 0) << err_.str();
    const std::string out = out_.str();
    EXPECT_NE(out.find(Path("plain.txt") + ": plain file (version 106, not 6), 20 bytes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(Path("tiny") + ": plain file (shorter than a special file header), 3 bytes"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(Path("p") + ": packed file (type 2)"), std::string::npos) << out;
    EXPECT_NE(out.find("unpacks to 500 bytes"), std::string::npos) << out;
    // A damaged file is reported, and the files after it are still listed.
    EXPECT_EQ(Run({"--list", Path("broken"), Path("missing"), Path("p")}), instpack::kExitFailed);
    EXPECT_NE(out_.str().find("unpacks to 500 bytes"), std::string::npos) << out_.str();
    EXPECT_NE(err_.str().find(Path("broken") + ": packed data"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(Path("missing") + ": cannot open"), std::string::npos);
    EXPECT_NE(err_.str().find("2 of 3 files could not be listed"), std::string::npos);
}

TEST_F(InstpackCli, HelpVersionAndOptionsAmongTheOperands) {
    // Help is given even when the option stands after another command's operands or after an
    // unknown option, and nothing goes to the error stream.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"--list", "x", "--help"}, {"--bogus", "-h"}}) {
        EXPECT_EQ(Run(args), 0) << args[0];
        EXPECT_NE(out_.str().find("Usage: instpack --pack INPUT OUTPUT"), std::string::npos);
        EXPECT_EQ(err_.str(), "");
    }
    const std::string help = out_.str();
    for (const char* word :
         {"install.inf", "SPECIAL", "[diskette]", "--split 16 360000", "packed list archive",
          "split packed file", "--floppy A=disk1,disk2"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(Run({"--version"}), 0);
    // rfind with position 0 can match only at the start, so the output has to begin with this
    // text.
    EXPECT_EQ(out_.str().rfind("instpack (Vantrel disk tools) ", 0), 0u) << out_.str();
    // An option where a file is due is wrong usage; after "--" it is a file name.
    Write("-x", std::string("plain"));
    EXPECT_EQ(Run({"--list", "-x"}), instpack::kExitUsage);
    EXPECT_NE(err_.str().find("unknown option \"-x\""), std::string::npos) << err_.str();
    // The name has to start with "-" to be mistaken for an option, which a full path does not, so
    // the command runs from inside dir_. The working directory belongs to the whole process and is
    // put back right after; the check between is an EXPECT so that the restore is reached even
    // when it fails.
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    EXPECT_EQ(Run({"--list", "--", "-x"}), 0) << err_.str();
    fs::current_path(old);
    EXPECT_NE(out_.str().find("-x: plain file"), std::string::npos) << out_.str();
}

TEST_F(InstpackCli, TheProgramRuns) {
    Write("in", Some(3000, 5));
    // The steps are joined with "&&", so a failed pack or unpack skips the rest and its status
    // reaches the final test. The expected 2 is the usage error from "--bad". Comparing the files
    // afterwards confirms that the first two steps did their work.
    const std::string command = std::string(INSTPACK_PROGRAM) + " --pack " + Path("in") + " " +
                                Path("p") + " && " + INSTPACK_PROGRAM + " --unpack " + Path("p") +
                                " " + Path("back") + " && " + INSTPACK_PROGRAM +
                                " --bad 2>/dev/null; test $? -eq 2";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Read("back"), Read("in"));
}

}  // namespace
