/*
 * Works out how an old device-dependent bitmap becomes a device-independent one, and writes the
 * head of the new image. ParseOldBitmap reads the old structure, FindImageKind picks the bit depth
 * and colour table from its planes, ComputeSizes derives the row and image sizes, and
 * BuildNewImageHead uses all three. The functions keep no changing state and do no file access;
 * the pixel rows themselves are not handled here.
 */
#include "vtlimage/bitmap/bitmap_layout.h"

#include <string_view>

namespace vtlimage {

namespace {

// Reads the low byte first: 34 12 (hex) gives 0x1234. There is no range check, so at + 1 must lie
// inside the span.
uint16_t Word(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                 (std::to_integer<unsigned>(bytes[at + 1]) << 8));
}

// Bits above the lowest 16 are dropped, so callers must pass a value that fits.
void PutWord(std::vector<std::byte>& out, uint32_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>((value >> 8) & 0xFF));
}

// Low word first, so 0x12345678 is written as 78 56 34 12.
void PutLong(std::vector<std::byte>& out, uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

constexpr std::string_view kSignature11 = "QX011";

}  // namespace

// Tests the first two bytes in either case; the rest of the prefix is left to the caller.
bool HasImageSignature(std::span<const std::byte, kPrefixSize> prefix) {
    const auto first = std::to_integer<unsigned char>(prefix[0]);
    const auto second = std::to_integer<unsigned char>(prefix[1]);
    return (first == 'Q' || first == 'q') && (second == 'X' || second == 'x');
}

OldBitmap ParseOldBitmap(std::span<const std::byte, kOldBitmapSize> bytes) {
    // Offsets within the structure: type 0, width 2, height 4, width bytes 6, planes 8,
    // bits per pixel 9, bits pointer 10.
    OldBitmap b;
    b.width = Word(bytes, 2);
    b.height = Word(bytes, 4);
    b.widthBytes = Word(bytes, 6);
    b.planes = std::to_integer<uint8_t>(bytes[8]);
    b.bitsPixel = std::to_integer<uint8_t>(bytes[9]);
    return b;
}

// Bit 0 of the index is red, bit 1 green and bit 2 blue, so 3 gives yellow.
ColourEntry EightColourEntry(unsigned index) {
    ColourEntry e;
    e.red = (index & 1u) ? 255 : 0;
    e.green = (index & 2u) ? 255 : 0;
    e.blue = (index & 4u) ? 255 : 0;
    return e;
}

const std::array<ColourEntry, 16>& SixteenColourTable() {
    // Blue, green, red.
    static const std::array<ColourEntry, 16> table{{
        {0, 0, 0},
        {0, 0, 128},
        {0, 128, 0},
        {0, 128, 128},
        {128, 0, 0},
        {128, 0, 128},
        {128, 128, 0},
        {128, 128, 128},
        {64, 64, 64},
        {0, 0, 255},
        {0, 255, 0},
        {0, 255, 255},
        {255, 0, 0},
        {255, 0, 255},
        {255, 255, 0},
        {255, 255, 255},
    }};
    return table;
}

std::optional<ImageKind> FindImageKind(uint8_t planes, uint8_t bitsPixel) {
    // Colour depth must come from planes of one bit per pixel; packed pixels are refused.
    if (bitsPixel != 1) {
        return std::nullopt;
    }
    ImageKind kind;
    switch (planes) {
        case 1:
            kind.bitCount = 1;
            kind.colours = {ColourEntry{0, 0, 0}, ColourEntry{255, 255, 255}};
            return kind;
        case 3:
            kind.bitCount = 4;
            for (unsigned i = 0; i < 16; ++i) {
                // Three planes give 8 colours, but a 4-bit image has 16 entries, so the table is
                // repeated: entry 10 equals entry 2, green. The fourth bit of a pixel then does
                // not change its colour.
                kind.colours.push_back(EightColourEntry(i % 8));
            }
            return kind;
        case 4:
            kind.bitCount = 4;
            kind.colours.assign(SixteenColourTable().begin(), SixteenColourTable().end());
            return kind;
        default:
            return std::nullopt;
    }
}

