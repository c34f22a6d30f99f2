// Diskette sources that declare or unpack to far more than a diskette, made at test time at the
// smallest size that shows each: instpack reads every one with bounded memory (the kernel's
// account of its peak and its decoder child's), ending with a message
// that says what is wrong, or with the listing when the source is sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform_dos_image/image_tools.h"

namespace {

namespace fs = std::filesystem;
using dos::image::testing::ImageDir;
using dos::image::testing::Quote;
using dos::image::testing::ReadBytes;
using dos::image::testing::RunTool;
using dos::image::testing::WriteBytes;
using dos::image::testing::WriteFile;

// The most any of these runs may hold resident.
constexpr long kMaxResidentKb = 256 * 1024;

struct Measured {
    int status = -1;
    std::string out;
    std::string err;
    long maxResidentKb = 0;  // of instpack and of every process it started
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs instpack under a small python process that reports the peak memory of its child: the
// kernel counts a process's peak from the memory of the one that started it, so the test's own
// (large) memory must not be the starting point.
Measured Instpack(const ImageDir& dir, const std::vector<std::string>& args) {
    Measured m;
    fs::path out = dir / "stdout";
    fs::path err = dir / "stderr";
    fs::path peak = dir / "peak";
    std::string line =
        "python3 -c 'import resource, subprocess, sys\n"
        "r = subprocess.run(sys.argv[2:]).returncode\n"
        "open(sys.argv[1], \"w\").write(str(resource.getrusage("
        "resource.RUSAGE_CHILDREN).ru_maxrss))\n"
        "sys.exit(r if r >= 0 else 255)' " +
        Quote(peak) + " " + Quote(INSTPACK_PROGRAM);
    for (const std::string& a : args) {
        line += ' ';
        line += Quote(a);
    }
    line += " >";
    line += Quote(out);
    line += " 2>";
    line += Quote(err);
    int status = std::system(line.c_str());
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.out = ReadText(out);
    m.err = ReadText(err);
    m.maxResidentKb = std::atol(ReadText(peak).c_str());
    EXPECT_GT(m.maxResidentKb, 0) << "no peak memory reported";
    return m;
}

// A ustar header of a member: typeflag '0' file, '1' hard link (to link), '5' directory.
void TarHeader(std::string& tar, const std::string& name, uint64_t size, char type = '0',
               const std::string& link = "") {
    std::string h(512, '\0');
    std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(h.data() + 100, 8, "%07o", 0644);
    std::snprintf(h.data() + 108, 8, "%07o", 0);
    std::snprintf(h.data() + 116, 8, "%07o", 0);
    if (size < (uint64_t{1} << 33)) {
        std::snprintf(h.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    } else {
        // Larger than octal holds: base 256, big-endian, marked by the top bit.
        h[124] = static_cast<char>(0x80);
        for (int i = 0; i < 8; ++i) {
            h[135 - i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
    }
    std::snprintf(h.data() + 136, 12, "%011o", 1600000000);
    std::memset(h.data() + 148, ' ', 8);
    h[156] = type;
    std::memcpy(h.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
    std::memcpy(h.data() + 257,
                "ustar\0"
                "00",
                8);
    unsigned sum = 0;
    for (char c : h) {
        sum += static_cast<unsigned char>(c);
    }
    std::snprintf(h.data() + 148, 8, "%06o", sum);
    tar += h;
}

void TarData(std::string& tar, const std::string& data) {
    tar += data;
    tar.append((512 - data.size() % 512) % 512, '\0');
}

void TarEnd(std::string& tar) {
    tar.append(1024, '\0');
}

TEST(BoundedSources, AnArchiveOfFilesIsStreamedNotHeld) {
    // A 3-byte file beside a member of 160 MB of zeros that compresses to a few hundred KB.
    ImageDir dir;
    WriteFile(dir / "tree" / "README.TXT", "abc");
    RunTool("truncate -s 160M " + Quote(dir / "tree" / "ZEROS.BIN"));
    RunTool("cd " + Quote(dir / "tree") + " && tar -cf - README.TXT ZEROS.BIN | gzip -1 > " +
            Quote(dir / "bomb.tar.gz"));
    Measured files = Instpack(dir, {"--files", (dir / "bomb.tar.gz").string()});
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_NE(files.out.find("README.TXT  3"), std::string::npos) << files.out;
    EXPECT_LT(files.maxResidentKb, 64 * 1024);
}

TEST(BoundedSources, AMemberPassedOverCountsByTheSizeItDeclares) {
    // A 3-byte file and then a member of 8 GB of zeros: gzip members one after another are one
    // stream, so 64 MB of zeros compressed once and repeated make the 8 GB in 8 MB.
    ImageDir dir;
    std::string tar;
    TarHeader(tar, "README.TXT", 3);
    TarData(tar, "abc");
    TarHeader(tar, "HUGE.IMG", uint64_t{8} << 30);
    WriteFile(dir / "head.tar", tar);
    RunTool("gzip -9 -c " + Quote(dir / "head.tar") + " > " + Quote(dir / "bomb.tar.gz"));
    RunTool("head -c 64M /dev/zero | gzip -9 > " + Quote(dir / "zeros.gz"));
    std::string zeros = ReadText(dir / "zeros.gz");
    std::string bomb = ReadText(dir / "bomb.tar.gz");
    for (int i = 0; i < 128; ++i) {
        bomb += zeros;
    }
    WriteFile(dir / "bomb.tar.gz", bomb);
    Measured r = Instpack(dir, {"--files", (dir / "bomb.tar.gz").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("a member is larger than 512 MB"), std::string::npos) << r.err;
    EXPECT_LT(r.maxResidentKb, 64 * 1024);
}

TEST(BoundedSources, ManyMembersAreFoundByTheirNames) {
    ImageDir dir;
    std::string tar;
    constexpr int kPerFolder = 40000;
    for (const char* folder : {"ONE", "TWO"}) {
        for (int i = 0; i < kPerFolder; ++i) {
            TarHeader(tar, std::string(folder) + "/F" + std::to_string(i) + ".TXT", 0);
        }
    }
    TarHeader(tar, "TWO/LINK.TXT", 0, '1', "ONE/DATA.TXT");
    TarHeader(tar, "ONE/DATA.TXT", 5);
    TarData(tar, "hello");
    TarHeader(tar, "TWO/HARD.TXT", 0, '1', "ONE/DATA.TXT");
    TarEnd(tar);
    WriteFile(dir / "many.tar", tar);
    Measured r = Instpack(dir, {"--files", (dir / "many.tar").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("TWO\\F39999.TXT  0"), std::string::npos);
    // A hard link has its target's data; one to a file not yet read is left out.
    EXPECT_NE(r.out.find("TWO\\HARD.TXT  5"), std::string::npos);
    EXPECT_EQ(r.out.find("TWO\\LINK.TXT"), std::string::npos);
    EXPECT_LT(r.maxResidentKb, kMaxResidentKb);

    // More in one folder than a FAT directory holds.
    std::string full;
    for (int i = 0; i < 65537; ++i) {
        std::string name = "F";  // appended: GCC 12's -Wrestrict misjudges a literal + string
        name += std::to_string(i);
        TarHeader(full, name, 0);
    }
    TarEnd(full);
    WriteFile(dir / "full.tar", full);
    Measured refused = Instpack(dir, {"--files", (dir / "full.tar").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("holds more than 65536 entries"), std::string::npos) << refused.err;
}

TEST(BoundedSources, HardLinksMadeByTarHaveTheirTargetsData) {
    ImageDir dir;
    WriteFile(dir / "tree" / "A.TXT", "the data of A\r\n");
    RunTool("cd " + Quote(dir / "tree") + " && ln A.TXT B.TXT && tar -cf " +
            Quote(dir / "linked.tar") + " A.TXT B.TXT");
    Measured r =
        Instpack(dir, {"--extract", (dir / "linked.tar").string(), (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(dir / "out" / "B.TXT"), "the data of A\r\n");
    EXPECT_EQ(ReadText(dir / "out" / "A.TXT"), "the data of A\r\n");
}

// The offset of a field of a FAT boot sector.
uint32_t Field(const std::vector<std::byte>& b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | std::to_integer<uint32_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

TEST(BoundedSources, ADirectoryLargerThanFatAllowsIsDamagedAndSaysSo) {
    // A FAT16 image whose one subdirectory's chain runs over 2.5 MB of entries, xz'd.
    ImageDir dir;
    fs::path img = dir / "big.img";
    RunTool("mkfs.fat -F 16 -s 4 -C " + Quote(img) + " 16384");
    RunTool("mmd -i " + Quote(img) + " ::/BIG");
    std::vector<std::byte> b = ReadBytes(img);
    uint32_t sector = Field(b, 11, 2);
    uint32_t cluster = sector * Field(b, 13, 1);
    uint64_t fat = uint64_t{Field(b, 14, 2)} * sector;
    uint64_t root = fat + uint64_t{Field(b, 16, 1)} * Field(b, 22, 2) * sector;
    uint64_t data = root + uint64_t{Field(b, 17, 2)} * 32;
    std::string_view all(reinterpret_cast<const char*>(b.data()), b.size());
    std::size_t entry = all.find("BIG        ", root);
    ASSERT_NE(entry, std::string_view::npos);
    uint32_t first = Field(b, entry + 26, 2);
    const uint32_t count = (5u << 19) / cluster;  // 2.5 MB
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = first + i;
        uint32_t next = i + 1 == count ? 0xFFFF : c + 1;
        b[fat + c * 2] = static_cast<std::byte>(next & 0xFF);
        b[fat + c * 2 + 1] = static_cast<std::byte>(next >> 8);
        uint64_t at = data + uint64_t{c - 2} * cluster;
        for (uint64_t e = at; e < at + cluster; e += 32) {
            std::memcpy(b.data() + e, "FILE    TXT\x20", 12);
        }
    }
    WriteBytes(img, b);
    RunTool("xz -1 -k " + Quote(img));
    Measured r = Instpack(dir, {"--files", (dir / "big.img.xz").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the directory \\BIG cannot be read (it holds more than the 65536 "
                         "entries a FAT directory can hold)"),
              std::string::npos)
        << r.err;
    EXPECT_LT(r.maxResidentKb, 64 * 1024);
}

TEST(BoundedSources, AContainerThatDecodesToMoreThanADisketteIsRefused) {
    // An ImageDisk file of 160 cylinders, two heads and 200 sectors of 8 KB each, every sector
    // one fill byte: some 200 KB that stand for 500 MB.
    ImageDir dir;
    std::string imd = "IMD 1.18: 01/01/2027 00:00:00\r\nbomb\x1A";
    for (int cyl = 0; cyl < 160; ++cyl) {
        for (int head = 0; head < 2; ++head) {
            imd += static_cast<char>(5);
            imd += static_cast<char>(cyl);
            imd += static_cast<char>(head);
            imd += static_cast<char>(200);
            imd += static_cast<char>(6);
            for (int s = 1; s <= 200; ++s) {
                imd += static_cast<char>(s);
            }
            for (int s = 1; s <= 200; ++s) {
                imd += "\x02\xE5";
            }
        }
    }
    WriteFile(dir / "bomb.imd", imd);
    Measured r = Instpack(dir, {"--files", (dir / "bomb.imd").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ImageDisk image"), std::string::npos) << r.err;
    EXPECT_LT(r.maxResidentKb, kMaxResidentKb);

    // Cut short, it says so in words.
    WriteFile(dir / "short.imd", imd.substr(0, 400));
    Measured cut = Instpack(dir, {"--files", (dir / "short.imd").string()});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("ImageDisk image"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("cut short"), std::string::npos) << cut.err;
}

}  // namespace
