// The 8-byte header that every special file on a distribution diskette begins with, and the
// names of the special file types.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace instpack {

inline constexpr size_t kHeaderSize = 8;
inline constexpr uint8_t kHeaderVersion = 6;
inline constexpr uint8_t kCompressionLzw = 0x55;
inline constexpr uint8_t kLastSegmentBit = 0x80;
inline constexpr int kMaxSegments = 128;  // segment numbers are 7 bits

enum FileType : uint8_t {
    kListArchive = 1,
    kPackedFile = 2,
    kPackedListArchive = 3,
    kArchiveOfPackedFiles = 4,
    kSplitFile = 16,
    kSplitPackedFile = 19,
};

struct SpecialHeader {
    uint8_t version = kHeaderVersion;
    uint8_t type = 0;
    uint8_t segment = 0;  // bits 0-6 the segment number, bit 7 on the last segment
    uint8_t compression = 0;
    uint32_t expandedSize = 0;  // bytes once installed

    std::array<uint8_t, kHeaderSize> Bytes() const;
    // The header at the start of file, or nothing when the file is shorter than a header.
    static std::optional<SpecialHeader> Parse(std::span<const uint8_t> file);
};

bool IsKnownType(uint8_t type);
// "packed file (type 2)" and the like.
std::string TypeName(uint8_t type);

}  // namespace instpack
