// List archives: a member list ("NAME SIZE" lines) after the 8-byte header, the separator '|',
// then the members' contents back to back. The extractor writes each member into a directory
// under its listed name; only a plain DOS file name is taken, since the name decides where a
// file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/format/list_archive.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/special_header.h"

namespace install {

using format::kListSeparator;
inline constexpr std::size_t kListChunk = 127;  // bytes of the list read at a time
// A list line read back, terminator included.
inline constexpr std::size_t kListLineLimit = format::kMaxListLine + 1;
inline constexpr std::size_t kMemberPathSize =
    264;  // directory and member name, terminator included

// A member name that may be written: a plain 8.3 DOS file name, with no drive, no directory
// part, no "..", no wildcard and no blank.
bool IsPlainMemberName(std::string_view name);

// Writes every member of the archive into the directory (which ends with a backslash or is a
// drive letter and colon). Returns the number written, or -1 after error 40 (the archive cannot
// be opened), 41 (the list file or a member cannot be created), 44, or 67 (a read error, no
// separator, a list line that is not a name and a size, or a member name that is not a plain
// file name or is the archive's own, or an archive that ends inside a member), or after a
// cancel. Each member is written to a partial file beside its name and renamed when complete;
// members written before a failure stay. Messages name shownArchive for the archive when it is
// given (an unpacked archive kept under a temporary name).
int32_t ExtractListArchive(TransferContext& c, std::string_view archive, std::string_view directory,
                           std::string_view shownArchive = {});

// Unpacks every plain file of the from directory into the to directory under its own name, as
// the container's header says (each file's own first 8 bytes are not examined). Both
// directories end with a backslash. Returns the number unpacked (0 when there is none), or -1
// when one fails.
int32_t UnpackEachFile(TransferContext& c, std::string_view from, std::string_view to,
                       const SpecialHeader& header);

}  // namespace install
