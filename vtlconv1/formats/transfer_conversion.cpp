/*
 * Rebuilds transfer records by opening a six-byte gap before the final word; ConvertTransfer
 * supplies sizes and builder to the shared RunRecordConversion.
 */
#include "vtlconv1/formats/transfer_conversion.h"

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/conversion_frame.h"

namespace vtlconv1 {

void BuildTransferRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord) {
    CopyString(oldRecord, 0, newRecord, 0, 31);
    // Offsets are equal up to byte 37; then the last word moves from 38 to 44, ending the 46-byte
    // record.
    CopyBytes(oldRecord, 31, newRecord, 31, 7);
    // Bytes 38 to 43 stay zero.
    CopyWord(oldRecord, 38, newRecord, 44);
}

StepResult ConvertTransfer(std::string_view dir, std::string_view path) {
    static constexpr RecordConversion kTransfer{
        .oldSize = kTransferRecordSize10,
        .newSize = kTransferRecordSize11,
        .convertedTest = ConvertedTest::BodyFitsNewRecord,
        .openFailure = CV_SKIPPED,
        .build = BuildTransferRecord,
    };
    return RunRecordConversion(dir, path, kTransfer);
}

}  // namespace vtlconv1
