// Link repair: makes the two bitmaps of every link pair consistent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlconv1/formats/result_codes.h"
#include "vtlconv1/formats/step_context.h"

namespace vtlconv1 {

inline constexpr std::size_t kLinkRecordSize = 25;
inline constexpr std::size_t kLinkObjectAOffset = 21;
inline constexpr std::size_t kLinkObjectBOffset = 23;
inline constexpr std::size_t kEntryRecordSize = 28;
inline constexpr int64_t kFirstEntryOffset = 8;  // behind the signature and 2 unread bytes
inline constexpr int64_t kFirstRowOffset = 6;
inline constexpr std::size_t kObjectTableSlots = 100;  // object numbers 0 to 99
inline constexpr std::size_t kMaxRowBytes = 500;
inline constexpr int kMaxEntryCount = 8 * kMaxRowBytes;  // 4000

// The 1.1 object headers of objects.pim, one slot per object number.
struct ObjectTable {
    std::array<std::array<std::byte, kObjectHeaderSize11>, kObjectTableSlots> headers{};
    int entryCount(std::size_t object) const;  // the header's entryCount, a signed word
};

using EntryRecord = std::array<std::byte, kEntryRecordSize>;
using Row = std::array<std::byte, kMaxRowBytes>;

// Fills the table from the 1.1 objects.pim at path. Returns the number of records loaded (at
// most 100), or -1 when the file cannot be opened.
int LoadObjectTable(std::string_view path, ObjectTable& table);

// The highest index below the object's entryCount whose entry is not marked deleted (empty
// entries count), or -1 when there is none or the entry file cannot be opened.
int LastLiveEntry(const ObjectTable& table, int object, std::string_view dir);

enum class EntryRead { Ok, NoFile, Short };
// Reads entry `index` of the object's entry file (opened for the read and closed after it).
EntryRead ReadEntryRecord(std::string_view dir, int object, int index, EntryRecord& entry);

// (entryCount - 1) / 8 + 1, truncating toward zero.
int RowBytes(int entryCount);

bool ReadRow(dos::Handle linkFile, int index, int rowBytes, std::span<std::byte> row);
bool WriteRow(dos::Handle linkFile, int index, int rowBytes, std::span<const std::byte> row);
bool TestBit(std::span<const std::byte> row, int bit);
void SetBit(std::span<std::byte> row, int bit, bool value);

// path is dir + "links.pim". Advances the progress line once per record examined and once at
// the end. A record naming an object outside 0 to 99, or an object whose entryCount lies
// outside 0 to 4000, is left alone.
StepResult RepairLinks(std::string_view dir, std::string_view path, StepContext& context);

}  // namespace vtlconv1
