// The FAT reader against images made by the host's disk tools: every diskette format, FAT16,
// the first DOS versions' diskettes without a parameter block, labels, long names and deleted
// entries, and damaged images patched from good ones.
#include "platform/dos/image/fat_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

#include "tests/platform_dos_image/image_tools.h"

namespace dos::image::testing {
namespace {

// Reading the file and opening the volume share one reason text, so a null result is explained by
// whichever step failed. The image is moved into the volume.
std::unique_ptr<FatVolume> OpenImage(const fs::path& p, std::string& why) {
    std::optional<DiskImage> image = ReadRawImage(p, why);
    if (!image) {
        return nullptr;
    }
    return FatVolume::Open(std::move(*image), why);
}

// Success is reported apart from the text because an empty string is also the content of an empty
// file. The flag is cleared first, so a value left by an earlier call cannot pass for this one.
std::string ReadAll(const FatVolume& v, std::vector<std::string> path, bool& ok) {
    VolumeEntry e;
    ok = false;
    if (v.Find(path, e) != VolumeStatus::Ok) {
        return {};
    }
    VolumeFile f = v.OpenFile(e);
    std::string out(e.size, '\0');
    auto got = v.Read(f, 0, std::as_writable_bytes(std::span<char>(out.data(), out.size())));
    // A count below the entry's size is a failure too, which is what the tests of damaged chains
    // rely on.
    if (!got || *got != e.size) {
        return {};
    }
    ok = true;
    return out;
}

// A set ignores the order of the directory, and the slash keeps a subdirectory from matching a
// file of the same name. An empty path lists the root.
std::set<std::string> Names(const FatVolume& v, std::vector<std::string> dir) {
    std::vector<VolumeEntry> entries;
    EXPECT_EQ(v.List(dir, entries), VolumeStatus::Ok);
    std::set<std::string> names;
    for (const VolumeEntry& e : entries) {
        names.insert(e.name + (e.isDirectory() ? "/" : ""));
    }
    return names;
}

// The free bytes mdir reports for an image.
uint64_t MdirFree(const fs::path& img) {
    std::string cmd = "mdir -i " + Quote(img) + " :: 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[256];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) {
        text += buf;
    }
    if (p != nullptr) {
        ::pclose(p);
    }
    std::smatch m;
    // mdir groups the digits with spaces, so the pattern accepts both and the loop below drops the
    // spaces: "1 457 664 bytes free" becomes 1457664.
    std::regex re("([0-9 ]+) bytes free");
    if (!std::regex_search(text, m, re)) {
        // No diskette has this many free bytes, so missing output fails the comparison in the
        // caller.
        return UINT64_MAX;
    }
    std::string digits;
    for (char c : m[1].str()) {
        if (c != ' ') {
            digits += c;
        }
    }
    return std::stoull(digits);
}

// Files put on every image: a small one, one of several clusters, a subdirectory two deep.
void Populate(const ImageDir& dir, const fs::path& img) {
    // The host copies are rewritten on every call, and the fixed contents are what ExpectPopulated
    // compares against.
    WriteFile(dir / "README.TXT", "Read me first.\r\n");
    // At 512 bytes a cluster this file needs 79 clusters, enough to follow a long chain, and it
    // still fits the 160K format.
    WriteFile(dir / "BIG.DAT", Pattern(40000, 1));
    WriteFile(dir / "INNER.TXT", Pattern(700, 2));
    WriteFile(dir / "X.BIN", Pattern(5, 3));
    std::string i = " -i " + Quote(img) + " ";
    RunTool("mcopy" + i + Quote(dir / "README.TXT") + " ::/README.TXT");
    RunTool("mcopy" + i + Quote(dir / "BIG.DAT") + " ::/BIG.DAT");
    // Parents come first: mmd needs SUB for DEEP, and the two copies after it need both.
    RunTool("mmd" + i + "::/SUB");
    RunTool("mmd" + i + "::/SUB/DEEP");
    RunTool("mcopy" + i + Quote(dir / "INNER.TXT") + " ::/SUB/INNER.TXT");
    RunTool("mcopy" + i + Quote(dir / "X.BIN") + " ::/SUB/DEEP/X.BIN");
}

// The listings are compared as whole sets, so an extra name fails as well. The dot entries that a
// FAT subdirectory holds must therefore not be listed for SUB.
void ExpectPopulated(const FatVolume& v) {
    EXPECT_EQ(Names(v, {}), (std::set<std::string>{"README.TXT", "BIG.DAT", "SUB/"}));
    EXPECT_EQ(Names(v, {"SUB"}), (std::set<std::string>{"INNER.TXT", "DEEP/"}));
    bool ok = false;
    EXPECT_EQ(ReadAll(v, {"README.TXT"}, ok), "Read me first.\r\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadAll(v, {"big.dat"}, ok), Pattern(40000, 1));  // names without regard to case
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadAll(v, {"SUB", "INNER.TXT"}, ok), Pattern(700, 2));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadAll(v, {"Sub", "Deep", "x.bin"}, ok), Pattern(5, 3));
    EXPECT_TRUE(ok);
}

