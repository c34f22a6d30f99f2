// The 8-byte header at the start of every special file on a distribution diskette: version,
// file type, segment byte, compression type and expanded size, and in memory the length of the
// whole source file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/script/script_state.h"

namespace install {

inline constexpr std::size_t kSpecialHeaderBytes = 8;
inline constexpr uint8_t kSpecialVersion = 6;
inline constexpr uint8_t kCompressionLzw = 0x55;
inline constexpr uint8_t kLastSegmentBit = 0x80;
inline constexpr uint8_t kSegmentNumberMask = 0x7F;

enum SpecialFileType : uint8_t {
    kListArchive = 1,
    kPackedFile = 2,
    kPackedListArchive = 3,
    kArchiveOfPackedFiles = 4,
    kSplitFile = 0x10,
    kSplitPackedFile = 0x13,
};

struct SpecialHeader {
    std::array<uint8_t, kSpecialHeaderBytes> bytes{};  // as read
    uint32_t packedLength = 0;  // bytes of the whole source file, header included

    uint8_t version() const { return bytes[0]; }
    uint8_t fileType() const { return bytes[1]; }
    uint8_t segment() const { return bytes[2]; }
    uint8_t compression() const { return bytes[3]; }
    uint32_t expandedSize() const {
        return static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
               static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    }
};

bool IsSpecialFileType(uint8_t type);
// What a file of that type is, for people ("packed file"); 0 is a plain file.
std::string_view SpecialFileTypeName(uint8_t type);

// Reads the first 8 bytes of the file and its length. 1, or 0 after error 40 (cannot open) or
// 43 (fewer than 8 bytes).
int ReadSpecialHeader(ScriptState& s, std::string_view path, SpecialHeader& header);

}  // namespace install
