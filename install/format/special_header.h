// The 8-byte header at the start of every special file on a distribution diskette: version,
// file type, segment byte, compression type and expanded size (32 bits, least significant byte
// first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace install::format {

inline constexpr std::size_t kSpecialHeaderBytes = 8;
inline constexpr uint8_t kSpecialVersion = 6;
inline constexpr uint8_t kCompressionLzw = 0x55;
inline constexpr uint8_t kLastSegmentBit = 0x80;     // on the segment byte of the last segment
inline constexpr uint8_t kSegmentNumberMask = 0x7F;  // the segment number, from 0
inline constexpr int kMaxSegments = kSegmentNumberMask + 1;

enum SpecialFileType : uint8_t {
    kListArchive = 1,
    kPackedFile = 2,
    kPackedListArchive = 3,
    kArchiveOfPackedFiles = 4,
    kSplitFile = 0x10,
    kSplitPackedFile = 0x13,
};

constexpr bool IsSpecialFileType(uint8_t type) {
    switch (type) {
        case kListArchive:
        case kPackedFile:
        case kPackedListArchive:
        case kArchiveOfPackedFiles:
        case kSplitFile:
        case kSplitPackedFile:
            return true;
        default:
            return false;
    }
}

// What a file of that type is, for people ("packed file"); 0 is a plain file, any other
// unknown type a "special file".
constexpr std::string_view SpecialFileTypeName(uint8_t type) {
    switch (type) {
        case 0:
            return "plain file";
        case kListArchive:
            return "list archive";
        case kPackedFile:
            return "packed file";
        case kPackedListArchive:
            return "packed list archive";
        case kArchiveOfPackedFiles:
            return "list archive of packed files";
        case kSplitFile:
            return "split file";
        case kSplitPackedFile:
            return "split packed file";
        default:
            return "special file";
    }
}

// The fields of a header.
struct SpecialHeaderFields {
    uint8_t version = kSpecialVersion;
    uint8_t type = 0;
    uint8_t segment = 0;  // bits 0-6 the segment number, bit 7 on the last segment
    uint8_t compression = 0;
    uint32_t expandedSize = 0;  // bytes once installed
};

constexpr std::array<uint8_t, kSpecialHeaderBytes> EncodeSpecialHeader(
    const SpecialHeaderFields& h) {
    return {h.version,
            h.type,
            h.segment,
            h.compression,
            static_cast<uint8_t>(h.expandedSize),
            static_cast<uint8_t>(h.expandedSize >> 8),
            static_cast<uint8_t>(h.expandedSize >> 16),
            static_cast<uint8_t>(h.expandedSize >> 24)};
}

constexpr SpecialHeaderFields DecodeSpecialHeader(
    std::span<const uint8_t, kSpecialHeaderBytes> bytes) {
    SpecialHeaderFields h;
    h.version = bytes[0];
    h.type = bytes[1];
    h.segment = bytes[2];
    h.compression = bytes[3];
    h.expandedSize = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                     static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    return h;
}

// The header at the start of a file, or nothing when the file is shorter than a header.
constexpr std::optional<SpecialHeaderFields> ParseSpecialHeader(std::span<const uint8_t> file) {
    if (file.size() < kSpecialHeaderBytes) {
        return std::nullopt;
    }
    return DecodeSpecialHeader(file.first<kSpecialHeaderBytes>());
}

}  // namespace install::format
