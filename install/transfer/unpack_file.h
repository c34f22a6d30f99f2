// Unpacking a packed file: the packed stream after its 8-byte header decoded into an output
// file through the transfer buffer, with the message pump run as the decoder goes.
#pragma once

#include <string_view>

#include "install/transfer/copy_engine.h"
#include "install/transfer/special_header.h"

namespace install {

// Codes decoded between two runs of the message pump.
inline constexpr uint32_t kUnpackCodesPerPump = 2049;
// Input bytes read from the packed file at a time.
inline constexpr std::size_t kUnpackInputBlock = 4096;

// Unpacks the stream at offset 8 of the input into the output file (created or emptied), as
// the header's compression type says. 1 when the output has been written completely. 0 after
// error 70 (unknown compression type), 40, 41, 43 (a read fails), 44 (the disk is full), 46
// (no memory) or 67 (the stream ends before its end code, or is damaged so that it cannot be
// expanded), or silently after a cancel; the output is deleted again in every such case.
int UnpackFile(TransferContext& c, std::string_view input, std::string_view output,
               const SpecialHeader& header);
// UnpackFile writes a partial file beside the output (PartialFile) and renames it over the
// output when complete. UnpackToPath unpacks into the file `written` itself, its messages naming
// `shownInput` for the input and `shown` for the output, and deletes it when the output is not
// complete; outputOpened, when given, is set once the output has been opened (or tried).
int UnpackToPath(TransferContext& c, std::string_view input, std::string_view shownInput,
                 std::string_view written, std::string_view shown, const SpecialHeader& header,
                 bool* outputOpened = nullptr);

}  // namespace install
