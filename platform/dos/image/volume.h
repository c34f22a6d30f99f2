// A read-only file system: the FAT file system of a disk image, or the files of
// an archive taken as a diskette's contents. The DOS layer's image drives work on this.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dos::image {

// One directory entry of a file or a subdirectory.
struct VolumeEntry {
    std::string name;  // "NAME.EXT" as stored ("NAME" without an extension)
    uint8_t attrib = 0;
    uint16_t time = 0;  // DOS packed time of the last write
    uint16_t date = 0;  // DOS packed date of the last write
    uint32_t size = 0;
    uint32_t ref = 0;  // the kind's own reference to the entry's data
    bool isDirectory() const { return (attrib & 0x10) != 0; }
};

enum class VolumeStatus { Ok, NotFound, NotDirectory, ReadError };

// A file opened for reading.
struct VolumeFile {
    VolumeEntry entry;
    std::vector<uint32_t> extents;  // the kind's own map of the file's data
};

class Volume {
  public:
    virtual ~Volume() = default;
    // The volume label; may be empty.
    virtual const std::string& label() const = 0;
    // The files and subdirectories of a directory (components from the root; none for the
    // root); ".", "..", deleted entries, long-name pieces and the label are left out.
    virtual VolumeStatus List(std::span<const std::string> directory,
                              std::vector<VolumeEntry>& out) const = 0;
    // The entry a path names (components compared without regard to case). An empty path is
    // the root, reported as a directory entry with no name.
    virtual VolumeStatus Find(std::span<const std::string> path, VolumeEntry& out) const = 0;
    virtual VolumeFile OpenFile(const VolumeEntry& entry) const = 0;
    // Reads up to out.size() bytes at offset (clipped to the file's size). Returns the count,
    // or nullopt when a byte needed cannot be read.
    virtual std::optional<std::size_t> Read(const VolumeFile& file, uint64_t offset,
                                            std::span<std::byte> out) const = 0;
    virtual uint64_t FreeBytes() const = 0;
    // Why the last operation that gave ReadError (or a failed Read) failed, in words: "the
    // directory SUB cannot be read (its cluster chain loops)"; empty when nothing failed.
    virtual const std::string& problem() const = 0;
};

}  // namespace dos::image
