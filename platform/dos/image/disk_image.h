// The bytes of a whole diskette (or small disk) image, sector by sector, and which sectors
// could not be read when it was taken from its container. An image is read where it lies, a
// piece at a time, and never held whole: a raw image from its own file (read, not mapped, so
// that another process cutting the file short cannot fault the reader: what is gone cannot be
// read), an archive member from the unlinked file it was unpacked into, a decoded container
// (no larger than a diskette) from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/image/scratch_file.h"

namespace dos::image {

class DiskImage {
  public:
    DiskImage() = default;
    // An image held in memory; badSectors lists sector numbers (of sectorSize bytes) that the
    // container marks unreadable.
    static DiskImage FromBytes(std::vector<std::byte> bytes, std::vector<uint32_t> badSectors = {},
                               uint32_t sectorSize = 512);
    // An image of `size` bytes read from a host file as it is needed.
    static DiskImage FromFile(std::shared_ptr<const SharedFd> file, uint64_t size);

    uint64_t size() const { return size_; }
    // Whether every byte in [offset, offset + length) is present and none lies in a sector
    // marked unreadable.
    bool Readable(uint64_t offset, uint64_t length) const;
    // Reads out.size() bytes at offset: false when one of them is not Readable or cannot be
    // read from the host file (cut short since, or a read error).
    bool Read(uint64_t offset, std::span<std::byte> out) const;

  private:
    std::shared_ptr<const std::vector<std::byte>> memory_;
    std::shared_ptr<const SharedFd> file_;
    uint64_t size_ = 0;
    std::vector<uint32_t> badSectors_;  // sorted
    uint32_t badSectorSize_ = 512;
};

// The largest image taken: a small hard disk of the era.
inline constexpr uint64_t kMaxImageBytes = uint64_t{512} << 20;

// Opens a raw image file or a block device. On failure returns nullopt and sets why (the
// host's reason).
std::optional<DiskImage> ReadRawImage(const std::filesystem::path& path, std::string& why);

}  // namespace dos::image
