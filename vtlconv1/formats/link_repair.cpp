/*
 * Walks the records of links.pim and brings the two bitmap files of a link pair into agreement,
 * then reports the files it opened. RepairLinkRecords loads the object table, sizes both sides of
 * a record and hands them to a LinkPair along with the two open files. A pass takes its rows from
 * the file of record k and looks up the matching bits in its partner; the roles swap when the walk
 * reaches record k XOR 1. The row and bit helpers share one layout and must change together.
 */
#include "vtlconv1/formats/link_repair.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/data_file.h"

namespace vtlconv1 {

namespace {

constexpr std::string_view kObjectsName = "OBJECTS.PIM";
constexpr std::string_view kDeletedItemTitle = "Deleted Item";

// Byte 0 is both the slot state and the first character of the title.
bool IsEmptyOrDeleted(const EntryRecord& entry) {
    auto state = static_cast<unsigned char>(entry[0]);
    return state == kSlotEmpty || state == kSlotDeleted;
}

// Empty, deleted, or titled exactly "Deleted Item".
bool IsGone(const EntryRecord& entry) {
    if (IsEmptyOrDeleted(entry)) {
        return true;
    }
    // The zero wanted at byte 12, right behind the 12 characters, keeps a longer title such as
    // "Deleted Items" from matching.
    return std::memcmp(entry.data(), kDeletedItemTitle.data(), kDeletedItemTitle.size()) == 0 &&
           entry[kDeletedItemTitle.size()] == std::byte{0};
}

StepResult EntryFailure(EntryRead read) {
    return read == EntryRead::NoFile ? CV_OPEN : CV_READ;
}

// One object's half of a link record. used is one past the last live entry, and rowBytes is the
// width of a row whose bits stand for this object's entries. Rows in the file of k are therefore
// numbered by A's entries but b.rowBytes wide.
struct LinkSide {
    int object = 0;
    int entryCount = 0;
    int used = 0;
    int rowBytes = 1;
};

// The rows of one link record: the file of record k (rows for the entries of A, bits for B)
// and the file of its partner k XOR 1 (rows for B, bits for A).
class LinkPair {
  public:
    LinkPair(std::string_view dir, const LinkSide& a, const LinkSide& b, dos::Handle file,
             dos::Handle partner)
        : dir_(dir), a_(a), b_(b), file_(file), partner_(partner) {}

    // Stops at the first row that fails; rows repaired before it stay written, since changes go to
    // the file row by row.
    StepResult Repair() {
        for (int i = 0; i < a_.used; ++i) {
            if (StepResult r = RepairRow(i); r != CV_OK) {
                return r;
            }
        }
        return CV_OK;
    }
    // Whether a row of the file of record k, or of its partner's, was written.
    bool fileWritten() const { return fileWritten_; }
    bool partnerWritten() const { return partnerWritten_; }

  private:
    StepResult RepairRow(int i) {
        EntryRecord entryA{};
        if (EntryRead r = ReadEntryRecord(dir_, a_.object, i, entryA); r != EntryRead::Ok) {
            return EntryFailure(r);
        }
        Row row{};
        if (!ReadRow(file_, i, b_.rowBytes, row)) {
            return CV_READ;
        }
        // A dead entry A loses all its links. The loop runs to entryCount, not to used, so that
        // bits for trailing deleted entries of B go as well.
        if (IsEmptyOrDeleted(entryA)) {
            for (int j = 0; j < b_.entryCount; ++j) {
                if (TestBit(row, j) && !ClearRowBit(row, i, j)) {
                    return CV_WRITE;
                }
            }
            return CV_OK;
        }
        for (int j = 0; j < b_.used; ++j) {
            if (!TestBit(row, j)) {
                continue;
            }
            // The counterpart of bit j in row i is bit i in row j of the partner. For i = 2 and j
            // = 9 that is mask 0x20 in byte 0 of the partner's row 9.
            Row far{};
            if (!ReadRow(partner_, j, a_.rowBytes, far)) {
                return CV_READ;
            }
            EntryRecord entryB{};
            if (EntryRead r = ReadEntryRecord(dir_, b_.object, j, entryB); r != EntryRead::Ok) {
                return EntryFailure(r);
            }
            if (TestBit(far, i)) {
                // A whole link. One whose far entry is empty or deleted goes from this side
                // too: the partner's pass removes the other side with that entry's row.
                if (IsEmptyOrDeleted(entryB) && !ClearRowBit(row, i, j)) {
                    return CV_WRITE;
                }
                continue;
            }
            if (EntryRead r = ReadEntryRecord(dir_, a_.object, i, entryA); r != EntryRead::Ok) {
                return EntryFailure(r);
            }
            // A half link: set here, missing in the partner. It is completed if both entries are
            // live and removed here otherwise. "Deleted Item" counts as gone in this case, though
            // a whole link to such an entry is kept above.
            if (!IsEmptyOrDeleted(entryA) && !IsGone(entryB)) {
                SetBit(far, i, true);
                partnerWritten_ = true;
                if (!WriteRow(partner_, j, a_.rowBytes, far)) {
                    return CV_WRITE;
                }
            } else if (!ClearRowBit(row, i, j)) {
                return CV_WRITE;
            }
        }
        // These bits stand for entries behind B's last live one. With entryCount 20 and used 12,
        // bits 12 to 19 are cleared.
        for (int j = b_.used; j < b_.entryCount; ++j) {
            if (TestBit(row, j) && !ClearRowBit(row, i, j)) {
                return CV_WRITE;
            }
        }
        return CV_OK;
    }

