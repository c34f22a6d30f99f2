#include "vtlconv1/formats/import_conversion.h"

#include <string_view>

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/conversion_frame.h"

namespace vtlconv1 {

namespace {

constexpr std::size_t kOldEntries = 32;
constexpr std::size_t kNewEntries = 52;
constexpr std::string_view kNoneText = "(none)";

// A list of strings in slots of slotSize bytes: the old entries copied as strings, the new
// ones filled with fill (empty: left zero).
void ConvertStringList(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset,
                       std::size_t slotSize, std::string_view fill) {
    for (std::size_t i = 0; i < kNewEntries; ++i) {
        std::size_t slot = toOffset + slotSize * i;
        if (i < kOldEntries) {
            CopyString(from, fromOffset + slotSize * i, to, slot, slotSize);
        } else {
            for (std::size_t c = 0; c < fill.size() && c + 1 < slotSize; ++c) {
                to[slot + c] = static_cast<std::byte>(fill[c]);
            }
        }
    }
}

// A list of words: the old entries copied, the new ones -1.
void ConvertWordList(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset) {
    for (std::size_t i = 0; i < kNewEntries; ++i) {
        if (i < kOldEntries) {
            CopyWord(from, fromOffset + 2 * i, to, toOffset + 2 * i);
        } else {
            PutWord(to, toOffset + 2 * i, -1);
        }
    }
}

}  // namespace

void BuildImportRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord) {
    CopyString(oldRecord, 0, newRecord, 0, 31);
    CopyString(oldRecord, 31, newRecord, 31, 21);
    CopyBytes(oldRecord, 52, newRecord, 52, 8);
    ConvertStringList(oldRecord, 60, newRecord, 60, 26, kNoneText);
    ConvertStringList(oldRecord, 892, newRecord, 1412, 42, {});
    ConvertWordList(oldRecord, 2236, newRecord, 3596);
    ConvertWordList(oldRecord, 2300, newRecord, 3700);
    ConvertWordList(oldRecord, 2364, newRecord, 3804);
    CopyBytes(oldRecord, 2428, newRecord, 3908, 32);
    // The three byte lists: the old 32 entries copied, the new ones 0.
    CopyBytes(oldRecord, 2460, newRecord, 3940, kOldEntries);
    CopyBytes(oldRecord, 2492, newRecord, 3992, kOldEntries);
    CopyBytes(oldRecord, 2524, newRecord, 4044, kOldEntries);
    ConvertStringList(oldRecord, 2556, newRecord, 4096, 26, {});
}

StepResult ConvertImport(std::string_view dir, std::string_view path) {
    static constexpr RecordConversion kImport{
        .oldSize = kImportRecordSize10,
        .newSize = kImportRecordSize11,
        .convertedTest = ConvertedTest::BodyFitsNewRecord,
        .openFailure = CV_SKIPPED,
        .build = BuildImportRecord,
    };
    return RunRecordConversion(dir, path, kImport);
}

}  // namespace vtlconv1
