// Building special files: packed files, list archives of the three kinds, and the segments of
// split files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/instpack/list_archive.h"
#include "tools/instpack/special_header.h"

namespace instpack {

using Bytes = std::vector<uint8_t>;

// A packed file (type 2): header and the packed stream of data.
Bytes MakePackedFile(std::span<const uint8_t> data);

// A list archive of type 1, 3 or 4 holding the members in order.
Bytes MakeListArchive(uint8_t type, const std::vector<ArchiveMember>& members);

// The segments of a split file (type 16) or split packed file (type 19, data packed first), each
// at most max_size bytes with its header. Fails (empty result) when more than 128 segments
// would be needed.
std::vector<Bytes> MakeSegments(uint8_t type, std::span<const uint8_t> data, size_t max_size);

}  // namespace instpack
