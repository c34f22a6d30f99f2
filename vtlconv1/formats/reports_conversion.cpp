/*
 * Converts report records by copying fixed byte ranges to their new offsets. ConvertReports only
 * describes the job, with the two record sizes, the converted test and the builder, and
 * RunRecordConversion calls BuildReportRecord through that description. The builder relies on a
 * zeroed target, because it skips the bytes that have no 1.0 source.
 */
#include "vtlconv1/formats/reports_conversion.h"

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/conversion_frame.h"

namespace vtlconv1 {

namespace {

constexpr std::size_t kEntryCount = 4;
constexpr std::size_t kEntrySize10 = 31;
constexpr std::size_t kEntrySize11 = 37;
constexpr std::size_t kListLength10 = 32;
constexpr std::size_t kListLength11 = 52;
constexpr std::size_t kColumnSize = 18;
constexpr std::size_t kColumnKeptBytes = 15;  // bytes 15, 16 and 17 of a column become 0

}  // namespace

void BuildReportRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord) {
    CopyBytes(oldRecord, 0, newRecord, 0, 48);
    for (std::size_t k = 0; k < kEntryCount; ++k) {
        // The four entries span 48 to 171 in the old record (48 + 4 * 31 = 172) and 48 to 195 in
        // the new one. Bytes 27 to 32 of a new entry stay zero.
        std::size_t from = 48 + kEntrySize10 * k;
        std::size_t to = 48 + kEntrySize11 * k;
        CopyBytes(oldRecord, from, newRecord, to, 27);
        // Unsigned arithmetic keeps the product's low 16 bits: 300 becomes 3000, but 4000 gives
        // 40000, stored as -25536.
        auto scaled =
            static_cast<int16_t>(static_cast<uint16_t>(GetWord(oldRecord, from + 27)) * 10u);
        PutWord(newRecord, to + 33, scaled);
        CopyWord(oldRecord, from + 29, newRecord, to + 35);
    }
    CopyWord(oldRecord, 172, newRecord, 196);
    CopyWord(oldRecord, 174, newRecord, 198);
    for (std::size_t i = 0; i < kListLength11; ++i) {
        if (i < kListLength10) {
            CopyWord(oldRecord, 176 + 2 * i, newRecord, 200 + 2 * i);
        } else {
            // Slots 32 to 51 need an explicit -1, since the record arrives zeroed.
            PutWord(newRecord, 200 + 2 * i, -1);
        }
    }
    for (std::size_t i = 0; i < kListLength10; ++i) {
        CopyBytes(oldRecord, 240 + kColumnSize * i, newRecord, 304 + kColumnSize * i,
                  kColumnKeptBytes);
    }
    // Entries 32 to 51 of that list and the ten words at 1240 stay zero.
}

StepResult ConvertReports(std::string_view dir, std::string_view path) {
    static constexpr RecordConversion kReports{
        .oldSize = kReportRecordSize10,
        .newSize = kReportRecordSize11,
        .convertedTest = ConvertedTest::BodyFitsNewRecord,
        .openFailure = CV_SKIPPED,
        .build = BuildReportRecord,
    };
    return RunRecordConversion(dir, path, kReports);
}

}  // namespace vtlconv1
