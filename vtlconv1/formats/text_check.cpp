/*
 * Walks the converted objects.pim record by record and verifies the MED file of each field that
 * needs one. CheckTextFiles finds the live objects and their multi-line text fields, then passes
 * object number, field number and entry count to CheckTextFile. That method checks the file's
 * offset index and the items it points to. The first result other than CV_OK ends the whole check,
 * with the context still naming the file concerned.
 */
#include "vtlconv1/formats/text_check.h"

#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlconv1/formats/signature.h"

namespace vtlconv1 {

namespace {

constexpr std::string_view kObjectsName = "OBJECTS.PIM";
constexpr int kFirstTextField = 2;
constexpr int kLastTextField = 51;
constexpr unsigned char kTextFieldType = 0;
constexpr std::size_t kItemHeadSize = 4;

// A locked block of moveable global memory, freed when it goes out of scope.
class GlobalBuffer {
  public:
    // The member order matters: block_ must exist before locked_ can lock it, and destruction in
    // reverse order drops the lock before the memory.
    explicit GlobalBuffer(std::size_t bytes)
        : block_(win::GMEM_MOVEABLE, bytes), locked_(block_.get()) {}
    explicit operator bool() const {
        return static_cast<bool>(block_) && static_cast<bool>(locked_);
    }
    // The span is cut to the requested size because its length decides how much ReadFull reads.
    // The size must not exceed the locked block.
    std::span<std::byte> bytes(std::size_t size) const { return locked_.bytes().first(size); }

  private:
    win::GlobalBlock block_;
    win::GlobalLocked locked_;
};

}  // namespace

StepResult CheckTextFile(std::string_view dir, long n, int f, uint16_t c, StepContext& context) {
    std::string name = TextFileName(n, f);
    context.SetMessageFileName(name);
    std::optional<std::string> path = JoinPath(dir, name);
    if (!path) {
        return CV_OPEN;
    }
    dos::File file(dos::Open(*path, dos::kRead));
    if (!file) {
        return CV_OPEN;
    }
    int64_t length = dos::Length(file.get());
    Signature head{};
    if (length < 0 || ReadFull(file.get(), head) != static_cast<int64_t>(head.size())) {
        return CV_READ;
    }
    // The file holds a 6-byte signature, c offsets of 4 bytes, then the items. With c = 3 the
    // index takes 12 bytes and items start at 18.
    const int64_t indexSize = 4 * static_cast<int64_t>(c);
    const int64_t dataStart = indexSize + 6;
    // Counts the bytes behind the index that no item has used yet, as an upper limit for item
    // lengths.
    int64_t unclaimed = length - dataStart;
    // An object without entries needs no index, but its file must still open and hold six bytes.
    if (c == 0) {
        return CV_OK;
    }
    GlobalBuffer index(static_cast<std::size_t>(indexSize));
    if (!index) {
        return CV_NO_MEMORY;
    }
    std::span<std::byte> offsets = index.bytes(static_cast<std::size_t>(indexSize));
    if (ReadFull(file.get(), offsets) != indexSize) {
        return CV_READ;
    }
    for (std::size_t e = 0; e < c; ++e) {
        int64_t o = GetLong(offsets, 4 * e);
        // Offset 0 marks an entry without text.
        if (o == 0) {
            continue;
        }
        // An item must start behind the index and before the end of the file: with c = 3 and a
        // length of 100, offsets 18 to 99 pass.
        if (o < dataStart || o >= length) {
            return CV_DATA_PROBLEM;
        }
        std::array<std::byte, kItemHeadSize> itemHead{};
        // The item's bytes follow its 4-byte head directly, and the ReadFull below continues from
        // there.
        if (!ReadAt(file.get(), o, itemHead)) {
            return CV_READ;
        }
        int32_t textLength = GetWord(itemHead, 0);
        int32_t fillLength = GetWord(itemHead, 2);
        // At least one fill byte is required, so each text has a terminator. The sum is at most
        // 65534 and can't overflow 32 bits.
        if (textLength < 0 || fillLength < 1 || textLength + fillLength > unclaimed) {
            return CV_DATA_PROBLEM;
        }
        auto itemSize = static_cast<std::size_t>(textLength + fillLength);
        GlobalBuffer item(itemSize);
        if (!item) {
            return CV_NO_MEMORY;
        }
        std::span<std::byte> bytes = item.bytes(itemSize);
        if (ReadFull(file.get(), bytes) != static_cast<int64_t>(itemSize)) {
            return CV_READ;
        }
        for (std::size_t b = 0; b < itemSize; ++b) {
            bool isText = b < static_cast<std::size_t>(textLength);
            // Text bytes must be nonzero and fill bytes zero. With textLength 5 and fillLength 3,
            // bytes 0 to 4 are text and 5 to 7 are fill, and a zero at byte 2 or an 'A' at byte 6
            // fails.
            if ((bytes[b] == std::byte{0}) == isText) {
                return CV_DATA_PROBLEM;
            }
        }
        // Entries that share an offset are each charged, so repeated use of one item can exhaust
        // the limit.
        unclaimed -= textLength + fillLength;
    }
    return CV_OK;
}

StepResult CheckTextFiles(std::string_view dir, StepContext& context) {
    context.SetMessageFileName(kObjectsName);
    std::optional<std::string> path = JoinPath(dir, kObjectsName);
    if (!path) {
        return CV_OPEN;
    }
    dos::File objects(dos::Open(*path, dos::kRead));
    if (!objects) {
        return CV_OPEN;
    }
    // Records start right behind the six-byte signature.
    if (dos::Seek(objects.get(), 6, dos::Whence::Begin) != 6) {
        return CV_READ;
    }
    GlobalBuffer headerBlock(kObjectHeaderSize11);
    GlobalBuffer tableBlock(kFieldTableSize11);
    if (!headerBlock || !tableBlock) {
        return CV_NO_MEMORY;
    }
    std::span<std::byte> header = headerBlock.bytes(kObjectHeaderSize11);
    std::span<std::byte> table = tableBlock.bytes(kFieldTableSize11);
    // Empty and deleted slots count too, so n is the position of the record in the file.
    for (long n = 0;; ++n) {
        // A header that can't be read in full ends the list normally, whereas a header without its
        // complete table is an error.
        if (ReadFull(objects.get(), header) != static_cast<int64_t>(header.size())) {
            return CV_OK;
        }
        // The table is read before the state is tested, since skipping it would leave the file
        // position inside the record.
        if (ReadFull(objects.get(), table) != static_cast<int64_t>(table.size())) {
            return CV_READ;
        }
        auto state = static_cast<unsigned char>(header[0]);
        if (state == kSlotEmpty || state == kSlotDeleted) {
            continue;
        }
        uint16_t entryCount = GetUnsignedWord(header, kEntryCountOffset);
        for (int f = kFirstTextField; f <= kLastTextField; ++f) {
            ConstBytes field =
                table.subspan(static_cast<std::size_t>(f) * kFieldRecordSize11, kFieldRecordSize11);
            // Only a field whose first byte is nonzero, whose type is 0 and which has more than
            // one line has a MED file to check.
            if (field[0] != std::byte{0} && field[kFieldTypeOffset] == std::byte{kTextFieldType} &&
                GetWord(field, kLineCountOffset) > 1) {
                StepResult r = CheckTextFile(dir, n, f, entryCount, context);
                if (r != CV_OK) {
                    return r;
                }
                context.SetMessageFileName(kObjectsName);  // reading objects.pim again
            }
        }
    }
}

}  // namespace vtlconv1
