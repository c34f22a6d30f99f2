/*
 * Rebuilds each object record of 39 + 2176 = 2215 bytes as one of 43 + 3640 = 3683.
 * BuildObjectRecord splits both records into header and field table and converts the parts
 * separately, while the shared conversion frame handles the files. Bytes not written here keep the
 * zeros that the frame supplies.
 */
#include "vtlconv1/formats/objects_conversion.h"

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/conversion_frame.h"
#include "vtlconv1/formats/object_layout.h"

namespace vtlconv1 {

namespace {

// Header offsets are the same in both layouts, so nothing moves.
void BuildObjectHeader(ConstBytes from, Bytes to) {
    CopyWord(from, 21, to, 21);
    CopyWord(from, 23, to, 23);
    CopyWord(from, 25, to, 25);
    CopyWord(from, 37, to, 37);
    CopyString(from, 0, to, 0, kObjectNameSize);
    CopyBytes(from, 27, to, 27, 10);
    // The words at 39 and 41 stay 0.
}

// Offsets match up to byte 30. The new byte at 31 pushes the rest up by one, so old 64 lands at
// 65, and byte 69 is added at the end.
void BuildFieldRecord(ConstBytes from, Bytes to) {
    CopyBytes(from, 0, to, 0, 21);
    CopyBytes(from, 21, to, 21, 4);
    CopyWord(from, 25, to, 25);
    CopyWord(from, 27, to, 27);
    CopyWord(from, 29, to, 29);
    CopyString(from, 31, to, 32, 21);
    to[31] = std::byte{255};
    CopyWord(from, 52, to, 53);
    CopyWord(from, 54, to, 55);
    CopyWord(from, 56, to, 57);
    CopyWord(from, 58, to, 59);
    CopyLong(from, 60, to, 61);
    CopyLong(from, 64, to, 65);
    to[69] = std::byte{3};
}

}  // namespace

void BuildObjectRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord) {
    BuildObjectHeader(oldRecord.first(kObjectHeaderSize10), newRecord.first(kObjectHeaderSize11));
    ConstBytes oldTable = oldRecord.subspan(kObjectHeaderSize10, kFieldTableSize10);
    Bytes newTable = newRecord.subspan(kObjectHeaderSize11, kFieldTableSize11);
    for (std::size_t f = 0; f < kFieldCount10; ++f) {
        // Old and new fields advance by different steps: field 1 is at 68 in the old table and at
        // 70 in the new.
        BuildFieldRecord(oldTable.subspan(f * kFieldRecordSize10, kFieldRecordSize10),
                         newTable.subspan(f * kFieldRecordSize11, kFieldRecordSize11));
    }
    // Fields 32 to 51 stay all zero.
}

StepResult ConvertObjects(std::string_view dir, std::string_view path) {
    static constexpr RecordConversion kObjects{
        .oldSize = kObjectRecordSize10,
        .newSize = kObjectRecordSize11,
        .convertedTest = ConvertedTest::BodyMissesOldRecord,
        .openFailure = CV_OPEN,
        .marksConvertedLayout = false,
        .build = BuildObjectRecord,
    };
    return RunRecordConversion(dir, path, kObjects);
}

}  // namespace vtlconv1
