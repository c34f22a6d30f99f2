/*
 * Opens a FAT12 or FAT16 file system inside a disk image and answers listings, path look-ups and
 * file reads from it. Open loads one FAT copy and the root directory into memory; later calls
 * follow cluster chains in that copy and fetch data clusters from the image. Find walks a path one
 * directory at a time through ListCluster, List starts from the entry Find gives, and Read needs
 * the VolumeFile that OpenFile built. A failed directory walk or file read leaves its reason in
 * problem_ through Damaged, although these methods are const.
 */
#include "platform/dos/image/fat_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/image/little_endian.h"

namespace dos::image {

namespace {

// A long-name piece has the attribute 0x0F, which includes the label bit 0x08, so a search for the
// label has to rule out that exact value.
constexpr uint8_t kAttrLabel = 0x08;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr std::size_t kEntryBytes = 32;
// The most entries one FAT directory holds.
constexpr std::size_t kMaxDirectoryEntries = 65536;

// Drops the padding of a fixed-width name field: trailing spaces go, spaces inside the name stay,
// and a field of spaces alone gives an empty string.
std::string Trimmed(std::span<const std::byte> raw) {
    std::string s;
    for (std::byte c : raw) {
        s += static_cast<char>(c);
    }
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

}  // namespace

std::unique_ptr<FatVolume> FatVolume::Open(DiskImage image, std::string& why) {
    std::vector<std::byte> head(static_cast<std::size_t>(std::min<uint64_t>(image.size(), 1024)));
    if (!image.Read(0, head)) {
        why = "the boot sector cannot be read";
        return nullptr;
    }
    std::optional<FatLayout> layout = ReadFatLayout(head, image.size(), why);
    if (!layout) {
        return nullptr;
    }
    // image is moved from here, so the reads below go through volume.image_.
    auto owned = std::make_unique<FatVolume>(Key{}, std::move(image), *layout);
    FatVolume& volume = *owned;
    // Only the part of a FAT that has entries for the clusters is read.
    uint64_t fatBytes = uint64_t{layout->sectorsPerFat} * layout->bytesPerSector;
    // Entries 0 and 1 belong to no cluster, hence the 2. A FAT12 entry takes a byte and a half:
    // 2847 clusters make 2849 entries, or 4273.5 bytes, rounded up to 4274.
    uint64_t entries = uint64_t{layout->clusterCount} + 2;
    uint64_t used = layout->kind == FatKind::Fat12 ? (entries * 3 + 1) / 2 : entries * 2;
    volume.fat_.resize(static_cast<std::size_t>(std::min(used + 1, fatBytes)));
    bool found = false;
    // The first copy that passes both tests is kept, and later copies are not compared with it.
    // Readable is asked about the copy's full length, though only the part sized above is then
    // read.
    for (uint32_t i = 0; i < layout->fatCount && !found; ++i) {
        uint64_t at = layout->fatOffset() + i * fatBytes;
        found = volume.image_.Readable(at, fatBytes) && volume.image_.Read(at, volume.fat_);
    }
    if (!found) {
        why = "no copy of the FAT can be read";
        return nullptr;
    }
    volume.root_.resize(static_cast<std::size_t>(layout->rootBytes()));
    if (!volume.image_.Read(layout->rootOffset(), volume.root_)) {
        why = "the root directory cannot be read";
        return nullptr;
    }
    volume.label_ = layout->bootLabel;
    // The first label entry in the root replaces the boot sector's label. Its 11 bytes are taken
    // as one field, without the dot that a file name gets.
    std::span<const std::byte> root(volume.root_);
    for (std::size_t at = 0; at + kEntryBytes <= root.size(); at += kEntryBytes) {
        std::span<const std::byte> e = root.subspan(at, kEntryBytes);
        uint32_t first = Byte(e, 0);
        if (first == 0) {
            break;
        }
        uint8_t attrib = static_cast<uint8_t>(Byte(e, 11));
        if (first != 0xE5 && attrib != kAttrLongName && (attrib & kAttrLabel) != 0) {
            volume.label_ = Trimmed(e.subspan(0, 11));
            break;
        }
    }
    return owned;
}

// The end of a chain is a range, not one value: 0xFF8 to 0xFFF on FAT12 and 0xFFF8 to 0xFFFF on
// FAT16.
bool FatVolume::IsEnd(uint32_t value) const {
    return layout_.kind == FatKind::Fat12 ? value >= 0xFF8 : value >= 0xFFF8;
}

// Two FAT12 entries share three bytes. With the bytes 03 40 00 at offset 3, cluster 2 reads the
// word 0x4003 and keeps the low 12 bits, 3; cluster 3 reads 0x0040 at offset 4 and shifts it to 4.
// The value for a cluster beyond the FAT lies just below IsEnd's range, so a cut-off chain is not
// taken for one that ended properly.
uint32_t FatVolume::NextCluster(uint32_t cluster) const {
    std::span<const std::byte> b(fat_);
    if (layout_.kind == FatKind::Fat12) {
        uint64_t at = cluster + cluster / 2;
        if (at + 2 > b.size()) {
            return 0xFF7;  // beyond the FAT: bad
        }
        uint32_t v = Word(b, at);
        return (cluster & 1) != 0 ? v >> 4 : v & 0xFFF;
    }
    uint64_t at = uint64_t{cluster} * 2;
    return at + 2 > b.size() ? 0xFFF7 : Word(b, at);
}

// A later success does not clear the reason, so problem() is meaningful only right after a
// failure.
VolumeStatus FatVolume::Damaged(std::string why) const {
    problem_ = std::move(why);
    return VolumeStatus::ReadError;
}

// Follows the chain to its end mark and appends each cluster to out. On an error out may hold the
// clusters read so far.
VolumeStatus FatVolume::DirectoryBytes(uint32_t firstCluster, std::vector<std::byte>& out,
                                       std::string& why) const {
    out.clear();
    if (firstCluster == 0) {
        out = root_;
        return VolumeStatus::Ok;
    }
    std::vector<bool> seen(layout_.clusterCount + 2, false);
    uint32_t cluster = firstCluster;
    for (;;) {
        // This test must come before seen is indexed, since seen has room only for numbers below
        // clusterCount + 2. It also catches a free entry (0) in the middle of a chain.
        if (!IsDataCluster(cluster)) {
            why = "its cluster chain leaves the data area";
            return VolumeStatus::ReadError;
        }
        if (seen[cluster]) {
            why = "its cluster chain loops";
            return VolumeStatus::ReadError;
        }
        seen[cluster] = true;
        // Checked before out grows, so a damaged chain cannot make it exceed 65536 * 32 =
        // 2,097,152 bytes.
        if (out.size() + layout_.clusterBytes() > kMaxDirectoryEntries * kEntryBytes) {
            why = "it holds more than the " + std::to_string(kMaxDirectoryEntries) +
                  " entries a FAT directory can hold";
            return VolumeStatus::ReadError;
        }
        std::size_t at = out.size();
        out.resize(at + layout_.clusterBytes());
        if (!image_.Read(ClusterOffset(cluster), std::span(out).subspan(at))) {
            why = "a sector of it cannot be read";
            return VolumeStatus::ReadError;
        }
        uint32_t next = NextCluster(cluster);
        if (IsEnd(next)) {
            return VolumeStatus::Ok;
        }
        cluster = next;
    }
}

// Turns raw entries into VolumeEntry values, in stored order. The reason for a failure goes into
// why and not problem_, because only the callers know the directory's path for the message.
VolumeStatus FatVolume::ListCluster(uint32_t firstCluster, std::vector<VolumeEntry>& out,
                                    std::string& why) const {
    out.clear();
    std::vector<std::byte> raw;
    if (VolumeStatus s = DirectoryBytes(firstCluster, raw, why); s != VolumeStatus::Ok) {
        return s;
    }
    std::span<const std::byte> all(raw);
    for (std::size_t at = 0; at + kEntryBytes <= all.size(); at += kEntryBytes) {
        std::span<const std::byte> e = all.subspan(at, kEntryBytes);
        uint32_t first = Byte(e, 0);
        if (first == 0) {
            break;  // the end of the directory
        }
        uint8_t attrib = static_cast<uint8_t>(Byte(e, 11));
        if (first == 0xE5 || attrib == kAttrLongName || (attrib & kAttrLabel) != 0) {
            continue;
        }
        std::string base = Trimmed(e.subspan(0, 8));
        std::string ext = Trimmed(e.subspan(8, 3));
        // A first byte of 0xE5 marks a deleted entry, so a name that really begins with that
        // character is stored with 0x05. It is put back only after the deleted test above.
        if (!base.empty() && static_cast<unsigned char>(base[0]) == 0x05) {
            base[0] = static_cast<char>(0xE5);
        }
        if (base == "." || base == "..") {
            continue;
        }
        VolumeEntry entry;
        entry.name = ext.empty() ? base : base + "." + ext;
        entry.attrib = attrib;
        entry.time = static_cast<uint16_t>(Word(e, 22));
        entry.date = static_cast<uint16_t>(Word(e, 24));
        // The first cluster, from which ListCluster or OpenFile later starts.
        entry.ref = Word(e, 26);
        entry.size = entry.isDirectory() ? 0 : DoubleWord(e, 28);
        out.push_back(std::move(entry));
    }
    return VolumeStatus::Ok;
}

// Starts from a made-up root entry whose ref is 0, the value DirectoryBytes takes for the root; an
// empty path returns that entry unchanged.
VolumeStatus FatVolume::Find(std::span<const std::string> path, VolumeEntry& out) const {
    VolumeEntry current;
    current.attrib = 0x10;  // the root
    std::vector<uint32_t> ancestors{0};
    std::vector<VolumeEntry> entries;
    std::string where;  // the directory being read, as DOS names it
    for (const std::string& part : path) {
        if (!current.isDirectory()) {
            return VolumeStatus::NotDirectory;
        }
        std::string why;
        if (VolumeStatus s = ListCluster(current.ref, entries, why); s != VolumeStatus::Ok) {
            return Damaged("the directory \\" + where + " cannot be read (" + why + ")");
        }
        auto it = std::find_if(entries.begin(), entries.end(), [&](const VolumeEntry& e) {
            return ascii::EqualNoCase(e.name, part);
        });
        if (it == entries.end()) {
            return VolumeStatus::NotFound;
        }
        // A copy, because the next round's ListCluster refills entries.
        current = *it;
        where += (where.empty() ? "" : "\\") + current.name;
        if (current.isDirectory()) {
            // A subdirectory must start in the data area and not be one of the directories
            // that hold it.
            if (!IsDataCluster(current.ref)) {
                return Damaged("the directory \\" + where +
                               " cannot be read (it starts outside the data area)");
            }
            // For a path A\B where B starts at A's own cluster, this stops a caller that walks the
            // tree from descending for ever.
            if (std::find(ancestors.begin(), ancestors.end(), current.ref) != ancestors.end()) {
                return Damaged("the directory \\" + where +
                               " cannot be read (it is one of the directories that hold it)");
            }
            ancestors.push_back(current.ref);
        }
    }
    out = current;
    return VolumeStatus::Ok;
}

VolumeStatus FatVolume::List(std::span<const std::string> directory,
                             std::vector<VolumeEntry>& out) const {
    VolumeEntry dir;
    if (VolumeStatus s = Find(directory, dir); s != VolumeStatus::Ok) {
        return s;
    }
    if (!dir.isDirectory()) {
        return VolumeStatus::NotDirectory;
    }
    std::string why;
    // Find has checked where the directory starts but has not read its contents, so a broken chain
    // in the last directory shows up only here.
    if (VolumeStatus s = ListCluster(dir.ref, out, why); s != VolumeStatus::Ok) {
        std::string where;
        for (const std::string& part : directory) {
            where += "\\" + part;
        }
        return Damaged("the directory " + (where.empty() ? std::string("\\") : where) +
                       " cannot be read (" + why + ")");
    }
    return VolumeStatus::Ok;
}

// Collects just as many clusters as the size calls for: 1025 bytes in 512-byte clusters need (1025
// + 511) / 512 = 3. A chain that breaks early gives a shorter list and no error here; Read fails
// when it reaches the gap, so the sound start of the file stays readable.
VolumeFile FatVolume::OpenFile(const VolumeEntry& entry) const {
    VolumeFile file;
    file.entry = entry;
    uint64_t needed = (uint64_t{entry.size} + layout_.clusterBytes() - 1) / layout_.clusterBytes();
    if (needed == 0) {
        return file;
    }
    std::vector<bool> seen(layout_.clusterCount + 2, false);
    uint32_t cluster = entry.ref;
    while (file.extents.size() < needed) {
        if (!IsDataCluster(cluster) || seen[cluster]) {
            break;  // past the FAT, free, bad or looping: the rest cannot be read
        }
        seen[cluster] = true;
        file.extents.push_back(cluster);
        cluster = NextCluster(cluster);
    }
    return file;
}

// An offset at or past the end gives 0, not an error. On nullopt, out may already hold pieces read
// before the failure.
std::optional<std::size_t> FatVolume::Read(const VolumeFile& file, uint64_t offset,
                                           std::span<std::byte> out) const {
    uint64_t size = file.entry.size;
    if (offset >= size || out.empty()) {
        return 0;
    }
    std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(out.size(), size - offset));
    const uint64_t cb = layout_.clusterBytes();
    std::size_t done = 0;
    while (done < count) {
        uint64_t pos = offset + done;
        uint64_t index = pos / cb;
        if (index >= file.extents.size()) {
            Damaged(file.entry.name + " cannot be read (its cluster chain ends before the file)");
            return std::nullopt;
        }
        // Clusters that follow one another on the disk are read in one piece.
        uint64_t within = pos % cb;
        // With 1024-byte clusters 5, 6, 9 and 2000 bytes wanted from offset 500 of a 3000-byte
        // file, the first pass joins 5 and 6 and takes 2048 - 500 = 1548 bytes; the second takes
        // the other 452 from cluster 9. The last condition stops the run once it covers the
        // request.
        uint64_t run = 1;
        while (index + run < file.extents.size() &&
               file.extents[index + run] == file.extents[index] + run &&
               run * cb - within < count - done) {
            ++run;
        }
        uint64_t take = std::min<uint64_t>(run * cb - within, count - done);
        uint64_t at = ClusterOffset(file.extents[index]) + within;
        if (!image_.Read(at, out.subspan(done, static_cast<std::size_t>(take)))) {
            Damaged(file.entry.name + " cannot be read (a sector of it cannot be read)");
            return std::nullopt;
        }
        done += take;
    }
    return done;
}

// A free cluster has the entry 0. One whose entry lies beyond the FAT held in memory reads as bad,
// so it is not counted.
uint64_t FatVolume::FreeBytes() const {
    uint64_t free = 0;
    for (uint32_t c = 2; c < layout_.clusterCount + 2; ++c) {
        if (NextCluster(c) == 0) {
            ++free;
        }
    }
    return free * layout_.clusterBytes();
}

}  // namespace dos::image