DerivedSizes ComputeSizes(const OldBitmap& bitmap, const ImageKind& kind) {
    DerivedSizes s;
    // Widened before multiplying, as two 16-bit values multiplied as int could overflow.
    s.planeSize = static_cast<uint64_t>(bitmap.height) * bitmap.widthBytes;
    // Rounds up to a multiple of 4: 14 becomes 17 / 4 * 4 = 16.
    s.paddedWidthBytes = (static_cast<uint32_t>(bitmap.widthBytes) + 3u) / 4u * 4u;
    s.paddedPlaneSize = static_cast<uint64_t>(s.paddedWidthBytes) * bitmap.height;
    // Rows of the new image end on a 32-bit boundary. A width of 100 at 4 bits is 400 bits: 431 /
    // 32 = 13 units of 4 bytes, so 52 bytes.
    s.newRowSize = (static_cast<uint32_t>(kind.bitCount) * bitmap.width + 31u) / 32u * 4u;
    s.imageSize = static_cast<uint64_t>(s.newRowSize) * bitmap.height;
    return s;
}

uint32_t BitsOffset(const ImageKind& kind) {
    // Each colour takes 4 bytes. After headers of 14 and 40 bytes, 2 colours give 62 and 16 give
    // 118.
    return static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * kind.colours.size());
}

std::vector<std::byte> BuildNewImageHead(const OldBitmap& bitmap, const ImageKind& kind,
                                         const DerivedSizes& sizes) {
    std::vector<std::byte> out;
    for (char c : kSignature11) {
        out.push_back(static_cast<std::byte>(c));
    }
    // The signature, this zero and the form byte make 7 bytes that the sizes and offsets below
    // leave out.
    out.push_back(std::byte{0});
    out.push_back(static_cast<std::byte>(kFormNewBitmap));

    // Bitmap file header; its offsets count from its own first byte.
    const uint32_t bitsOffset = BitsOffset(kind);
    out.push_back(std::byte{'B'});
    out.push_back(std::byte{'M'});
    PutLong(out, static_cast<uint32_t>(bitsOffset + sizes.imageSize));
    // The two reserved words of the bitmap file header carry half the width and height, rounded
    // down: 101 gives 50.
    PutWord(out, bitmap.width / 2u);
    PutWord(out, bitmap.height / 2u);
    PutLong(out, bitsOffset);

    // Information header.
    const auto colours = static_cast<uint32_t>(kind.colours.size());
    PutLong(out, kInfoHeaderSize);
    PutLong(out, bitmap.width);
    // A positive height means that the rows are stored from the bottom up.
    PutLong(out, bitmap.height);
    PutWord(out, 1);  // planes
    PutWord(out, kind.bitCount);
    PutLong(out, 0);  // no compression
    PutLong(out, static_cast<uint32_t>(sizes.imageSize));
    PutLong(out, 0);  // horizontal resolution
    PutLong(out, 0);  // vertical resolution
    PutLong(out, colours);
    PutLong(out, colours);

    // The table needs blue, green, red and a zero byte; another order would swap colours.
    for (const ColourEntry& e : kind.colours) {
        out.push_back(static_cast<std::byte>(e.blue));
        out.push_back(static_cast<std::byte>(e.green));
        out.push_back(static_cast<std::byte>(e.red));
        out.push_back(std::byte{0});
    }
    return out;
}

uint32_t FileHeaderBitsOffset(std::span<const std::byte, kFileHeaderSize> header) {
    // Reads back the 32-bit offset that BuildNewImageHead writes after 2 + 4 + 2 + 2 = 10 bytes,
    // low word first.
    return static_cast<uint32_t>(Word(header, 10)) |
           (static_cast<uint32_t>(Word(header, 12)) << 16);
}

}  // namespace vtlimage
