// The records of objects.pim in the 1.0 and 1.1 layouts.
#pragma once

#include <cstddef>

namespace vtlconv1 {

inline constexpr std::size_t kObjectHeaderSize10 = 39;
inline constexpr std::size_t kObjectHeaderSize11 = 43;
inline constexpr std::size_t kFieldRecordSize10 = 68;
inline constexpr std::size_t kFieldRecordSize11 = 70;
inline constexpr std::size_t kFieldCount10 = 32;
inline constexpr std::size_t kFieldCount11 = 52;
inline constexpr std::size_t kFieldTableSize10 = kFieldCount10 * kFieldRecordSize10;  // 2176
inline constexpr std::size_t kFieldTableSize11 = kFieldCount11 * kFieldRecordSize11;  // 3640
inline constexpr std::size_t kObjectRecordSize10 = kObjectHeaderSize10 + kFieldTableSize10;
inline constexpr std::size_t kObjectRecordSize11 = kObjectHeaderSize11 + kFieldTableSize11;

// ObjectHeader (the same offsets in both layouts).
inline constexpr std::size_t kObjectNameSize = 21;    // byte 0: 0 empty, 1 deleted, else live
inline constexpr std::size_t kEntryCountOffset = 21;  // entryCount, a word

// FieldRecord (the offsets that the converter reads).
inline constexpr std::size_t kFieldTypeOffset = 21;
inline constexpr std::size_t kLineCountOffset = 29;

// Slot states in byte 0 of object headers, entry records and link records.
inline constexpr unsigned char kSlotEmpty = 0;
inline constexpr unsigned char kSlotDeleted = 1;

}  // namespace vtlconv1
