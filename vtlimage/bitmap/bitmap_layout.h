// The old image form (a planar device-dependent bitmap behind a 7-byte prefix) and the new one
// (the "QX011" signature, form byte 2, then a device-independent bitmap file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vtlimage {

// The prefix of every image file: 6 signature bytes and the form byte.
inline constexpr std::size_t kPrefixSize = 7;
inline constexpr std::size_t kFormOffset = 6;
inline constexpr uint8_t kFormOldBitmap = 0;
inline constexpr uint8_t kFormNewBitmap = 2;
// The old bitmap kind word behind the prefix; its first byte must be 2.
inline constexpr std::size_t kKindSize = 2;
inline constexpr uint8_t kPlanarKind = 2;
// The old BITMAP structure.
inline constexpr std::size_t kOldBitmapSize = 14;
// Where the pixel data of an old image begins.
inline constexpr std::size_t kOldPixelOffset = kPrefixSize + kKindSize + kOldBitmapSize;  // 23

inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kInfoHeaderSize = 40;

// True when the prefix begins with "QX" in either case.
bool HasImageSignature(std::span<const std::byte, kPrefixSize> prefix);

// The fields of the old BITMAP structure that the conversion uses.
struct OldBitmap {
    uint16_t width = 0;       // pixels
    uint16_t height = 0;      // rows
    uint16_t widthBytes = 0;  // bytes per row of one plane
    uint8_t planes = 0;
    uint8_t bitsPixel = 0;
};
OldBitmap ParseOldBitmap(std::span<const std::byte, kOldBitmapSize> bytes);

struct ColourEntry {
    uint8_t blue = 0, green = 0, red = 0;
};

// What an old bitmap becomes: its bit count and colour table.
struct ImageKind {
    uint16_t bitCount = 0;  // 1 or 4
    std::vector<ColourEntry> colours;
};
// The kind of a monochrome, three-plane or four-plane bitmap of single-bit planes; nullopt for
// anything else.
std::optional<ImageKind> FindImageKind(uint8_t planes, uint8_t bitsPixel);

// The eight-colour table (index bit 0 red, bit 1 green, bit 2 blue) and the sixteen-colour table.
ColourEntry EightColourEntry(unsigned index);
const std::array<ColourEntry, 16>& SixteenColourTable();

struct DerivedSizes {
    uint64_t planeSize = 0;         // height x width bytes
    uint32_t paddedWidthBytes = 0;  // width bytes raised to a multiple of 4
    uint64_t paddedPlaneSize = 0;   // padded width bytes x height
    uint32_t newRowSize = 0;        // bytes per row of the new bitmap
    uint64_t imageSize = 0;         // new row size x height
};
DerivedSizes ComputeSizes(const OldBitmap& bitmap, const ImageKind& kind);

// Bytes from the start of the bitmap file header to the pixel rows.
uint32_t BitsOffset(const ImageKind& kind);

// The head of a new image file: "QX011", a zero byte, the form byte 2, the bitmap file header,
// the information header and the colour table.
std::vector<std::byte> BuildNewImageHead(const OldBitmap& bitmap, const ImageKind& kind,
                                         const DerivedSizes& sizes);

// The bits offset field of a bitmap file header.
uint32_t FileHeaderBitsOffset(std::span<const std::byte, kFileHeaderSize> header);

}  // namespace vtlimage
