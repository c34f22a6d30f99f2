/*
 * Works out and checks the geometry of a FAT12 or FAT16 image. ReadFatLayout takes the values from
 * the boot sector when HasParameterBlock accepts it, and otherwise looks up the media byte and
 * image size in kFormats. Either way Settle finishes the job: it counts the clusters, derives the
 * FAT kind from that count and checks that the FAT can describe them. Code that walks the FAT
 * depends on these checks to stay inside it.
 */
#include "platform/dos/image/fat_layout.h"

#include <array>

#include "platform/dos/image/little_endian.h"

namespace dos::image {

namespace {

bool PowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The diskette formats by media byte and size, for images whose boot sector carries no
// parameter block (the first DOS versions' diskettes), and for writing images.
constexpr std::array<DisketteFormat, 9> kFormats{{
    {"160K", 0xFE, 320, 1, 64, 1, 8, 1},
    {"180K", 0xFC, 360, 1, 64, 2, 9, 1},
    {"320K", 0xFF, 640, 2, 112, 1, 8, 2},
    {"360K", 0xFD, 720, 2, 112, 2, 9, 2},
    {"720K", 0xF9, 1440, 2, 112, 3, 9, 2},
    {"1.2M", 0xF9, 2400, 1, 224, 7, 15, 2},
    {"1.44M", 0xF0, 2880, 1, 224, 9, 18, 2},
    {"1.68M", 0xF0, 3360, 4, 16, 3, 21, 2},  // DMF
    {"2.88M", 0xF0, 5760, 2, 240, 9, 36, 2},
}};

// Fills the derived fields and checks that the regions fit. Returns false with why set.
bool Settle(FatLayout& layout, uint64_t imageBytes, std::string& why) {
    uint64_t dataStart = layout.dataOffset() / layout.bytesPerSector;
    // Without this test the unsigned subtraction below would wrap to a huge cluster count.
    if (layout.totalSectors <= dataStart) {
        why = "the file system has no room for data";
        return false;
    }
    uint64_t clusters = (layout.totalSectors - dataStart) / layout.sectorsPerCluster;
    if (clusters == 0) {
        why = "the file system has no data clusters";
        return false;
    }
    // The cluster count alone decides the FAT kind. A 1.44M diskette has its data from sector 33
    // (1 + 2 * 9 + 14), which leaves 2847 clusters, so it is FAT12.
    if (clusters < 4085) {
        layout.kind = FatKind::Fat12;
    } else if (clusters < 65525) {
        layout.kind = FatKind::Fat16;
    } else {
        why = "the file system is not FAT12 or FAT16";
        return false;
    }
    layout.clusterCount = static_cast<uint32_t>(clusters);
    uint64_t fatBytes = uint64_t{layout.sectorsPerFat} * layout.bytesPerSector;
    // Entries 0 and 1 are reserved, hence the + 2. FAT12 entries take a byte and a half, rounded
    // up: 2847 clusters need 4274 bytes, and nine sectors give 4608.
    uint64_t needed =
        layout.kind == FatKind::Fat12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2;
    if (fatBytes < needed) {
        why = "the FAT is too small for the disk";
        return false;
    }
    // An image cut short inside its data area is still accepted; reads of the lost part fail
    // later.
    if (imageBytes < layout.dataOffset()) {
        why = "the image is cut short before its data area";
        return false;
    }
    return true;
}

std::optional<FatLayout> FromBootSector(std::span<const std::byte> b, std::string& why) {
    FatLayout layout;
    layout.bytesPerSector = Word(b, 11);
    layout.sectorsPerCluster = Byte(b, 13);
    layout.reservedSectors = Word(b, 14);
    layout.fatCount = Byte(b, 16);
    layout.rootEntries = Word(b, 17);
    layout.totalSectors = Word(b, 19);
    layout.media = static_cast<uint8_t>(Byte(b, 21));
    layout.sectorsPerFat = Word(b, 22);
    // A zero 16-bit count means that the total is in the 32-bit field.
    if (layout.totalSectors == 0) {
        layout.totalSectors = DoubleWord(b, 32);
    }
    // Settle divides by the sector and cluster sizes, so zero must be refused before it runs.
    if (!PowerOfTwo(layout.bytesPerSector) || layout.bytesPerSector < 128 ||
        layout.bytesPerSector > 4096) {
        why = "the boot sector gives a bad sector size";
        return std::nullopt;
    }
    if (!PowerOfTwo(layout.sectorsPerCluster)) {
        why = "the boot sector gives a bad cluster size";
        return std::nullopt;
    }
    if (layout.reservedSectors == 0 || layout.fatCount == 0 || layout.fatCount > 4 ||
        layout.sectorsPerFat == 0 || layout.rootEntries == 0) {
        why = "the boot sector gives a bad geometry";
        return std::nullopt;
    }
    // This signature says that the extended fields, with the 11-byte label at offset 43, are
    // present.
    if (Byte(b, 38) == 0x29) {
        std::string label;
        for (std::size_t i = 43; i < 54; ++i) {
            label += static_cast<char>(Byte(b, i));
        }
        while (!label.empty() && label.back() == ' ') {
            label.pop_back();
        }
        // NO NAME is the customary filler for a disk without a label, so bootLabel stays empty.
        if (label != "NO NAME") {
            layout.bootLabel = label;
        }
    }
    return layout;
}

// Whether a boot sector carries a parameter block: a jump at its start and sane values.
bool HasParameterBlock(std::span<const std::byte> b) {
    uint32_t jump = Byte(b, 0);
    if (jump != 0xEB && jump != 0xE9) {
        return false;
    }
    // Sane values are asked for as well as the jump; an image that fails here still gets its
    // chance through the media byte.
    uint32_t bps = Word(b, 11);
    uint32_t media = Byte(b, 21);
    return PowerOfTwo(bps) && bps >= 128 && bps <= 4096 && (media == 0xF0 || media >= 0xF8);
}

}  // namespace

std::span<const DisketteFormat> DisketteFormats() {
    return kFormats;
}

std::optional<FatLayout> ReadFatLayout(std::span<const std::byte> image, uint64_t imageBytes,
                                       std::string& why) {
    if (image.size() < 512 || imageBytes < 512) {
        why = "the image is smaller than one sector";
        return std::nullopt;
    }
    std::optional<FatLayout> layout;
    if (HasParameterBlock(image)) {
        layout = FromBootSector(image, why);
        if (!layout) {
            return std::nullopt;
        }
    } else {
        // The first DOS versions: the media byte opens the first FAT, in the second sector.
        if (image.size() < 1024 || imageBytes < 1024) {
            why = "the image has no boot sector and no FAT";
            return std::nullopt;
        }
        uint8_t media = static_cast<uint8_t>(Byte(image, 512));
        // The first two FAT12 entries fill three bytes: the media byte, then two of 0xFF.
        if (Byte(image, 513) != 0xFF || Byte(image, 514) != 0xFF) {
            why = "the image has no valid boot sector";
            return std::nullopt;
        }
        uint64_t sectors = imageBytes / 512;
        for (const DisketteFormat& f : kFormats) {
            // The media byte alone is ambiguous: 0xF9 is both 720K and 1.2M, told apart by 1440 or
            // 2400 sectors.
            if (f.media == media && f.totalSectors == sectors) {
                // Sector size, reserved sectors and FAT count keep their defaults of 512, 1 and 2.
                layout = FatLayout{};
                layout->media = media;
                layout->totalSectors = f.totalSectors;
                layout->sectorsPerCluster = f.sectorsPerCluster;
                layout->rootEntries = f.rootEntries;
                layout->sectorsPerFat = f.sectorsPerFat;
                layout->fromBootSector = false;
                break;
            }
        }
        if (!layout) {
            why = "the image has no valid boot sector and its size fits no diskette format";
            return std::nullopt;
        }
    }
    if (!Settle(*layout, imageBytes, why)) {
        return std::nullopt;
    }
    return layout;
}

}  // namespace dos::image