// One row of the format table, handed to the test as its parameter.
struct Format {
    const char* name;
    const char* make;  // the command that makes an empty image at %s
    FatKind kind;
};

class EveryFormat : public ::testing::TestWithParam<Format> {};

TEST_P(EveryFormat, FilesDirectoriesAndFreeSpaceReadAsTheToolsWroteThem) {
    ImageDir dir;
    fs::path img = dir / "disk.img";
    std::string make = GetParam().make;
    // The path is quoted for the shell before it replaces the placeholder. A command without %s
    // would make replace throw, since find returns npos.
    make.replace(make.find("%s"), 2, Quote(img));
    RunTool(make);
    Populate(dir, img);
    std::string why;
    std::unique_ptr<FatVolume> v = OpenImage(img, why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ(v->layout().kind, GetParam().kind);
    ExpectPopulated(*v);
    // The comparison comes after Populate, so clusters taken by files and by directories both have
    // to be counted as used.
    EXPECT_EQ(v->FreeBytes(), MdirFree(img));
}

// The dmf1680 row gives the geometry itself: 80 tracks, 2 heads and 21 sectors of 512 bytes make
// 1680K, with 4 sectors to a cluster and a root directory of one sector, which holds 16 entries.
// mkfs.fat takes its size in kilobytes. The lambda turns the row's name into part of the test
// name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Images, EveryFormat,
    ::testing::Values(Format{"d160", "mformat -C -f 160 -i %s ::", FatKind::Fat12},
                      Format{"d180", "mformat -C -f 180 -i %s ::", FatKind::Fat12},
                      Format{"d320", "mformat -C -f 320 -i %s ::", FatKind::Fat12},
                      Format{"d360", "mformat -C -f 360 -i %s ::", FatKind::Fat12},
                      Format{"d720", "mformat -C -f 720 -i %s ::", FatKind::Fat12},
                      Format{"d1200", "mformat -C -f 1200 -i %s ::", FatKind::Fat12},
                      Format{"d1440", "mformat -C -f 1440 -i %s ::", FatKind::Fat12},
                      Format{"dmf1680",
                             "mformat -C -t 80 -h 2 -s 21 -c 4 -r 1 -i %s ::", FatKind::Fat12},
                      Format{"d2880", "mformat -C -f 2880 -i %s ::", FatKind::Fat12},
                      Format{"mkfs1440", "mkfs.fat -C %s 1440", FatKind::Fat12},
                      Format{"fat16", "mkfs.fat -F 16 -C %s 16384", FatKind::Fat16}),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// The diskettes of the first DOS versions carry no parameter block: the media byte at the start
// of the FAT and the image's size give the layout.
TEST(FirstDosDiskettes, AreLaidOutFromTheMediaByteAndTheSize) {
    for (int kb : {160, 180, 320, 360}) {
        // A new ImageDir for each size starts from an empty directory, although its name is the
        // same each time.
        ImageDir dir;
        fs::path img = dir / "disk.img";
        RunTool("mformat -C -f " + std::to_string(kb) + " -i " + Quote(img) + " ::");
        Populate(dir, img);
        std::vector<std::byte> bytes = ReadBytes(img);
        // Only the boot sector is wiped, and only after Populate, because mtools needs the
        // parameter block to copy files. The FAT starts at byte 512, so its media byte survives.
        std::fill(bytes.begin(), bytes.begin() + 512, std::byte{0});
        WriteBytes(img, bytes);
        std::string why;
        std::unique_ptr<FatVolume> v = OpenImage(img, why);
        ASSERT_TRUE(v) << kb << "K: " << why;
        // This proves that the fallback layout was used and that the boot sector was not read
        // after all.
        EXPECT_FALSE(v->layout().fromBootSector);
        ExpectPopulated(*v);
    }
}

TEST(Entries, LabelShownLongNamesAndDeletedEntriesLeftOut) {
    ImageDir dir;
    fs::path img = dir / "disk.img";
    RunTool("mformat -C -f 1440 -v VNOTES1 -i " + Quote(img) + " ::");
    WriteFile(dir / "a.txt", "a");
    std::string i = " -i " + Quote(img) + " ";
    // A long name is stored as a short entry with extra entries before it that carry the long
    // text. Only the short one may be listed.
    RunTool("mcopy" + i + Quote(dir / "a.txt") + " '::/A long name.txt'");
    RunTool("mcopy" + i + Quote(dir / "a.txt") + " ::/GONE.TXT");
    RunTool("mcopy" + i + Quote(dir / "a.txt") + " ::/KEPT.TXT");
    // Deleting marks the first byte of the entry and leaves the rest in the directory, so the
    // reader has to skip it by that mark.
    RunTool("mdel" + i + "::/GONE.TXT");
    std::string why;
    std::unique_ptr<FatVolume> v = OpenImage(img, why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ(v->label(), "VNOTES1");
    std::set<std::string> names = Names(*v, {});
    // Two names remain: KEPT.TXT and the short form of the long name. The label, the long name
    // pieces and GONE.TXT would each raise the count.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.contains("KEPT.TXT"));
    // Only the start of the short name is checked, as mtools chooses its ending.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.starts_with("ALONGN"); }),
              1);
}

// ---- Damaged images ----

struct Damaged {
    std::vector<std::byte> bytes;
    // Taken from the intact image, so offsets can still be worked out after the bytes are patched.
    FatLayout layout;
    uint32_t bigFirst = 0;  // first cluster of BIG.DAT
    uint32_t subFirst = 0;  // first cluster of SUB
};

// Every damage case begins with a new call, so patches never add up. The image is opened once
// while intact to learn the layout and the first clusters.
Damaged GoodImage(const ImageDir& dir) {
    fs::path img = dir / "good.img";
    RunTool("mformat -C -f 1440 -i " + Quote(img) + " ::");
    Populate(dir, img);
    Damaged d;
    d.bytes = ReadBytes(img);
    std::string why;
    auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
    EXPECT_TRUE(v) << why;
    d.layout = v->layout();
    VolumeEntry e;
    EXPECT_EQ(v->Find(std::vector<std::string>{"BIG.DAT"}, e), VolumeStatus::Ok);
    // For a FAT entry the reference is its first cluster, which the patches use to reach the
    // chain.
    d.bigFirst = e.ref;
    EXPECT_EQ(v->Find(std::vector<std::string>{"SUB"}, e), VolumeStatus::Ok);
    d.subFirst = e.ref;
    return d;
}

// The value must fit in 12 bits, or it would spill into the neighbouring entry. Every copy of the
// FAT is patched, so the result does not depend on which copy is read.
void SetFat12(Damaged& d, uint32_t cluster, uint32_t value) {
    for (uint32_t copy = 0; copy < d.layout.fatCount; ++copy) {
        // An entry takes one and a half bytes, so cluster 4 starts at byte 6 and cluster 5 at byte
        // 7 of the FAT.
        std::size_t at =
            d.layout.fatOffset() + copy * d.layout.sectorsPerFat * 512 + cluster + cluster / 2;
        uint32_t old = std::to_integer<uint32_t>(d.bytes[at]) |
                       (std::to_integer<uint32_t>(d.bytes[at + 1]) << 8);
        // The two bytes also hold four bits of a neighbour, which are kept. With 0xABCD stored and
        // 0x123 to write, an odd cluster gives 0x123D and an even one 0xA123.
        uint32_t v = (cluster & 1) != 0 ? (old & 0x000F) | (value << 4) : (old & 0xF000) | value;
        d.bytes[at] = static_cast<std::byte>(v & 0xFF);
        d.bytes[at + 1] = static_cast<std::byte>(v >> 8);
    }
}

// The offset of a named entry in a directory's first cluster (0: the root).
std::size_t EntryOffset(const Damaged& d, uint32_t dirCluster, std::string_view name11) {
    // Data clusters are numbered from 2, so cluster 2 lies at the very start of the data area.
    std::size_t start = dirCluster == 0
                            ? d.layout.rootOffset()
                            : d.layout.dataOffset() + (dirCluster - 2) * d.layout.clusterBytes();
    // Entries are 32 bytes long and begin with the name as stored: eight characters and three,
    // padded with spaces and without a dot, as in "README  TXT".
    for (std::size_t at = start; at < start + 512 * 4; at += 32) {
        if (std::equal(name11.begin(), name11.end(), reinterpret_cast<const char*>(&d.bytes[at]))) {
            return at;
        }
    }
    ADD_FAILURE() << "no entry " << name11;
    return start;
}

TEST(DamagedImages, EachFaultIsAReadErrorOfWhatTouchesIt) {
    ImageDir dir;
    bool ok = false;
    std::string why;
    {  // A chain that loops back on itself.
        Damaged d = GoodImage(dir);
        // The chain now runs through four clusters and back to the first. Without loop detection
        // the read would fill all 40000 bytes with repeated data and seem to succeed. This patch
        // and those below count on BIG.DAT lying in consecutive clusters.
        SetFat12(d, d.bigFirst + 3, d.bigFirst);
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
        ASSERT_TRUE(v);
        ReadAll(*v, {"BIG.DAT"}, ok);
        EXPECT_FALSE(ok) << "loop";
        ReadAll(*v, {"README.TXT"}, ok);
        EXPECT_TRUE(ok) << "other files stay readable";
    }
    {  // A chain that runs past the end of the FAT.
        Damaged d = GoodImage(dir);
        // Valid clusters end at clusterCount + 1. With the 2847 clusters of a 1.44M diskette the
        // link is 2887, which is outside the volume but below the values that mark a bad cluster
        // or the end of a chain.
        SetFat12(d, d.bigFirst + 2, d.layout.clusterCount + 40);
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
        ASSERT_TRUE(v);
        ReadAll(*v, {"BIG.DAT"}, ok);
        EXPECT_FALSE(ok) << "past the FAT";
    }
    {  // A chain shorter than its file: the size says more than the clusters hold.
        Damaged d = GoodImage(dir);
        std::size_t at = EntryOffset(d, 0, "README  TXT");
        // Byte 29 is the second byte of the little-endian size. README.TXT has 16 bytes, so the
        // entry now claims 0x4010, or 16400, while its chain holds one cluster.
        d.bytes[at + 29] = std::byte{0x40};  // 16 KB and more
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
        ASSERT_TRUE(v);
        ReadAll(*v, {"README.TXT"}, ok);
        EXPECT_FALSE(ok) << "short chain";
    }
    {  // A directory that contains itself.
        Damaged d = GoodImage(dir);
        // The entry of INNER.TXT is turned into a directory in place: a new name, the directory
        // attribute in byte 11 and the first cluster of SUB in bytes 26 and 27.
        std::size_t at = EntryOffset(d, d.subFirst, "INNER   TXT");
        std::copy_n(reinterpret_cast<const std::byte*>("LOOP       "), 11, d.bytes.begin() + at);
        d.bytes[at + 11] = std::byte{0x10};
        d.bytes[at + 26] = static_cast<std::byte>(d.subFirst & 0xFF);
        d.bytes[at + 27] = static_cast<std::byte>(d.subFirst >> 8);
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
        ASSERT_TRUE(v);
        VolumeEntry e;
        std::vector<std::string> loop{"SUB", "LOOP", "LOOP"};
        // The path has to end in a read error and not in "not found", and listing the looping
        // directory must fail in the same way.
        EXPECT_EQ(v->Find(loop, e), VolumeStatus::ReadError);
        std::vector<VolumeEntry> entries;
        EXPECT_EQ(v->List(std::vector<std::string>{"SUB", "LOOP"}, entries),
                  VolumeStatus::ReadError);
    }
    {  // A sector the container marks unreadable.
        Damaged d = GoodImage(dir);
        // This is the first sector of BIG.DAT's second cluster. If the file starts at cluster 3
        // and the data area at sector 33, cluster 4 gives sector 35.
        uint32_t sector = static_cast<uint32_t>(
            (d.layout.dataOffset() + (d.bigFirst + 1 - 2) * d.layout.clusterBytes()) / 512);
        // The bytes themselves stay good, so the failure can only come from the list of unreadable
        // sectors.
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes, {sector}), why);
        ASSERT_TRUE(v);
        ReadAll(*v, {"BIG.DAT"}, ok);
        EXPECT_FALSE(ok) << "unreadable sector";
        ReadAll(*v, {"SUB", "INNER.TXT"}, ok);
        EXPECT_TRUE(ok);
    }
    {  // A truncated image: files whose data is gone cannot be read, the rest can.
        Damaged d = GoodImage(dir);
        // The cut falls after the first two clusters of BIG.DAT. The FAT, the root directory and
        // README.TXT lie before it, so the volume still opens.
        d.bytes.resize(d.layout.dataOffset() + (d.bigFirst + 2 - 2) * d.layout.clusterBytes());
        auto v = FatVolume::Open(DiskImage::FromBytes(d.bytes), why);
        ASSERT_TRUE(v);
        ReadAll(*v, {"BIG.DAT"}, ok);
        EXPECT_FALSE(ok) << "truncated";
        ReadAll(*v, {"README.TXT"}, ok);
        EXPECT_TRUE(ok);
    }
}

