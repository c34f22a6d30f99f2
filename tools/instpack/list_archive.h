// The layout of list archives: after the 8-byte header, the member list as text (one line per
// member, "NAME SIZE", lines separated by CR LF), the separator byte '|', then the members'
// contents back to back in list order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace instpack {

inline constexpr uint8_t kListSeparator = 0x7C;  // '|'
inline constexpr size_t kMaxListLine = 126;      // characters of one member line

struct ArchiveMember {
    std::string name;
    std::vector<uint8_t> data;
};

// The data after the header: member list, separator and contents.
std::vector<uint8_t> ListArchiveData(const std::vector<ArchiveMember>& members);

struct ListedMember {
    std::string name;
    int32_t size = 0;    // as listed
    size_t offset = 0;   // of its content, from the start of the archive data
    size_t present = 0;  // bytes of it the archive holds (less than size when it ends early)
};

struct ListParse {
    bool ok = false;
    std::string error;  // why not
    std::vector<ListedMember> members;
};

// Reads the member list of archive data (the bytes after the header). A missing separator, an
// empty or over-long line, or a line that is not a name and a size fails.
ListParse ParseListArchive(std::span<const uint8_t> data);

}  // namespace instpack
