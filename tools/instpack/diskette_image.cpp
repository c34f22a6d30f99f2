/*
 * Turns a host directory into a FAT12 diskette image, built wholly in memory and then written raw
 * or as ImageDisk. ReadTree takes the tree into nodes, and Allocate numbers their clusters, so
 * that the fit is known before a byte is laid out. WriteNodes then fills in entries, FAT chains
 * and file contents, LinkParents corrects the ".." entries, the FAT is copied into its two places,
 * and the boot sector comes last because its serial number is computed from the rest. The steps
 * share one Image, and their order matters. No output is opened until the image is complete.
 */
#include "tools/instpack/diskette_image.h"

#include <libdsk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/image/container_image.h"
#include "platform/dos/image/dos_time.h"
#include "platform/dos/image/fat_layout.h"
#include "platform/dos/image/little_endian.h"
#include "tools/instpack/dos_name.h"

namespace instpack {

namespace fs = std::filesystem;
using dos::image::DisketteFormat;

namespace {

// The sizes offered to the user, spelled as the names in DisketteFormats(). A size must be in both
// lists to be accepted, so a format added to that table stays unavailable until it is named here
// too.
constexpr std::array<const char*, 5> kSizes{"360K", "720K", "1.2M", "1.44M", "2.88M"};
constexpr uint32_t kSector = 512;

// One file or directory of the tree. ReadTree fills in everything but the cluster fields, which
// Allocate sets. Size stays 0 for a directory.
struct Node {
    std::string name;  // the DOS name, upper case
    fs::path host;
    bool directory = false;
    bool readOnly = false;
    uint32_t size = 0;
    std::time_t mtime = 0;
    std::vector<Node> children;
    // 0 for an empty file, which owns no cluster; otherwise 2 or more, since FAT data clusters are
    // numbered from 2.
    uint32_t firstCluster = 0;
    uint32_t clusters = 0;
};

// Text longer than width is cut and shorter text is filled with blanks, as FAT text fields want;
// there is no terminating zero.
void PutText(std::vector<std::byte>& b, std::size_t at, std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        b[at + i] = static_cast<std::byte>(i < text.size() ? text[i] : ' ');
    }
}

// "README.TXT" as the 11 bytes of a directory entry.
std::string Padded83(std::string_view name) {
    // The dot itself is not stored: "KEYS.TXT" becomes "KEYS", four blanks and "TXT". Without a
    // dot the extension is three blanks. The resizes would cut longer parts silently, so the name
    // must have passed IsPlainDosName.
    std::size_t dot = name.find('.');
    std::string base(name.substr(0, dot));
    std::string ext =
        dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    base.resize(8, ' ');
    ext.resize(3, ' ');
    return base + ext;
}

// Reads a directory into nodes, in name order. False with why on a name DOS cannot hold.
bool ReadTree(const fs::path& dir, std::vector<Node>& out, std::string& why) {
    std::error_code ec;
    std::vector<Node> nodes;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::string hostName = e.path().filename().string();
        if (!IsPlainDosName(hostName)) {
            why = e.path().string() + ": not a DOS file name (8 characters, a dot and 3 more)";
            return false;
        }
        struct stat st {};
        // stat follows symbolic links, so a link goes onto the diskette as the file or directory
        // it points to.
        if (::stat(e.path().c_str(), &st) != 0) {
            why = e.path().string() + ": " + std::generic_category().message(errno);
            return false;
        }
        Node n;
        n.name = UpperDosName(hostName);
        n.host = e.path();
        n.directory = S_ISDIR(st.st_mode);
        // Read-only means that nobody, owner, group or others, has write permission.
        n.readOnly = (st.st_mode & 0222) == 0;
        n.mtime = st.st_mtime;
        if (!n.directory) {
            if (!S_ISREG(st.st_mode)) {
                why = e.path().string() + ": not a file or a directory";
                return false;
            }
            // A directory entry holds the size in 32 bits. The check comes before the narrowing
            // cast, which would otherwise turn a huge file into a small one.
            if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
                why = e.path().string() + ": too large for a diskette";
                return false;
            }
            n.size = static_cast<uint32_t>(st.st_size);
        } else if (!ReadTree(e.path(), n.children, why)) {
            return false;
        }
        // Names are compared in capitals, so Readme.txt and README.TXT, two files on a host that
        // minds case, are refused here instead of becoming two equal entries.
        for (const Node& other : nodes) {
            if (other.name == n.name) {
                why = e.path().string() + ": the name is taken twice when case is ignored";
                return false;
            }
        }
        nodes.push_back(std::move(n));
    }
    // A directory that cannot be opened gives an end iterator, so the loop runs zero times. This
    // test is what tells it from an empty directory.
    if (ec) {
        why = dir.string() + ": " + ec.message();
        return false;
    }
    // The host lists files in no fixed order; sorting makes cluster numbers, and so the image,
    // independent of it.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node& a, const Node& b) { return a.name < b.name; });
    out = std::move(nodes);
    return true;
}

