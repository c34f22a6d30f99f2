// Split files: the segments of one file, spread over several diskettes, joined in segment order
// into a partial file beside the destination named by the first segment's record, which is
// renamed over the destination after the last segment (a split packed file is unpacked then,
// into a partial file of its own). The join state lives for the whole run and carries over from
// one file record to the next; a join left unfinished (a cancel at a diskette prompt, a failure,
// the run ending) deletes its partial file, so the destination never holds part of a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "install/script/records.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/partial_file.h"
#include "install/transfer/special_header.h"

namespace install {

struct SplitState {
    int16_t lastSegment = -1;  // the last segment taken of the file being joined; -1: none
    uint8_t splitType = 0;     // its file type (16 or 19); 0 when none is being joined
    PartialFile joined;        // the segments joined so far, beside their destination
};

// Takes one segment (types 16 and 19) from the source into the destination. 1 when the segment
// is taken (and, for the last segment of a split packed file, the joined file unpacked), 0 after
// error 71 (out of sequence) or the copy's or the unpack's error. A rejected segment leaves the
// state as it was.
int16_t InstallSplitSegment(TransferContext& c, SplitState& split, const FileRecord& record,
                            std::string_view source, std::string_view destination,
                            const SpecialHeader& header);

}  // namespace install
