// What the walk reads of a 1.1 data directory: the object records of "objects.pim" and the
// entry records of each object's entry file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vtlimage {

inline constexpr std::size_t kSignatureSize = 6;
inline constexpr std::size_t kObjectHeaderSize = 43;
inline constexpr std::size_t kFieldRecordSize = 70;
inline constexpr std::size_t kFieldCount = 52;
inline constexpr std::size_t kFieldTableSize = kFieldRecordSize * kFieldCount;  // 3640
inline constexpr std::size_t kObjectNameSize = 21;  // a name of at most 20 characters
inline constexpr std::size_t kEntryCountOffset = 21;
inline constexpr std::size_t kFieldTypeOffset = 21;
inline constexpr uint8_t kImageFieldType = 13;
inline constexpr uint8_t kDeletedMark = 1;  // byte 0 of a deleted object or entry

inline constexpr std::size_t kEntryRecordsOffset = 8;
inline constexpr std::size_t kEntryRecordSize = 28;

struct ObjectRecord {
    std::array<std::byte, kObjectHeaderSize> header{};
    std::array<std::byte, kFieldTableSize> fields{};

    bool deleted() const { return std::to_integer<uint8_t>(header[0]) == kDeletedMark; }
    std::string name() const;
    int16_t entryCount() const;
    // Field f (0 to 51) is defined and an image field.
    bool isImageField(std::size_t f) const;
};

using EntryRecord = std::array<std::byte, kEntryRecordSize>;

inline bool IsDeletedEntry(const EntryRecord& entry) {
    return std::to_integer<uint8_t>(entry[0]) == kDeletedMark;
}
std::string EntryName(const EntryRecord& entry);

// "obj%05d.pim" and "%03d%05d.%03d" (object, entry, field).
std::string EntryFileName(int objectNumber);
std::string ImageFileName(int objectNumber, int entryNumber, int fieldNumber);

}  // namespace vtlimage
