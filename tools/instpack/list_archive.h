// The layout of list archives as the authoring tool writes and reads it; the layout itself (a
// member list of "NAME SIZE" lines separated by CR LF, the separator byte '|', then the
// members' contents back to back in list order) is the diskette format's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "install/format/list_archive.h"

namespace instpack {

using install::format::kListSeparator;
using install::format::kMaxListLine;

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
