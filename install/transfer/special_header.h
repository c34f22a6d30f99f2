// The 8-byte header at the start of every special file on a distribution diskette: version,
// file type, segment byte, compression type and expanded size, and in memory the length of the
// whole source file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/format/special_header.h"
#include "install/script/script_state.h"

namespace install {

using format::kCompressionLzw;
using format::kLastSegmentBit;
using format::kSegmentNumberMask;
using format::kSpecialHeaderBytes;
using format::kSpecialVersion;
using format::SpecialFileType;
using enum format::SpecialFileType;

struct SpecialHeader {
    std::array<uint8_t, kSpecialHeaderBytes> bytes{};  // as read
    uint32_t packedLength = 0;  // bytes of the whole source file, header included

    uint8_t version() const { return bytes[0]; }
    uint8_t fileType() const { return bytes[1]; }
    uint8_t segment() const { return bytes[2]; }
    uint8_t compression() const { return bytes[3]; }
    uint32_t expandedSize() const { return format::DecodeSpecialHeader(bytes).expandedSize; }
};

using format::IsSpecialFileType;
using format::SpecialFileTypeName;

// Reads the first 8 bytes of the file and its length. 1, or 0 after error 40 (cannot open) or
// 43 (fewer than 8 bytes).
int ReadSpecialHeader(ScriptState& s, std::string_view path, SpecialHeader& header);

}  // namespace install
