// The bundled sample installed from every kind of diskette source, each made by the host's own
// disk and archive tools from the sample's diskettes: the installed tree and WIN.INI are byte
// for byte those of the install from the diskettes as directories. Damaged images end the run
// with a line that names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Quote(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below a directory, by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        out[rel] = e.is_directory() ? std::string("<dir>") : Read(e.path());
    }
    return out;
}

class MediaInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) /
                ("vt_media_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs a shell command of the test's own making, in the test's directory.
    void Tool(const std::string& command) {
        std::string line = "cd " + Quote(root_) + " && { " + command + "; } >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

    fs::path Disk(int n) const { return fs::path(SAMPLE_DISKETTES) / ("disk" + std::to_string(n)); }

    // A raw image of diskette n made by mtools: FORMAT is mformat's (or mkfs.fat's) command
    // with %s for the image.
    fs::path RawImage(int n, const std::string& format, const std::string& name) {
        fs::path img = root_ / name;
        std::string make = format;
        make.replace(make.find("%s"), 2, Quote(img));
        Tool(make);
        Tool("mcopy -s -i " + Quote(img) + " " + Quote(Disk(n)) + "/* ::/");
        return img;
    }

    struct Run {
        int status = -1;
        std::string err;
        std::map<std::string, std::string> tree;
    };
    // Installs the sample from `floppy` (what follows "A=") into a fresh C:.
    Run Install(const std::string& floppy, const std::string& name) {
        fs::path c = root_ / ("C-" + name);
        fs::create_directories(c);
        fs::path err = root_ / ("err-" + name);
        std::string line = Quote(INSTALL_BINARY) + " --batch --floppy " + Quote("A=" + floppy) +
                           " --drive " + Quote("C=" + c.string()) + " --answers " +
                           Quote(fs::path(SAMPLE_SOURCE) / "demo-answers.txt") + " >/dev/null 2>" +
                           Quote(err);
        Run r;
        int raw = std::system(line.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = Read(err);
        r.tree = Tree(c);
        return r;
    }

    Run FromDirectories() {
        return Install(Disk(1).string() + "," + Disk(2).string() + "," + Disk(3).string(), "dirs");
    }

    fs::path root_;
};

TEST_F(MediaInstallTest, EveryKindOfSourceInstallsAsTheDirectoriesDo) {
    Run expected = FromDirectories();
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_TRUE(expected.tree.contains("VNOTES/DATA/WORDS.TXT"));
    ASSERT_TRUE(expected.tree.contains("WINDOWS/WIN.INI"));

    // Raw images of several sizes and file systems.
    struct Raw {
        const char* what;
        const char* format;
    };
    const Raw raws[] = {
        {"1.44M", "mformat -C -f 1440 -v VNOTES -i %s ::"},
        {"360K", "mformat -C -f 360 -i %s ::"},
        {"FAT16", "mkfs.fat -F 16 -C %s 16384"},
    };
    std::map<std::string, std::string> sources;
    for (const Raw& raw : raws) {
        std::string list;
        for (int n = 1; n <= 3; ++n) {
            fs::path img =
                RawImage(n, raw.format, std::string(raw.what) + "-" + std::to_string(n) + ".img");
            list += (n > 1 ? "," : "") + img.string();
        }
        sources[raw.what] = list;
    }
    // The first DOS versions' diskettes: no parameter block in the boot sector.
    {
        std::string list;
        for (int n = 1; n <= 3; ++n) {
            fs::path img =
                RawImage(n, "mformat -C -f 160 -i %s ::", "dos1-" + std::to_string(n) + ".img");
            Tool("dd if=/dev/zero of=" + Quote(img) + " bs=512 count=1 conv=notrunc");
            list += (n > 1 ? "," : "") + img.string();
        }
        sources["DOS 1 without a boot sector"] = list;
    }
    // The containers of the disk-copy tools, made from the raw images.
    for (const char* type : {"imd", "tele", "copyqm"}) {
        std::string list;
        for (int n = 1; n <= 3; ++n) {
            fs::path out = root_ / (std::string(type) + "-" + std::to_string(n));
            Tool("dsktrans -itype raw -otype " + std::string(type) + " " +
                 Quote(root_ / ("1.44M-" + std::to_string(n) + ".img")) + " " + Quote(out));
            list += (n > 1 ? "," : "") + out.string();
        }
        sources[type] = list;
    }
    // Archives: one zip of the three images; each diskette's files in a zip (under a folder),
    // a 7z and a tar.xz; a compressed image.
    Tool("zip -qj set.zip 1.44M-1.img 1.44M-2.img 1.44M-3.img");
    sources["zip of images"] = (root_ / "set.zip").string();
    {
        std::string zips, sevens, tars;
        for (int n = 1; n <= 3; ++n) {
            std::string d = "disk" + std::to_string(n);
            Tool("cd " + Quote(Disk(n).parent_path()) + " && zip -qr " +
                 Quote(root_ / (d + ".zip")) + " " + d);
            Tool("cd " + Quote(Disk(n)) + " && 7zz a -bd " + Quote(root_ / (d + ".7z")) + " .");
            Tool("cd " + Quote(Disk(n).parent_path()) + " && tar -cJf " +
                 Quote(root_ / (d + ".tar.xz")) + " " + d);
            zips += (n > 1 ? "," : "") + (root_ / (d + ".zip")).string();
            sevens += (n > 1 ? "," : "") + (root_ / (d + ".7z")).string();
            tars += (n > 1 ? "," : "") + (root_ / (d + ".tar.xz")).string();
        }
        sources["zips of files"] = zips;
        sources["7z of files"] = sevens;
        sources["tar.xz of files"] = tars;
    }
    Tool("gzip -kn 1.44M-2.img");
    // Mixed kinds in one list.
    sources["mixed"] = Disk(1).string() + "," + (root_ / "1.44M-2.img.gz").string() + "," +
                       (root_ / "imd-3").string();

    int n = 0;
    for (const auto& [what, list] : sources) {
        SCOPED_TRACE(what);
        Run r = Install(list, std::to_string(n++));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.tree == expected.tree) << "the installed tree differs";
    }
}

TEST_F(MediaInstallTest, TheTranscriptNamesEachImageAndItsLabel) {
    // The sample's own build makes its diskettes as labelled images too.
    const fs::path disks = SAMPLE_DISKETTES;
    fs::path c = root_ / "C";
    fs::create_directories(c);
    fs::path transcript = root_ / "transcript.jsonl";
    std::string line =
        Quote(INSTALL_BINARY) + " --batch --quiet --floppy " +
        Quote("A=" + (disks / "disk1.img").string() + "," + (disks / "disk2.img").string() + "," +
              (disks / "disk3.img").string()) +
        " --drive " + Quote("C=" + c.string()) + " --answers " +
        Quote(fs::path(SAMPLE_SOURCE) / "demo-answers.txt") + " --transcript " + Quote(transcript) +
        " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::string text = Read(transcript);
    for (int n = 1; n <= 3; ++n) {
        std::string event =
            "{\"event\":\"diskette\",\"drive\":\"A\",\"number\":" + std::to_string(n) +
            ",\"source\":\"" + (disks / ("disk" + std::to_string(n) + ".img")).string() +
            "\",\"label\":\"VNOTES " + std::to_string(n) + "\"}";
        EXPECT_NE(text.find(event), std::string::npos) << event << " in\n" << text;
    }
}

TEST_F(MediaInstallTest, DamagedImagesAreNamed) {
    std::string good2 = RawImage(2, "mformat -C -f 1440 -i %s ::", "good-2.img").string();
    std::string good3 = RawImage(3, "mformat -C -f 1440 -i %s ::", "good-3.img").string();
    fs::path first = RawImage(1, "mformat -C -f 1440 -i %s ::", "cut-1.img");

    // The first diskette cannot be used: the run does not start (status 2).
    fs::path cut = root_ / "short-1.img";
    Tool("head -c 700 " + Quote(first) + " > " + Quote(cut));
    Run r = Install(cut.string() + "," + good2 + "," + good3, "short");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--floppy A="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("short-1.img"), std::string::npos) << r.err;

    // A later diskette that cannot be read when it goes in (a damaged container): said in one
    // line, and the run does not succeed.
    fs::path bad2 = root_ / "bad-2.imd";
    Tool("printf 'IMD 1.18: damaged\\032' > " + Quote(bad2) + " && head -c 3000 /dev/zero >> " +
         Quote(bad2));
    r = Install(first.string() + "," + bad2.string() + "," + good3, "bad2");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("diskette 2 in drive A: cannot be used"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad-2.imd"), std::string::npos) << r.err;

    // An image cut short after its directories: the file whose data is gone cannot be read,
    // and the installer's own message names it.
    fs::path part2 = root_ / "part-2.img";
    Tool("head -c 20000 " + Quote(fs::path(good2)) + " > " + Quote(part2));
    r = Install(first.string() + "," + part2.string() + "," + good3, "part2");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Read failed for input file A:"), std::string::npos) << r.err;

    // A directory whose cluster chain loops: the installer's message, and the reason before it.
    fs::path loop2 = root_ / "loop-2.img";
    fs::copy_file(good2, loop2);
    {
        std::fstream img(loop2, std::ios::binary | std::ios::in | std::ios::out);
        std::string bytes((std::istreambuf_iterator<char>(img)), std::istreambuf_iterator<char>());
        const std::size_t rootAt = 512 + 2 * 9 * 512;  // 1.44M: one reserved sector, two FATs
        std::size_t entry = bytes.find("EXAMPLES   ", rootAt);
        ASSERT_NE(entry, std::string::npos);
        unsigned cluster = static_cast<unsigned char>(bytes[entry + 26]) |
                           (static_cast<unsigned char>(bytes[entry + 27]) << 8);
        // Its FAT12 entry points to itself.
        std::size_t at = 512 + cluster * 3 / 2;
        if (cluster % 2 == 0) {
            bytes[at] = static_cast<char>(cluster & 0xFF);
            bytes[at + 1] = static_cast<char>((bytes[at + 1] & 0xF0) | (cluster >> 8));
        } else {
            bytes[at] = static_cast<char>((bytes[at] & 0x0F) | ((cluster & 0x0F) << 4));
            bytes[at + 1] = static_cast<char>(cluster >> 4);
        }
        img.seekp(0);
        img.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    r = Install(first.string() + "," + loop2.string() + "," + good3, "loop2");
    EXPECT_NE(r.status, 0) << r.err;
    std::string reason = "damaged diskette: " + loop2.string() +
                         ": the directory \\EXAMPLES cannot be read (its cluster chain loops)";
    std::size_t said = r.err.find(reason);
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("INFO", said), std::string::npos) << r.err;
}

TEST_F(MediaInstallTest, ASourceThatDeclaresTooMuchEndsTheRunWithTheReason) {
    // A tar whose second member says it holds 8 GB (in base 256, as GNU tar writes sizes that
    // octal cannot hold): refused from its header, its data never read.
    std::string tar(1024, '\0');
    auto header = [&](std::size_t at, const char* name, uint64_t size) {
        std::memcpy(&tar[at], name, std::strlen(name));
        std::memcpy(&tar[at + 100], "0000644", 7);
        tar[at + 124] = static_cast<char>(0x80);
        for (int i = 0; i < 8; ++i) {
            tar[at + 135 - i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        std::memcpy(&tar[at + 136], "14000000000", 11);
        std::memset(&tar[at + 148], ' ', 8);
        tar[at + 156] = '0';
        std::memcpy(&tar[at + 257],
                    "ustar\0"
                    "00",
                    8);
        unsigned sum = 0;
        for (std::size_t i = at; i < at + 512; ++i) {
            sum += static_cast<unsigned char>(tar[i]);
        }
        std::snprintf(&tar[at + 148], 8, "%06o", sum);
    };
    header(0, "INSTALL.INF", 0);
    header(512, "HUGE.DAT", uint64_t{8} << 30);
    {
        std::ofstream out(root_ / "declared.tar", std::ios::binary);
        out << tar;
    }
    Run r = Install((root_ / "declared.tar").string(), "declared");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--floppy A="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a member is larger than 512 MB"), std::string::npos) << r.err;
}

}  // namespace
