// The frame the record-file conversions share: open and test the source, create the temporary
// file, convert record by record, and put the converted file in the old one's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "vtlconv1/formats/result_codes.h"

namespace vtlconv1 {

inline constexpr std::string_view kTemporaryFileName = "__temp.vtl";

// How a file in the 1.1 layout is recognised by the length of its body (length - 6).
enum class ConvertedTest {
    // The body is a multiple of the new record size and not of the old one. A body that fits
    // both (105 reports, 23 transfers) is a 1.0 file: a file this converter made carries
    // CONVERTED_LAYOUT_10 and is known by its head.
    BodyFitsNewRecord,
    BodyMissesOldRecord,  // the body is not a multiple of the old record size
};

struct RecordConversion {
    std::size_t oldSize = 0;
    std::size_t newSize = 0;
    ConvertedTest convertedTest = ConvertedTest::BodyFitsNewRecord;
    StepResult openFailure = CV_SKIPPED;  // the result when the source cannot be opened
    // The converted file's head: CONVERTED_LAYOUT_10, or SIGNATURE_10 for objects.pim, whose
    // 1.0 signature tells the directory test that the directory still needs converting.
    bool marksConvertedLayout = true;
    // Builds the new record from the old one; newRecord arrives all zero.
    void (*build)(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord) = nullptr;
};

// True when a body of this length counts as converted already (never for a body of 0).
bool LooksConverted(int32_t body, const RecordConversion& conversion);

// Runs the whole frame on path (dir + its file name).
StepResult RunRecordConversion(std::string_view dir, std::string_view path,
                               const RecordConversion& conversion);

// Creates (or empties) dir + "__temp.vtl", opened for writing only. kNoHandle on failure.
dos::File CreateTemporaryFile(std::string_view tempPath);

// Closes both files and deletes the temporary file; the source is left unchanged.
void AbortConversion(dos::File& source, dos::File& temp, std::string_view tempPath);

// Completes the temporary file (flushed through to the disk and closed). False when it could
// not be made complete; the caller then aborts.
bool CompleteTemporaryFile(dos::File& temp);

// Puts the complete converted file in place of path in one step: at every moment path holds
// either the old file whole or the converted one. 1 on success, 0 on failure (the old file is
// then untouched and the converted data stays in the temporary file).
int SwapConvertedFile(std::string_view path, std::string_view tempPath);

// Deletes a temporary file that an interrupted earlier run left behind. Its content is never
// needed: it is either a part of a conversion or a whole conversion of a file that is still
// there in its old form.
void RemoveStaleTemporaryFile(std::string_view dir);

}  // namespace vtlconv1
