/*
 * Joins the segments of a split file over separate calls, with SplitState carrying the partial
 * file, its type and the last segment number between them. Segment 0 starts a join, and a later
 * segment must directly follow the one before it. The segment with the last-segment bit ends the
 * join: a plain split file is then renamed into place, the packed type is first expanded into a
 * second partial file.
 */
#include "install/transfer/split_files.h"

#include <string>
#include <utility>

#include "install/script/messages.h"
#include "install/transfer/unpack_file.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"

namespace install {

namespace {}  // namespace

int16_t InstallSplitSegment(TransferContext& c, SplitState& split, const FileRecord& record,
                            std::string_view source, std::string_view destination,
                            const SpecialHeader& header) {
    const uint8_t type = header.fileType();
    // The last-segment flag is masked off here and tested further down, so a segment 0 that
    // carries it starts and finishes the join in one call.
    const int n = header.segment() & kSegmentNumberMask;
    if (n == 0) {
        if (split.lastSegment != -1) {
            ReportError(c.script, ErrorCode::SegmentOutOfSequence, {Text(record.Source)});
            return 0;
        }
        if (!dos::Exists(source)) {
            ReportError(c.script, ErrorCode::CannotOpenInput, {source});
            return 0;
        }
        // Held in a local until the copy succeeds, so that a failure leaves the state saying that
        // no join is running.
        PartialFile joined;
        if (!joined.Begin(destination)) {
            ReportError(c.script, ErrorCode::CannotOpenOutput, {destination});
            return 0;
        }
        // The packed type goes through CopyWhole because UnpackToPath later skips eight header
        // bytes at the front of the joined file.
        if (CopyToPath(c, source, joined.path(), destination,
                       type == kSplitFile ? CopyData : CopyWhole) != 1) {
            dos::Remove(destination);  // as a copy written in place would leave it
            return 0;
        }
        split.joined = std::move(joined);
        split.splitType = type;
        split.lastSegment = 0;
    } else {
        // After segment 2 only segment 3 of the same type is taken. With no join running,
        // lastSegment + 1 is 0, which n cannot be here.
        if (split.splitType != type || n != split.lastSegment + 1) {
            ReportError(c.script, ErrorCode::SegmentOutOfSequence, {Text(record.Source)});
            return 0;
        }
        // A join whose copy failed before has lost its file, as an append to it would.
        const std::string shown =
            split.joined.active() ? split.joined.finalPath() : std::string(destination);
        if (!split.joined.active()) {
            ReportError(c.script, ErrorCode::CannotAppend, {shown});
            return 0;
        }
        if (CopyToPath(c, source, split.joined.path(), shown, AppendData) != 1) {
            split.joined.Discard();  // the whole joined file is lost
            dos::Remove(shown);
            return 0;
        }
    }
    if ((header.segment() & kLastSegmentBit) == 0) {
        split.lastSegment = static_cast<int16_t>(n);
        return 1;
    }
    // Cleared before the commit or the unpacking, so that a failure there still lets a new segment
    // 0 start.
    split.lastSegment = -1;
    split.splitType = 0;
    PartialFile joined = std::move(split.joined);
    const std::string final = joined.finalPath();
    if (type == kSplitFile) {
        if (!joined.Commit()) {
            ReportError(c.script, ErrorCode::CannotOpenOutput, {final});
            return 0;
        }
        c.Installed(final, type);
        return 1;
    }

    // The whole packed file is joined: unpack it beside the destination, then put it in place.
    PartialFile unpacked;
    if (!unpacked.Begin(final)) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {final});
        return 0;
    }
    // The header passed is the closing segment's, so its compression byte is the one that counts.
    if (UnpackToPath(c, joined.path(), final, unpacked.path(), final, header) != 1) {
        dos::Remove(final);  // as the joined file written in place would be
        return 0;
    }
    if (!unpacked.Commit()) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {final});
        return 0;
    }
    c.Installed(final, type);
    return 1;
}

}  // namespace install
