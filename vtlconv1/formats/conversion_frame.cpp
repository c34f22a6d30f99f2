/*
 * Holds the steps that conversions share: a temporary file is created, filled, flushed and closed,
 * then put in the old file's place, or removed when an earlier step fails. RunRecordConversion
 * takes files of fixed-size records through all of them, with the sizes, the converted test and
 * the build function supplied by a RecordConversion. The source is only opened for reading, so a
 * failure before the swap leaves its content as it was.
 */
#include "vtlconv1/formats/conversion_frame.h"

#include <optional>
#include <vector>

#include "platform/kernel/progress.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/signature.h"

namespace vtlconv1 {

bool LooksConverted(int32_t body, const RecordConversion& conversion) {
    // A body without records fits both sizes and proves nothing, so the signature decides.
    if (body == 0) {
        return false;
    }
    switch (conversion.convertedTest) {
        // For example, with sizes 24 and 26 a body of 52 counts as converted (52 % 26 = 0, 52 % 24
        // = 4), but 312 divides by both and does not.
        case ConvertedTest::BodyFitsNewRecord:
            return body % static_cast<int32_t>(conversion.newSize) == 0 &&
                   body % static_cast<int32_t>(conversion.oldSize) != 0;
        case ConvertedTest::BodyMissesOldRecord:
            return body % static_cast<int32_t>(conversion.oldSize) != 0;
    }
    return false;
}

dos::File CreateTemporaryFile(std::string_view tempPath) {
    return dos::File(dos::Open(tempPath, dos::kWrite | dos::kCreate | dos::kTruncate));
}

void AbortConversion(dos::File& source, dos::File& temp, std::string_view tempPath) {
    // Both handles are closed before the temporary file is removed by name. temp may already be
    // empty here, after CompleteTemporaryFile has released it.
    source.reset();
    temp.reset();
    dos::Remove(tempPath);
}

bool CompleteTemporaryFile(dos::File& temp) {
    bool flushed = dos::Flush(temp.get());
    // The close runs even when the flush failed, and release gives up ownership first, so a later
    // reset in AbortConversion cannot close the handle twice.
    bool closed = dos::Close(temp.release());
    return flushed && closed;
}

int SwapConvertedFile(std::string_view path, std::string_view tempPath) {
    return dos::Replace(tempPath, path) ? 1 : 0;
}

void RemoveStaleTemporaryFile(std::string_view dir) {
    if (std::optional<std::string> tempPath = JoinPath(dir, kTemporaryFileName)) {
        // A directory that happens to have the temporary file's name is left alone.
        if (dos::Exists(*tempPath) && !dos::IsDirectory(*tempPath)) {
            dos::Remove(*tempPath);
        }
    }
}

StepResult RunRecordConversion(std::string_view dir, std::string_view path,
                               const RecordConversion& conversion) {
    std::optional<std::string> tempPath = JoinPath(dir, kTemporaryFileName);
    if (!tempPath) {
        return conversion.openFailure;
    }
    // 1. The source, for reading.
    dos::File source(dos::Open(path, dos::kRead));
    if (!source) {
        return conversion.openFailure;
    }
    // 2.-3. Its length and the already-converted test on the body.
    int64_t length = dos::Length(source.get());
    if (length < 0) {
        return CV_READ;
    }
    // The 6 bytes are the signature. The body is tested before the signature is read because a
    // converted file may still start with SIGNATURE_10, when marksConvertedLayout is not set; then
    // only its length tells it apart.
    auto body = static_cast<int32_t>(static_cast<uint32_t>(length - 6));
    if (LooksConverted(body, conversion)) {
        return CV_ALREADY;
    }
    // 4. The signature.
    Signature head{};
    if (ReadFull(source.get(), head) != static_cast<int64_t>(head.size())) {
        return CV_READ;
    }
    if (!IsSignature10(head)) {
        return CV_ALREADY;
    }
    // 5. The temporary file.
    dos::File temp = CreateTemporaryFile(*tempPath);
    if (!temp) {
        return CV_TEMP_OPEN;
    }
    // 6. Behind the source's signature.
    if (dos::Seek(source.get(), 6, dos::Whence::Begin) != 6) {
        AbortConversion(source, temp, *tempPath);
        return CV_READ;
    }
    // 7. The converted file's head.
    const Signature& convertedHead =
        conversion.marksConvertedLayout ? CONVERTED_LAYOUT_10 : SIGNATURE_10;
    if (WriteFull(temp.get(), convertedHead) != static_cast<int64_t>(convertedHead.size())) {
        AbortConversion(source, temp, *tempPath);
        return CV_TEMP_WRITE;
    }
    // 8. The records.
    std::vector<std::byte> oldRecord(conversion.oldSize);
    std::vector<std::byte> newRecord(conversion.newSize);
    RecordSource reader(source.get());
    RecordSink writer(temp.get());
    // Reported each time another block of the source has been read.
    constexpr uint64_t kReportEvery = 64 * 1024;
    platform::FileProgress progress(path, static_cast<uint64_t>(length));
    // Starts at 6 to count the signature, so that progress is measured against the whole file
    // length.
    uint64_t read = 6;
    uint64_t nextReport = kReportEvery;
    for (;;) {
        int64_t got = reader.Read(oldRecord);
        if (got == 0) {
            break;
        }
        read += static_cast<uint64_t>(got);
        if (read >= nextReport) {
            progress.Done(read);
            // Counts from the position reached, not from a multiple of the block: with 100-byte
            // records the first report comes at 65606 and the next is due at 131142.
            nextReport = read + kReportEvery;
        }
        // A trailing partial record ends the conversion with CV_READ; it is neither padded nor
        // dropped.
        if (got != static_cast<int64_t>(oldRecord.size())) {
            AbortConversion(source, temp, *tempPath);
            return CV_READ;
        }
        // newRecord is reused for each record, so without the clearing, bytes that build does not
        // write would carry over from the record before.
        std::fill(newRecord.begin(), newRecord.end(), std::byte{0});
        conversion.build(oldRecord, newRecord);
        if (!writer.Write(newRecord)) {
            AbortConversion(source, temp, *tempPath);
            return CV_TEMP_WRITE;
        }
    }
    if (!writer.Finish() || !CompleteTemporaryFile(temp)) {
        AbortConversion(source, temp, *tempPath);
        return CV_TEMP_WRITE;
    }
    // 9. The converted file takes the old one's place.
    source.reset();
    return SwapConvertedFile(path, *tempPath) ? CV_OK : CV_SWAP;
}

}  // namespace vtlconv1