    // Writes the whole row back for a single bit, so row and file agree after a successful call.
    // The flag is raised before the write and stays set if the write fails.
    bool ClearRowBit(Row& row, int i, int j) {
        SetBit(row, j, false);
        fileWritten_ = true;
        return WriteRow(file_, i, b_.rowBytes, row);
    }

    std::string_view dir_;
    LinkSide a_, b_;
    dos::Handle file_, partner_;
    bool fileWritten_ = false, partnerWritten_ = false;
};

// The link files a repair opened, and whether it wrote them: each is reported once, when the
// step ends.
class LinkFilesSeen {
  public:
    // A path can come up twice, as the file of record 4 and as the partner of record 5. The first
    // length is kept, and the written flag stays true once a pass has set it.
    void Note(const std::string& path, dos::Handle file, bool written) {
        auto at = seen_.try_emplace(path, Seen{dos::Length(file), written}).first;
        at->second.written = at->second.written || written;
    }
    void Report(const StepContext& context) const {
        for (const auto& [path, seen] : seen_) {
            platform::FileConverted done;
            done.file = path;
            done.step = "links";
            // One length serves for both, because rows are rewritten in place at offsets that were
            // read in full beforehand.
            done.before = seen.length;
            done.after = seen.length;
            done.changed = seen.written;
            done.result = seen.written ? "links repaired" : "links whole, left as they are";
            context.FileDone(done);
        }
    }