// Rounds up: with clusters of 1024 bytes, 1024 bytes take 1 cluster, 1025 take 2 and 0 take none.
// The 64-bit argument keeps the addition from overflowing for sizes near 4 GB.
uint32_t ClustersFor(uint64_t bytes, uint32_t clusterBytes) {
    return static_cast<uint32_t>((bytes + clusterBytes - 1) / clusterBytes);
}

// Gives every node its clusters, directories before their contents, in name order.
void Allocate(std::vector<Node>& nodes, uint32_t clusterBytes, uint32_t& next) {
    for (Node& n : nodes) {
        // A directory needs 32 bytes for each child and for its "." and ".." entries. With 31
        // children that is 33 * 32 = 1056 bytes, so two clusters of 1024. WriteNodes relies on
        // this room and does not check it again.
        n.clusters = n.directory ? std::max<uint32_t>(
                                       1, ClustersFor((n.children.size() + 2) * 32, clusterBytes))
                                 : ClustersFor(n.size, clusterBytes);
        n.firstCluster = n.clusters == 0 ? 0 : next;
        // Each node gets one unbroken run of clusters, and next ends up one past the last cluster
        // given out. The count runs on past the diskette's capacity; the caller compares it
        // afterwards.
        next += n.clusters;
        if (n.directory) {
            Allocate(n.children, clusterBytes, next);
        }
    }
}

void SetFat12(std::vector<std::byte>& fat, uint32_t cluster, uint32_t value) {
    // Two 12-bit entries share three bytes. Cluster 4 starts at byte 6 and uses the low 12 bits of
    // the word there; cluster 5 starts at byte 7 and uses the high 12. The masks keep the
    // neighbour's 4 bits, so entries can be set in any order. The value must fit in 12 bits.
    std::size_t at = cluster + cluster / 2;
    uint32_t old = dos::image::Word(fat, at);
    uint32_t v = (cluster & 1) != 0 ? (old & 0x000F) | (value << 4) : (old & 0xF000) | value;
    dos::image::PutWord(fat, at, v);
}

void WriteEntry(std::vector<std::byte>& b, std::size_t at, std::string_view name11, uint8_t attrib,
                std::time_t mtime, uint32_t cluster, uint32_t size) {
    PutText(b, at, name11, 11);
    b[at + 11] = static_cast<std::byte>(attrib);
    uint16_t date = 0;
    uint16_t time = 0;
    dos::image::PackDosTime(mtime, date, time);
    dos::image::PutWord(b, at + 22, time);
    dos::image::PutWord(b, at + 24, date);
    dos::image::PutWord(b, at + 26, cluster);
    dos::image::PutDoubleWord(b, at + 28, size);
}

struct Image {
    const DisketteFormat* format = nullptr;
    dos::image::FatLayout layout;
    std::vector<std::byte> bytes;
    // One working copy of the table; WriteDisketteImage puts it into bytes twice once the chains
    // are complete.
    std::vector<std::byte> fat;
};

// Cluster 2 is the first of the data area: with clusters of 1024 bytes, cluster 5 begins 3072
// bytes after dataOffset(). The number must be at least 2, or the subtraction wraps around.
std::size_t ClusterOffset(const Image& img, uint32_t cluster) {
    return static_cast<std::size_t>(img.layout.dataOffset() +
                                    uint64_t{cluster - 2} * img.layout.clusterBytes());
}