TEST(DamagedImages, UnusableImagesSayWhy) {
    ImageDir dir;
    // Builds a patch that stores a 16-bit little-endian value. The offset and value are captured
    // by copy because the patch runs long after this call has returned.
    auto setU16 = [](std::size_t at, uint32_t value) {
        return [at, value](std::vector<std::byte>& b) {
            b[at] = static_cast<std::byte>(value & 0xFF);
            b[at + 1] = static_cast<std::byte>(value >> 8);
        };
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::byte>&)> patch;
        const char* reason;
    };
    // The offsets are those of the parameter block: 11 sector size, 13 sectors per cluster, 17
    // root entries, 22 sectors per FAT. The first case also clears the media byte at 512, or the
    // layout could still come from it. One FAT sector holds 341 entries of 12 bits, far fewer than
    // the clusters here. The last case keeps eight sectors, which end inside the first FAT.
    const Case cases[] = {
        {"sector size, no media byte",
         [](auto& b) {
             b[11] = std::byte{3};
             b[512] = std::byte{0};
         },
         "no valid boot sector"},
        {"cluster size", [](auto& b) { b[13] = std::byte{3}; }, "bad cluster size"},
        {"no FAT", setU16(22, 0), "bad geometry"},
        {"no root directory", setU16(17, 0), "bad geometry"},
        {"FAT too small", setU16(22, 1), "FAT is too small"},
        {"no boot sector", [](auto& b) { std::fill(b.begin(), b.begin() + 1024, std::byte{0}); },
         "no valid boot sector"},
        {"cut short", [](auto& b) { b.resize(4096); }, "cut short"},
    };
    for (const Case& c : cases) {
        Damaged d = GoodImage(dir);
        c.patch(d.bytes);
        std::string why;
        EXPECT_FALSE(FatVolume::Open(DiskImage::FromBytes(d.bytes), why)) << c.what;
        // Only a fragment of the reason is matched, so its wording may grow around it.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
}  // namespace dos::image::testing
