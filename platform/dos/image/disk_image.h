// The bytes of a whole diskette (or small disk) image, sector by sector, and which sectors
// could not be read when it was taken from its container. Every kind of source is read once,
// whole, into memory: a raw image by one read of the file (not mapped, so that another process
// cutting the file short cannot fault the reader), a container or an archive member decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dos::image {

class DiskImage {
  public:
    DiskImage() = default;
    // An image held in memory; badSectors lists sector numbers (of sectorSize bytes) that the
    // container marks unreadable.
    static DiskImage FromBytes(std::vector<std::byte> bytes, std::vector<uint32_t> badSectors = {},
                               uint32_t sectorSize = 512);

    std::span<const std::byte> bytes() const { return bytes_; }
    uint64_t size() const { return bytes_.size(); }
    // Whether every byte in [offset, offset + length) is present and none lies in a sector
    // marked unreadable.
    bool Readable(uint64_t offset, uint64_t length) const;

  private:
    std::shared_ptr<const std::vector<std::byte>> owned_;
    std::span<const std::byte> bytes_;
    std::vector<uint32_t> badSectors_;  // sorted
    uint32_t badSectorSize_ = 512;
};

// The largest image taken: a small hard disk of the era.
inline constexpr uint64_t kMaxImageBytes = uint64_t{512} << 20;

// Reads a raw image file or a block device. On failure returns nullopt and sets why (the
// host's reason).
std::optional<DiskImage> ReadRawImage(const std::filesystem::path& path, std::string& why);

}  // namespace dos::image