// Writes the entries of a directory at `at` and the contents of its nodes.
bool WriteNodes(Image& img, const std::vector<Node>& nodes, std::size_t at, std::string& why) {
    for (const Node& n : nodes) {
        uint8_t attrib = n.directory ? 0x10 : 0x20;
        if (n.readOnly && !n.directory) {
            attrib |= 0x01;
        }
        // FAT directory entries carry size 0 for a directory; its length follows from its cluster
        // chain.
        WriteEntry(img.bytes, at, Padded83(n.name), attrib, n.mtime, n.firstCluster,
                   n.directory ? 0 : n.size);
        at += 32;
        // Links the run: three clusters from 5 give 5 to 6, 6 to 7, and 7 to the end mark 0xFFF.
        // An empty file has no clusters and leaves the table alone.
        for (uint32_t i = 0; i < n.clusters; ++i) {
            uint32_t c = n.firstCluster + i;
            SetFat12(img.fat, c, i + 1 == n.clusters ? 0xFFF : c + 1);
        }
        if (n.directory) {
            std::size_t dir = ClusterOffset(img, n.firstCluster);
            WriteEntry(img.bytes, dir, ".          ", 0x10, n.mtime, n.firstCluster, 0);
            // The parent's cluster is not known at this level, so 0 stands here until LinkParents
            // sets it.
            WriteEntry(img.bytes, dir + 32, "..         ", 0x10, n.mtime, 0, 0);
            // The children follow the two 32-byte entries just written. Slots left over in the
            // last cluster stay zero, which marks the end of a directory.
            if (!WriteNodes(img, n.children, dir + 64, why)) {
                return false;
            }
        } else if (n.size > 0) {
            // Empty files are kept out of this branch because their first cluster is 0, for which
            // ClusterOffset has no meaning. The contents go straight into the image; the rest of
            // the last cluster stays zero.
            std::ifstream in(n.host, std::ios::binary);
            in.read(reinterpret_cast<char*>(img.bytes.data() + ClusterOffset(img, n.firstCluster)),
                    n.size);
            // The size was taken in ReadTree. A file that has shrunk since then fails here, and
            // one that has grown is read up to the old size, so it cannot run into its neighbour's
            // clusters.
            if (!in || static_cast<uint32_t>(in.gcount()) != n.size) {
                why = n.host.string() + ": cannot be read";
                return false;
            }
        }
    }
    return true;
}

// The subdirectories' ".." entries point at their parents.
void LinkParents(Image& img, const std::vector<Node>& nodes, uint32_t parent) {
    for (const Node& n : nodes) {
        if (n.directory) {
            // The ".." entry is the second one, hence 32, and its cluster field is at 26 within
            // it. Directories directly under the root get 0, which is how FAT names the root as a
            // parent.
            dos::image::PutWord(img.bytes, ClusterOffset(img, n.firstCluster) + 32 + 26, parent);
            LinkParents(img, n.children, n.firstCluster);
        }
    }
}

void WriteBootSector(Image& img, const std::optional<std::string>& label, uint32_t serial) {
    const DisketteFormat& f = *img.format;
    std::vector<std::byte>& b = img.bytes;
    b[0] = std::byte{0xEB};
    b[1] = std::byte{0x3C};
    b[2] = std::byte{0x90};
    PutText(b, 3, "INSTPACK", 8);
    dos::image::PutWord(b, 11, kSector);
    b[13] = static_cast<std::byte>(f.sectorsPerCluster);
    dos::image::PutWord(b, 14, 1);
    // The number of FAT copies; it must agree with the loop in WriteDisketteImage that writes
    // them.
    b[16] = std::byte{2};
    dos::image::PutWord(b, 17, f.rootEntries);
    dos::image::PutWord(b, 19, f.totalSectors);
    b[21] = static_cast<std::byte>(f.media);
    dos::image::PutWord(b, 22, f.sectorsPerFat);
    dos::image::PutWord(b, 24, f.sectorsPerTrack);
    dos::image::PutWord(b, 26, f.heads);
    // Tells DOS that the serial number, label and file system name follow.
    b[38] = std::byte{0x29};
    dos::image::PutDoubleWord(b, 39, serial);
    // Without a label the boot sector says "NO NAME", while the root directory gets no label entry
    // at all.
    PutText(b, 43, label ? *label : "NO NAME", 11);
    PutText(b, 54, "FAT12", 8);
    b[510] = std::byte{0x55};
    b[511] = std::byte{0xAA};
}

