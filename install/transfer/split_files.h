// Split files: the segments of one file, spread over several diskettes, joined in segment order
// at the destination; a split packed file is unpacked once its last segment has come. The join
// state lives for the whole run and carries over from one file record to the next.
#pragma once

#include <cstdint>
#include <string_view>

#include "install/script/records.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/special_header.h"

namespace install {

struct SplitState {
    int16_t lastSegment = -1;  // the last segment taken of the file being joined; -1: none
    uint8_t splitType = 0;     // its file type (16 or 19); 0 when none is being joined
};

// Takes one segment (types 16 and 19) from the source into the destination. 1 when the segment
// is taken (and, for the last segment of a split packed file, the joined file unpacked), 0 after
// error 71 (out of sequence) or the copy's or the unpack's error. A rejected segment leaves the
// state as it was.
int16_t InstallSplitSegment(TransferContext& c, SplitState& split, const FileRecord& record,
                            std::string_view source, std::string_view destination,
                            const SpecialHeader& header);

}  // namespace install
