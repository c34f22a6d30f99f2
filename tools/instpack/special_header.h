// The special-file header as the authoring tool writes and reads it, and the names of the
// special file types. The layout itself is the diskette format's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "install/format/special_header.h"

namespace instpack {

inline constexpr size_t kHeaderSize = install::format::kSpecialHeaderBytes;
inline constexpr uint8_t kHeaderVersion = install::format::kSpecialVersion;
using install::format::kCompressionLzw;
using install::format::kLastSegmentBit;
using install::format::kMaxSegments;

using FileType = install::format::SpecialFileType;
using enum install::format::SpecialFileType;

struct SpecialHeader : install::format::SpecialHeaderFields {
    std::array<uint8_t, kHeaderSize> Bytes() const {
        return install::format::EncodeSpecialHeader(*this);
    }
    // The header at the start of file, or nothing when the file is shorter than a header.
    static std::optional<SpecialHeader> Parse(std::span<const uint8_t> file) {
        const auto fields = install::format::ParseSpecialHeader(file);
        if (!fields) {
            return std::nullopt;
        }
        return SpecialHeader{*fields};
    }
};

inline bool IsKnownType(uint8_t type) {
    return install::format::IsSpecialFileType(type);
}
// "packed file (type 2)" and the like.
std::string TypeName(uint8_t type);

}  // namespace instpack