// A serial number that depends only on the contents, so the same directory gives the same image.
uint32_t SerialOf(const std::vector<std::byte>& bytes) {
    // Each byte is mixed in by exclusive or and a multiplication that wraps at 32 bits, so the
    // order of the bytes counts too. File times are part of the directory entries, so a changed
    // time gives another serial number.
    uint32_t h = 2166136261u;
    for (std::byte c : bytes) {
        h = (h ^ std::to_integer<uint32_t>(c)) * 16777619u;
    }
    return h;
}

bool WriteRaw(const fs::path& path, const std::vector<std::byte>& bytes, std::string& why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        why = path.string() + ": cannot be written";
        return false;
    }
    return true;
}

// Copies a raw image into an ImageDisk container through libdsk.
bool WriteImageDisk(const fs::path& raw, const fs::path& output, std::string& why) {
    dos::image::SilenceLibdsk();
    DSK_PDRIVER in = nullptr;
    DSK_PDRIVER out = nullptr;
    // The common way out on an error: sets why and closes whichever of the two images is open. A
    // handle still null was never opened.
    auto fail = [&](const std::string& what, dsk_err_t err) {
        why = output.string() + ": " + what + " (" + dsk_strerror(err) + ")";
        if (in != nullptr) {
            dsk_close(&in);
        }
        if (out != nullptr) {
            dsk_close(&out);
        }
        return false;
    };
    dsk_err_t err = dsk_open(&in, raw.c_str(), "raw", nullptr);
    if (err != DSK_ERR_OK) {
        return fail("the image cannot be read back", err);
    }
    DSK_GEOMETRY geom{};
    err = dsk_getgeom(in, &geom);
    if (err != DSK_ERR_OK) {
        return fail("the geometry cannot be found", err);
    }
    // The new container takes its geometry from the raw file, as libdsk finds it there, and not
    // from the chosen DisketteFormat.
    err = dsk_creat(&out, output.c_str(), "imd", nullptr);
    if (err != DSK_ERR_OK) {
        return fail("the ImageDisk file cannot be made", err);
    }
    std::vector<std::byte> sector(geom.dg_secsize);
    for (dsk_pcyl_t c = 0; c < geom.dg_cylinders; ++c) {
        for (dsk_phead_t h = 0; h < geom.dg_heads; ++h) {
            // A track must be formatted in the new container before its sectors can be written.
            // The filler byte does not last, as every sector of the track is then overwritten.
            if ((err = dsk_apform(out, &geom, c, h, 0xF6)) != DSK_ERR_OK) {
                return fail("a track cannot be formatted", err);
            }
            for (dsk_psect_t s = 0; s < geom.dg_sectors; ++s) {
                // Sector numbers on a diskette need not begin at 0: with dg_secbase 1 and 9
                // sectors, the ids run from 1 to 9.
                dsk_psect_t id = geom.dg_secbase + s;
                if ((err = dsk_pread(in, &geom, sector.data(), c, h, id)) != DSK_ERR_OK ||
                    (err = dsk_pwrite(out, &geom, sector.data(), c, h, id)) != DSK_ERR_OK) {
                    return fail("a sector cannot be copied", err);
                }
            }
        }
    }
    dsk_close(&in);
    // Closing the output can still fail while data is being written, so its result decides the
    // outcome. The fail helper is not used here because both handles have already been given to
    // dsk_close.
    if ((err = dsk_close(&out)) != DSK_ERR_OK) {
        why = output.string() + ": cannot be written (" + dsk_strerror(err) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::string ImageSizes() {
    std::string out;
    for (const char* s : kSizes) {
        out += out.empty() ? "" : ", ";
        out += s;
    }
    return out;
}

bool WriteDisketteImage(const ImageRequest& request, std::string& why) {
    Image img;
    if (std::find_if(kSizes.begin(), kSizes.end(),
                     [&](const char* s) { return request.size == s; }) != kSizes.end()) {
        for (const DisketteFormat& f : dos::image::DisketteFormats()) {
            if (request.size == f.name) {
                img.format = &f;
            }
        }
    }
    if (img.format == nullptr) {
        // ImageCommand tells wrong usage from failure by the leading "--" of this message and of
        // the label message below.
        why = "--image SIZE must be one of " + ImageSizes() + ", not \"" + request.size + "\"";
        return false;
    }
    if (request.label && (request.label->empty() || request.label->size() > 11)) {
        why = "--label TEXT must be 1 to 11 characters";
        return false;
    }
    const std::string label = request.label ? ascii::Upper(*request.label) : std::string();
    std::error_code ec;
    if (!fs::is_directory(request.directory, ec)) {
        why = request.directory.string() + ": not a directory";
        return false;
    }
    std::vector<Node> root;
    if (!ReadTree(request.directory, root, why)) {
        return false;
    }
    const DisketteFormat& f = *img.format;
    img.layout.sectorsPerCluster = f.sectorsPerCluster;
    img.layout.rootEntries = f.rootEntries;
    img.layout.sectorsPerFat = f.sectorsPerFat;
    img.layout.totalSectors = f.totalSectors;
    uint32_t clusterBytes = img.layout.clusterBytes();
    // The layout's offsets are in bytes, so the start of the data area is turned into sectors
    // first. With 2880 sectors, data from sector 33 and one sector a cluster, 2847 clusters
    // remain; a last partial cluster is not counted.
    uint32_t clusterCount = static_cast<uint32_t>(
        (f.totalSectors - img.layout.dataOffset() / kSector) / f.sectorsPerCluster);
    // The root directory has a fixed number of slots, unlike subdirectories, which take as many
    // clusters as they need. The volume label uses up one of them.
    std::size_t rootUsed = root.size() + (request.label ? 1 : 0);
    if (rootUsed > f.rootEntries) {
        why = request.directory.string() + " does not fit on a " + f.name +
              " diskette: " + std::to_string(rootUsed) + " entries in its root, room for " +
              std::to_string(f.rootEntries);
        return false;
    }
    uint32_t next = 2;
    Allocate(root, clusterBytes, next);
    uint32_t used = next - 2;
    if (used > clusterCount) {
        why = request.directory.string() + " does not fit on a " + f.name + " diskette: it needs " +
              std::to_string(uint64_t{used} * clusterBytes) + " bytes, the diskette holds " +
              std::to_string(uint64_t{clusterCount} * clusterBytes);
        return false;
    }
    // Zeros matter beyond tidiness: a zero FAT entry is a free cluster, and a zero first byte ends
    // a directory.
    img.bytes.assign(uint64_t{f.totalSectors} * kSector, std::byte{0});
    img.fat.assign(uint64_t{f.sectorsPerFat} * kSector, std::byte{0});
    // The first two FAT entries belong to no cluster: entry 0 repeats the media byte, so 0xF0
    // gives 0xFF0, and entry 1 is filled with ones.
    SetFat12(img.fat, 0, 0xF00 | f.media);
    SetFat12(img.fat, 1, 0xFFF);
    std::size_t rootAt = img.layout.rootOffset();
    if (request.label) {
        // The label is stored as a root entry of its own, marked by attribute 0x08, and the files
        // start one slot after it.
        WriteEntry(img.bytes, rootAt, label, 0x08, 0, 0, 0);
        rootAt += 32;
    }
    if (!WriteNodes(img, root, rootAt, why)) {
        return false;
    }
    LinkParents(img, root, 0);
    for (uint32_t copy = 0; copy < 2; ++copy) {
        std::copy(img.fat.begin(), img.fat.end(),
                  img.bytes.begin() +
                      static_cast<std::ptrdiff_t>(img.layout.fatOffset() + copy * img.fat.size()));
    }
    // SerialOf runs before the function writes anything, so the number covers the image with its
    // boot sector still all zeros.
    WriteBootSector(img, request.label ? std::optional<std::string>(label) : std::nullopt,
                    SerialOf(img.bytes));

    // Written beside the output under a temporary name, renamed when complete.
    fs::path temp = request.output;
    temp += ".part";
    bool ok = WriteRaw(temp, img.bytes, why);
    if (ok && ascii::Upper(request.output.extension().string()) == ".IMD") {
        fs::path imd = request.output;
        // For DISK.IMD the raw image is DISK.IMD.part and the container DISK.IMD.imd.part; libdsk
        // needs the raw one as a file to read from.
        imd += ".imd.part";
        ok = WriteImageDisk(temp, imd, why);
        fs::remove(temp, ec);
        // From here temp names the container, so the rename and the cleanup below serve both kinds
        // of output.
        temp = imd;
    }
    if (ok) {
        // The temporary file lies in the output's own directory, so the rename need not copy, and
        // an earlier image stays in place until this step.
        fs::rename(temp, request.output, ec);
        if (ec) {
            why = request.output.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(temp, ec);
    }
    return ok;
}

}  // namespace instpack
