// Installing a file record marked SPECIAL: its 8-byte header says whether it is a list archive,
// a packed file, a packed list archive, a list archive of packed files, or a segment of a split
// file, and it is unpacked, extracted or joined accordingly. Types 1 to 4 are first copied to a
// local temporary file when the temporary drive has room, so that the diskette is read once.
// Every temporary file and directory made here is deleted before the operation returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "install/script/records.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/split_files.h"

namespace install {

inline constexpr std::size_t kSpecialPathSize =
    132;  // the working source path, terminator included

// 1 when the file is installed (for a split file: the segment is taken), else 0 after a reported
// error (68 wrong version, 69 unknown type, 71 segment out of sequence, and those of the copy,
// the unpacker and the extractor), or silently after a cancel or a failed free-space query.
// For types 1, 3 and 4 the destination is cut to its directory.
int16_t InstallSpecialFile(TransferContext& c, SplitState& split, const FileRecord& record,
                           std::string_view source, std::string& destination);

// The directory part of a path: up to and including its last backslash, or its first two
// characters (a drive letter and colon) when it has none.
void CutToDirectory(std::string& path);

}  // namespace install
