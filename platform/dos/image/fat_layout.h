// Where the parts of a FAT file system lie in its image: worked out from the boot sector's
// parameter block, or, for a diskette of the first DOS versions that has none, from the media
// byte at the start of its first FAT and the size of the image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dos::image {

enum class FatKind { Fat12, Fat16 };

struct FatLayout {
    uint32_t bytesPerSector = 512;
    uint32_t sectorsPerCluster = 1;
    uint32_t reservedSectors = 1;
    uint32_t fatCount = 2;
    uint32_t rootEntries = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t totalSectors = 0;
    uint8_t media = 0;
    bool fromBootSector = true;  // false: laid out from the media byte
    std::string bootLabel;       // the volume label of the extended parameter block, if any

    // Derived.
    FatKind kind = FatKind::Fat12;
    uint32_t clusterCount = 0;  // data clusters, numbered from 2
    uint64_t fatOffset() const { return uint64_t{reservedSectors} * bytesPerSector; }
    uint64_t rootOffset() const {
        return fatOffset() + uint64_t{fatCount} * sectorsPerFat * bytesPerSector;
    }
    uint64_t rootBytes() const { return uint64_t{rootEntries} * 32; }
    uint64_t dataOffset() const {
        uint64_t rootSectors = (rootBytes() + bytesPerSector - 1) / bytesPerSector;
        return rootOffset() + rootSectors * bytesPerSector;
    }
    uint32_t clusterBytes() const { return sectorsPerCluster * bytesPerSector; }
};

// The standard diskette formats, smallest first.
struct DisketteFormat {
    const char* name;  // "160K", ..., "1.44M", "2.88M"
    uint8_t media;
    uint32_t totalSectors;
    uint32_t sectorsPerCluster;
    uint32_t rootEntries;
    uint32_t sectorsPerFat;
    uint32_t sectorsPerTrack;
    uint32_t heads;
};
std::span<const DisketteFormat> DisketteFormats();

// The layout of an image, or nullopt with the reason it cannot be a FAT12 or FAT16 file system.
// head: the image's first bytes (its boot sector and the start of its first FAT, 1024 bytes, or
// the whole image when it is smaller); imageBytes: the size of the whole image.
std::optional<FatLayout> ReadFatLayout(std::span<const std::byte> head, uint64_t imageBytes,
                                       std::string& why);
inline std::optional<FatLayout> ReadFatLayout(std::span<const std::byte> image, std::string& why) {
    return ReadFatLayout(image, image.size(), why);
}

}  // namespace dos::image