  private:
    struct Seen {
        int64_t length = -1;
        bool written = false;
    };
    std::map<std::string, Seen> seen_;
};

}  // namespace

// Nothing checks object here, so it must be below kObjectTableSlots. A slot that was not loaded is
// all zero and gives 0.
int ObjectTable::entryCount(std::size_t object) const {
    return GetWord(headers[object], kEntryCountOffset);
}

int LoadObjectTable(std::string_view path, ObjectTable& table) {
    table = ObjectTable{};
    dos::File file(dos::Open(path, dos::kRead));
    if (!file) {
        return -1;
    }
    // The field table is read just to prove that the record is complete; a record cut short has
    // its header wiped and ends the loading.
    std::array<std::byte, kFieldTableSize11> scratch{};
    int loaded = 0;
    for (std::size_t i = 0; i < kObjectTableSlots; ++i) {
        auto& header = table.headers[i];
        int64_t offset = kFirstRowOffset + static_cast<int64_t>(i * kObjectRecordSize11);
        if (!ReadAt(file.get(), offset, header) ||
            ReadFull(file.get(), scratch) != static_cast<int64_t>(scratch.size())) {
            header = {};
            break;
        }
        // A deleted object becomes an empty one in the table, but keeps the rest of its header,
        // entryCount included.
        if (header[0] == std::byte{kSlotDeleted}) {
            header[0] = std::byte{0};
        }
        ++loaded;
    }
    return loaded;
}

EntryRead ReadEntryRecord(std::string_view dir, int object, int index, EntryRecord& entry) {
    std::optional<std::string> path = JoinPath(dir, EntryFileName(object));
    if (!path) {
        return EntryRead::NoFile;
    }
    dos::File file(dos::Open(*path, dos::kRead));
    if (!file) {
        return EntryRead::NoFile;
    }
    // Entry 3 starts at 8 + 3 * 28 = 92.
    int64_t offset = kFirstEntryOffset + static_cast<int64_t>(index) * kEntryRecordSize;
    return ReadAt(file.get(), offset, entry) ? EntryRead::Ok : EntryRead::Short;
}

int LastLiveEntry(const ObjectTable& table, int object, std::string_view dir) {
    std::optional<std::string> path = JoinPath(dir, EntryFileName(object));
    if (!path) {
        return -1;
    }
    dos::File file(dos::Open(*path, dos::kRead));
    if (!file ||
        dos::Seek(file.get(), kFirstEntryOffset, dos::Whence::Begin) != kFirstEntryOffset) {
        return -1;
    }
    int count = table.entryCount(static_cast<std::size_t>(object));
    RecordSource entries(file.get());
    EntryRecord entry{};
    int last = -1;
    for (int e = 0; e < count; ++e) {
        if (entries.Read(entry) != static_cast<int64_t>(entry.size())) {
            break;
        }
        // For the states live, deleted, empty, deleted the result is 2.
        if (entry[0] != std::byte{kSlotDeleted}) {
            last = e;
        }
    }
    return last;
}

// One bit per entry, rounded up: 8 entries take 1 byte, 9 take 2, and 4000 take 500, which fills a
// Row exactly. For 0 the division yields 0, so the width is 1.
int RowBytes(int entryCount) {
    return (entryCount - 1) / 8 + 1;
}

// Rows lie back to back, so a wrong rowBytes misplaces all rows but row 0. With 2-byte rows, row 3
// starts at 6 + 3 * 2 = 12.
bool ReadRow(dos::Handle linkFile, int index, int rowBytes, std::span<std::byte> row) {
    int64_t offset = kFirstRowOffset + static_cast<int64_t>(index) * rowBytes;
    return ReadAt(linkFile, offset, row.first(static_cast<std::size_t>(rowBytes)));
}

bool WriteRow(dos::Handle linkFile, int index, int rowBytes, std::span<const std::byte> row) {
    int64_t offset = kFirstRowOffset + static_cast<int64_t>(index) * rowBytes;
    return WriteAt(linkFile, offset, row.first(static_cast<std::size_t>(rowBytes)));
}

// Bit 0 is the highest bit of byte 0, and bit 10 is mask 0x20 in byte 1. The caller keeps bit
// inside the row.
bool TestBit(std::span<const std::byte> row, int bit) {
    auto mask = static_cast<std::byte>(0x80u >> (bit % 8));
    return (row[static_cast<std::size_t>(bit / 8)] & mask) != std::byte{0};
}

void SetBit(std::span<std::byte> row, int bit, bool value) {
    auto mask = static_cast<std::byte>(0x80u >> (bit % 8));
    std::byte& b = row[static_cast<std::size_t>(bit / 8)];
    b = value ? (b | mask) : (b & ~mask);
}

namespace {

StepResult RepairLinkRecords(std::string_view dir, std::string_view path, StepContext& context,
                             LinkFilesSeen& seen) {
    ObjectTable table;
    std::optional<std::string> objectsPath = JoinPath(dir, kObjectsName);
    if (!objectsPath || LoadObjectTable(*objectsPath, table) < 0) {
        return CV_MISSING;
    }
    dos::File links(dos::Open(path, dos::kRead));
    if (!links) {
        return CV_SKIPPED;
    }
    if (dos::Seek(links.get(), kFirstRowOffset, dos::Whence::Begin) != kFirstRowOffset) {
        return CV_READ;
    }
    RecordSource records(links.get());
    std::array<std::byte, kLinkRecordSize> record{};
    // k counts skipped records too, because a link file is named after the record's position in
    // links.pim.
    for (long k = 0;; ++k) {
        context.AdvanceProgress();
        // A short read ends the walk as success, be it the end of the file or a record cut off.
        if (records.Read(record) != static_cast<int64_t>(record.size())) {
            return CV_OK;
        }
        if (record[0] == std::byte{kSlotEmpty} || record[0] == std::byte{kSlotDeleted}) {
            continue;
        }
        LinkSide a{.object = GetWord(record, kLinkObjectAOffset)};
        LinkSide b{.object = GetWord(record, kLinkObjectBOffset)};
        bool withinLimits = true;
        for (LinkSide* side : {&a, &b}) {
            // The number is checked before it indexes the table, and the count before it sizes a
            // row, since a Row holds no more than 500 bytes.
            if (side->object < 0 || side->object >= static_cast<int>(kObjectTableSlots)) {
                withinLimits = false;
                break;
            }
            side->entryCount = table.entryCount(static_cast<std::size_t>(side->object));
            if (side->entryCount < 0 || side->entryCount > kMaxEntryCount) {
                withinLimits = false;
                break;
            }
        }
        if (!withinLimits) {
            continue;
        }
        // Waits until both sides are within limits, so no entry file is opened for a record left
        // alone. Without a live entry, used is 1 + -1 = 0.
        for (LinkSide* side : {&a, &b}) {
            side->used = 1 + LastLiveEntry(table, side->object, dir);
            side->rowBytes = RowBytes(side->entryCount);
        }
        std::optional<std::string> filePath = JoinPath(dir, LinkFileName(k));
        // XOR 1 pairs neighbours: 4 with 5, and 5 with 4.
        std::optional<std::string> partnerPath = JoinPath(dir, LinkFileName(k ^ 1));
        if (!filePath || !partnerPath) {
            return CV_OPEN;
        }
        dos::File file(dos::Open(*filePath, dos::kReadWrite));
        if (!file) {
            return CV_OPEN;
        }
        dos::File partner(dos::Open(*partnerPath, dos::kReadWrite));
        if (!partner) {
            return CV_OPEN;
        }
        LinkPair pair(dir, a, b, file.get(), partner.get());
        const StepResult r = pair.Repair();
        // Noted before the result is tested, so a failed pass still reaches the report, and while
        // the handles are open for the length query.
        seen.Note(*filePath, file.get(), pair.fileWritten());
        seen.Note(*partnerPath, partner.get(), pair.partnerWritten());
        if (r != CV_OK) {
            return r;
        }
    }
}

}  // namespace

// Holding seen out here lets all return paths of the walk end in the same report.
StepResult RepairLinks(std::string_view dir, std::string_view path, StepContext& context) {
    LinkFilesSeen seen;
    const StepResult result = RepairLinkRecords(dir, path, context, seen);
    seen.Report(context);
    return result;
}

}  // namespace vtlconv1
