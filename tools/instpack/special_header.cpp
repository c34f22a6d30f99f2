#include "tools/instpack/special_header.h"

namespace instpack {

std::array<uint8_t, kHeaderSize> SpecialHeader::Bytes() const {
    return {version,
            type,
            segment,
            compression,
            static_cast<uint8_t>(expandedSize),
            static_cast<uint8_t>(expandedSize >> 8),
            static_cast<uint8_t>(expandedSize >> 16),
            static_cast<uint8_t>(expandedSize >> 24)};
}

std::optional<SpecialHeader> SpecialHeader::Parse(std::span<const uint8_t> file) {
    if (file.size() < kHeaderSize) {
        return std::nullopt;
    }
    SpecialHeader h;
    h.version = file[0];
    h.type = file[1];
    h.segment = file[2];
    h.compression = file[3];
    h.expandedSize = static_cast<uint32_t>(file[4]) | static_cast<uint32_t>(file[5]) << 8 |
                     static_cast<uint32_t>(file[6]) << 16 | static_cast<uint32_t>(file[7]) << 24;
    return h;
}

bool IsKnownType(uint8_t type) {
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

std::string TypeName(uint8_t type) {
    const char* name = "unknown type";
    switch (type) {
        case kListArchive:
            name = "list archive";
            break;
        case kPackedFile:
            name = "packed file";
            break;
        case kPackedListArchive:
            name = "packed list archive";
            break;
        case kArchiveOfPackedFiles:
            name = "list archive of packed files";
            break;
        case kSplitFile:
            name = "split file";
            break;
        case kSplitPackedFile:
            name = "split packed file";
            break;
        default:
            break;
    }
    return std::string(name) + " (type " + std::to_string(type) + ")";
}

}  // namespace instpack
