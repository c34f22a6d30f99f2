/*
 * Rewrites the calendar file into 26-byte records, one for each record of objects.pim, pairing the
 * two files by position. An old record is widened by one word; unless its first word is 0, it is
 * kept only when its field references fit the object's field table, and a default record replaces
 * it otherwise. objects.pim is read with the 1.0 sizes, so this step has to run before that file
 * is converted. The result grows in a temporary file that takes the calendar's place only once it
 * is complete.
 */
#include "vtlconv1/formats/calendar_conversion.h"

#include <array>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/conversion_frame.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlconv1/formats/signature.h"

namespace vtlconv1 {

namespace {

constexpr std::string_view kObjectsName = "OBJECTS.PIM";
constexpr int kFirstReferableField = 2;
constexpr int kLastReferableField = 31;
constexpr unsigned char kDateFieldType = 2;
constexpr unsigned char kTimeFieldType = 14;

// Field `number` of a 1.0 field table lies in 2-31, is defined and has the given type.
bool FieldHasType(ConstBytes fieldTable10, int16_t number, unsigned char type) {
    // The number comes from the file and may be negative or too large; testing it first keeps the
    // subspan below inside the 32-record table.
    if (number < kFirstReferableField || number > kLastReferableField) {
        return false;
    }
    ConstBytes field = fieldTable10.subspan(static_cast<std::size_t>(number) * kFieldRecordSize10,
                                            kFieldRecordSize10);
    return field[0] != std::byte{0} && field[kFieldTypeOffset] == std::byte{type};
}

}  // namespace

void BuildDefaultCalendarRecord(std::span<std::byte> newRecord) {
    std::fill(newRecord.begin(), newRecord.end(), std::byte{0});
    // Sets the eight words at offsets 2 to 16 to -1, which includes the three field references and
    // the word that 1.0 records lack.
    for (std::size_t offset = 2; offset <= 16; offset += 2) {
        PutWord(newRecord, offset, -1);
    }
    PutWord(newRecord, 24, 5);
}

void BuildCalendarRecord(std::span<const std::byte> oldRecord,
                         std::span<const std::byte> fieldTable10, std::span<std::byte> newRecord) {
    // The new word goes in at offset 16, so everything behind it moves up by 2: old w10 at offset
    // 20 is now at 22, and w11 at 22 is now at 24.
    CopyBytes(oldRecord, 0, newRecord, 0, 16);  // w0-w7
    PutWord(newRecord, 16, -1);
    CopyBytes(oldRecord, 16, newRecord, 18, 8);  // w8-w11
    // With w0 at 0 the references in w1 to w3 are not checked and stay as copied; only old w10,
    // now at offset 22, is cleared.
    if (GetWord(oldRecord, 0) == 0) {
        PutWord(newRecord, 22, 0);
        return;
    }
    // w1 must name a date field, w2 and w3 time fields. One wrong reference discards the whole
    // record, including the words already copied.
    if (!FieldHasType(fieldTable10, GetWord(oldRecord, 2), kDateFieldType) ||
        !FieldHasType(fieldTable10, GetWord(oldRecord, 4), kTimeFieldType) ||
        !FieldHasType(fieldTable10, GetWord(oldRecord, 6), kTimeFieldType)) {
        BuildDefaultCalendarRecord(newRecord);
    }
}

StepResult ConvertCalendar(std::string_view dir, std::string_view path, StepContext& context) {
    std::optional<std::string> tempPath = JoinPath(dir, kTemporaryFileName);
    std::optional<std::string> objectsPath = JoinPath(dir, kObjectsName);
    if (!tempPath || !objectsPath) {
        return CV_SKIPPED;
    }
    // 1.-2. The calendar file and its signature.
    dos::File calendar(dos::Open(path, dos::kRead));
    if (!calendar) {
        return CV_SKIPPED;
    }
    Signature head{};
    if (ReadFull(calendar.get(), head) != static_cast<int64_t>(head.size())) {
        return CV_READ;
    }
    // Both signature outcomes return before the temporary file exists, so there is nothing to
    // clean up yet.
    if (!IsSignature10(head)) {
        return CV_ALREADY;
    }
    // 3. objects.pim, still in its 1.0 layout.
    dos::File objects(dos::Open(*objectsPath, dos::kRead));
    if (!objects) {
        context.SetMessageFileName(kObjectsName);
        return CV_OPEN;
    }
    // 4. The temporary file.
    dos::File temp = CreateTemporaryFile(*tempPath);
    if (!temp) {
        return CV_TEMP_OPEN;
    }
    // 5.-6. Behind both signatures; the converted file's head.
    if (dos::Seek(calendar.get(), 6, dos::Whence::Begin) != 6 ||
        dos::Seek(objects.get(), 6, dos::Whence::Begin) != 6) {
        // From here until the swap, each failure has to go through AbortConversion so that no
        // partial temporary file stays behind.
        AbortConversion(calendar, temp, *tempPath);
        return CV_READ;
    }
    if (WriteFull(temp.get(), CONVERTED_LAYOUT_10) !=
        static_cast<int64_t>(CONVERTED_LAYOUT_10.size())) {
        AbortConversion(calendar, temp, *tempPath);
        return CV_TEMP_WRITE;
    }
    // 7. One calendar record per record of objects.pim.
    std::array<std::byte, kObjectHeaderSize10> header{};
    std::array<std::byte, kFieldTableSize10> fieldTable{};
    std::array<std::byte, kCalendarRecordSize10> oldRecord{};
    std::array<std::byte, kCalendarRecordSize11> newRecord{};
    RecordSource objectRecords(objects.get());
    RecordSource calendarRecords(calendar.get());
    RecordSink writer(temp.get());
    for (;;) {
        // Only a read of 0 bytes at a record boundary is the normal end; a partial header or field
        // table is a read error.
        int64_t got = objectRecords.Read(header);
        if (got == 0) {
            break;
        }
        if (got != static_cast<int64_t>(header.size()) ||
            objectRecords.Read(fieldTable) != static_cast<int64_t>(fieldTable.size())) {
            AbortConversion(calendar, temp, *tempPath);
            return CV_READ;
        }
        // A calendar with fewer records than objects.pim is filled up with defaults. Records
        // beyond the last object are never read, so they are dropped.
        if (calendarRecords.Read(oldRecord) != static_cast<int64_t>(oldRecord.size())) {
            BuildDefaultCalendarRecord(newRecord);
        } else {
            BuildCalendarRecord(oldRecord, fieldTable, newRecord);
        }
        if (!writer.Write(newRecord)) {
            AbortConversion(calendar, temp, *tempPath);
            return CV_TEMP_WRITE;
        }
    }
    // Finish has to come first, because CompleteTemporaryFile closes the handle the writer uses.
    if (!writer.Finish() || !CompleteTemporaryFile(temp)) {
        AbortConversion(calendar, temp, *tempPath);
        return CV_TEMP_WRITE;
    }
    // 8. The converted calendar takes the old one's place.
    calendar.reset();
    objects.reset();
    return SwapConvertedFile(path, *tempPath) ? CV_OK : CV_SWAP;
}

}  // namespace vtlconv1
