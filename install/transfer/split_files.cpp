#include "install/transfer/split_files.h"

#include <optional>
#include <string>

#include "install/script/messages.h"
#include "install/transfer/unpack_file.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"

namespace install {

namespace {
constexpr ErrorCode kOutOfSequence = ErrorCode::SegmentOutOfSequence;
constexpr ErrorCode kCannotCreate = ErrorCode::CannotOpenOutput;
constexpr std::string_view kUnpackedPrefix = "SCP";
}  // namespace

int16_t InstallSplitSegment(TransferContext& c, SplitState& split, const FileRecord& record,
                            std::string_view source, std::string_view destination,
                            const SpecialHeader& header) {
    const uint8_t type = header.fileType();
    const int n = header.segment() & kSegmentNumberMask;
    if (n == 0) {
        if (split.lastSegment != -1) {
            ReportError(c.script, kOutOfSequence, {Text(record.Source)});
            return 0;
        }
        if (CopyOneFile(c, source, destination, type == kSplitFile ? CopyData : CopyWhole) != 1) {
            return 0;
        }
        split.splitType = type;
        split.lastSegment = 0;
    } else {
        if (split.splitType != type || n != split.lastSegment + 1) {
            ReportError(c.script, kOutOfSequence, {Text(record.Source)});
            return 0;
        }
        if (CopyOneFile(c, source, destination, AppendData) != 1) {
            return 0;
        }
    }
    if ((header.segment() & kLastSegmentBit) == 0) {
        split.lastSegment = static_cast<int16_t>(n);
        return 1;
    }
    split.lastSegment = -1;
    split.splitType = 0;
    if (type == kSplitFile) {
        c.Installed(destination, type);
        return 1;
    }

    // The whole packed file is joined: unpack it beside, then put it in place.
    const std::optional<std::string> unpacked = win::GetTempFileName(0, kUnpackedPrefix, 0);
    if (!unpacked) {
        ReportError(c.script, kCannotCreate, {win::GetTempDirectory()});
        dos::Remove(destination);
        return 0;
    }
    int16_t result = 0;
    if (UnpackFile(c, destination, *unpacked, header) == 1) {
        result = static_cast<int16_t>(CopyOneFile(c, *unpacked, destination, CopyWhole));
        if (result == 1) {
            c.Installed(destination, type);
        }
    } else {
        dos::Remove(destination);
    }
    dos::Remove(*unpacked);
    return result;
}

}  // namespace install
