/*
 * Turns the raw bytes of the data files into plain view structures, checking lengths before it
 * reads at computed offsets. The public readers share no state: each takes a span over a whole
 * file and returns values that own their strings and pixels. ReadObjects picks a record layout
 * from the signature and the length, then hands equal slices to ReadObject. DecodeImage dispatches
 * on the form byte to one of two decoders, which fill the same Pixels structure. Damage comes back
 * as a reason worded to follow a file name.
 */
#include "tools/vtlexport/data_readers.h"

#include <algorithm>
#include <array>

#include "vtlconv1/formats/byte_fields.h"
#include "vtlconv1/formats/link_repair.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlconv1/formats/signature.h"
#include "vtlimage/bitmap/bitmap_layout.h"

namespace vtlexport {

namespace {

// Images larger than this many pixels are no images of the time.
constexpr uint64_t kMaxPixels = 64u << 20;

// Sizes in bytes of one record: a header, then fieldCount slots of equal size. Only these three
// numbers differ between the formats for ReadObject, which uses the same offsets inside header and
// slot for both.
struct Layout {
    std::size_t header, fieldSize, fieldCount;
    std::size_t record() const { return header + fieldSize * fieldCount; }
};
constexpr Layout kLayout10{vtlconv1::kObjectHeaderSize10, vtlconv1::kFieldRecordSize10,
                           vtlconv1::kFieldCount10};
constexpr Layout kLayout11{vtlconv1::kObjectHeaderSize11, vtlconv1::kFieldRecordSize11,
                           vtlconv1::kFieldCount11};

// Does no bounds check of its own, so callers must first establish that at is below b.size().
uint8_t Byte(ConstBytes b, std::size_t at) {
    return std::to_integer<uint8_t>(b[at]);
}

// Unsigned, so that an offset or size with its top bit set becomes a large number that range
// checks refuse, not a negative one. Signed fields are cast back by the caller.
uint32_t Long(ConstBytes b, std::size_t at) {
    return static_cast<uint32_t>(vtlconv1::GetLong(b, at));
}

// The zero-terminated string in a slot of at most size bytes.
std::string Text(ConstBytes b, std::size_t at, std::size_t size) {
    std::string out;
    // A string that fills its slot has no terminator, so the slot size ends it; the test against
    // b.size() covers a slot that reaches past the span.
    for (std::size_t i = at; i < at + size && i < b.size() && Byte(b, i) != 0; ++i) {
        out.push_back(static_cast<char>(Byte(b, i)));
    }
    return out;
}

// Expects a record of layout.record() bytes, as ReadObjects slices it, which keeps the field slots
// below inside the span.
ObjectView ReadObject(ConstBytes record, const Layout& layout, int number) {
    ObjectView o;
    o.number = number;
    o.state = Byte(record, 0);
    o.name = Text(record, 0, vtlconv1::kObjectNameSize);
    o.entryCount = vtlconv1::GetWord(record, vtlconv1::kEntryCountOffset);
    for (std::size_t f = 0; f < layout.fieldCount; ++f) {
        ConstBytes field = record.subspan(layout.header + layout.fieldSize * f, layout.fieldSize);
        // A slot whose first byte is zero defines no field. Later fields keep their slot index as
        // number: with slots 0 and 2 in use, o.fields has two elements, numbered 0 and 2, so
        // position and number may differ.
        if (Byte(field, 0) == 0) {
            continue;
        }
        o.fields.push_back(FieldView{static_cast<int>(f), Text(field, 0, vtlconv1::kObjectNameSize),
                                     Byte(field, vtlconv1::kFieldTypeOffset),
                                     vtlconv1::GetWord(field, vtlconv1::kLineCountOffset)});
    }
    return o;
}

std::optional<Pixels> Fail(std::string& reason, std::string text) {
    reason = std::move(text);
    return std::nullopt;
}

// The pixel index counts row by row from the top left, so pixel 5 fills bytes 15 to 17. The rgb
// vector must already have its full size.
void PutColour(Pixels& p, std::size_t pixel, const vtlimage::ColourEntry& c) {
    p.rgb[3 * pixel] = c.red;
    p.rgb[3 * pixel + 1] = c.green;
    p.rgb[3 * pixel + 2] = c.blue;
}

// The old form: planes of rows top first; a three-plane image takes the colours of the upper
// half of its table, as the conversion's fourth plane of ones gives it.
std::optional<Pixels> DecodeOldImage(ConstBytes file, std::string& reason) {
    // Guards the fixed-size reads below and also the later subtraction of kOldPixelOffset, which
    // would wrap around for a shorter file.
    if (file.size() < vtlimage::kOldPixelOffset) {
        return Fail(reason, "is not a valid image file: its header ends early");
    }
    if (Byte(file, vtlimage::kPrefixSize) != vtlimage::kPlanarKind) {
        return Fail(reason, "is not a planar bitmap");
    }
    const vtlimage::OldBitmap bitmap = vtlimage::ParseOldBitmap(
        file.subspan<vtlimage::kPrefixSize + vtlimage::kKindSize, vtlimage::kOldBitmapSize>());
    const std::optional<vtlimage::ImageKind> kind =
        vtlimage::FindImageKind(bitmap.planes, bitmap.bitsPixel);
    if (!kind) {
        return Fail(reason, "has " + std::to_string(bitmap.planes) + " planes of " +
                                std::to_string(bitmap.bitsPixel) +
                                " bits: only 1, 3 or 4 planes of one bit are images");
    }
    // Rows may be padded but not too short: a width of 17 needs at least 3 bytes. With the length
    // check below, this also bounds the picture by the file, at eight pixels for each byte of a
    // plane.
    if (bitmap.width == 0 || bitmap.height == 0 ||
        static_cast<uint32_t>(bitmap.widthBytes) * 8 < bitmap.width) {
        return Fail(reason, "has a size that does not fit its rows");
    }
    const uint64_t planeSize = uint64_t{bitmap.widthBytes} * bitmap.height;
    if (file.size() - vtlimage::kOldPixelOffset < planeSize * bitmap.planes) {
        return Fail(reason, "is not a valid image file: its image data ends early");
    }
    Pixels p;
    p.width = bitmap.width;
    p.height = bitmap.height;
    p.form = "old, " + std::to_string(bitmap.planes) + (bitmap.planes == 1 ? " plane" : " planes");
    p.rgb.resize(std::size_t{3} * p.width * p.height);
    ConstBytes planes = file.subspan(vtlimage::kOldPixelOffset);
    // Starting at 8 sets the fourth index bit in advance: plane bits 1, 0, 1 give 5, and the pixel
    // takes colour 13.
    const unsigned upper = bitmap.planes == 3 ? 8u : 0u;
    for (std::size_t y = 0; y < bitmap.height; ++y) {
        for (std::size_t x = 0; x < bitmap.width; ++x) {
            unsigned index = upper;
            for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
                // The leftmost pixel is the top bit of its byte, and plane n supplies bit n of the
                // index. For x = 10 this reads bit 5 of the row's second byte.
                const uint8_t b = Byte(planes, plane * planeSize + y * bitmap.widthBytes + x / 8);
                index |= ((b >> (7 - x % 8)) & 1u) << plane;
            }
            PutColour(p, y * bitmap.width + x, kind->colours.at(index));
        }
    }
    return p;
}

// The new form: a bitmap file of 1, 4 or 8 bits with its colour table, rows bottom first.
std::optional<Pixels> DecodeNewImage(ConstBytes file, std::string& reason) {
    // The bitmap file proper starts behind the prefix, so bitsOffset counts from kFile and not
    // from the start of the span.
    constexpr std::size_t kFile = vtlimage::kPrefixSize;
    constexpr std::size_t kInfo = kFile + vtlimage::kFileHeaderSize;
    if (file.size() < kInfo + vtlimage::kInfoHeaderSize || Byte(file, kFile) != 'B' ||
        Byte(file, kFile + 1) != 'M') {
        return Fail(reason, "is not a valid bitmap: its headers end early or lack \"BM\"");
    }
    const uint32_t bitsOffset =
        vtlimage::FileHeaderBitsOffset(file.subspan<kFile, vtlimage::kFileHeaderSize>());
    const auto width = static_cast<int32_t>(Long(file, kInfo + 4));
    const auto height = static_cast<int32_t>(Long(file, kInfo + 8));
    const unsigned bitCount = static_cast<uint16_t>(vtlconv1::GetWord(file, kInfo + 14));
    const uint32_t compression = Long(file, kInfo + 16);
    uint32_t colours = Long(file, kInfo + 32);
    // A longer info header is accepted, because only its leading fields are read and its own size
    // then locates the colour table.
    if (Long(file, kInfo) < vtlimage::kInfoHeaderSize || compression != 0 ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8)) {
        return Fail(reason, "is a bitmap of a kind no conversion made (" +
                                std::to_string(bitCount) + " bits, compression " +
                                std::to_string(compression) + ")");
    }
    // A negative height marks rows stored top first. It is widened before the negation because the
    // lowest 32-bit value has no positive counterpart in 32 bits.
    const uint64_t rows = height < 0 ? uint64_t(-int64_t{height}) : uint64_t(height);
    // Tested before rgb is sized, so a damaged header can ask for at most 201326592 bytes.
    if (width <= 0 || rows == 0 || uint64_t(width) * rows > kMaxPixels) {
        return Fail(reason, "is a bitmap of no size that can be shown");
    }
    // Zero stands for a full table, and a count above what a pixel can index is cut to the same:
    // 16 for 4 bits.
    if (colours == 0 || colours > (1u << bitCount)) {
        colours = 1u << bitCount;
    }
    const std::size_t table = kInfo + Long(file, kInfo);
    // Rows are padded to a multiple of four bytes: 10 pixels of 4 bits are 40 bits, and (40 + 31)
    // / 32 * 4 gives 8 bytes.
    const uint64_t rowSize = (uint64_t{bitCount} * uint64_t(width) + 31) / 32 * 4;
    // Once this passes, the table entries and rows lie inside the file, and the loop below relies
    // on that.
    if (table + 4 * uint64_t{colours} > file.size() ||
        kFile + uint64_t{bitsOffset} + rowSize * rows > file.size()) {
        return Fail(reason, "is not a valid bitmap: its colours or rows end early");
    }
    Pixels p;
    p.width = width;
    p.height = static_cast<int>(rows);
    p.form = "new, " + std::to_string(bitCount) + (bitCount == 1 ? " bit" : " bits");
    p.rgb.resize(std::size_t{3} * p.width * p.height);
    for (uint64_t y = 0; y < rows; ++y) {
        // Output rows run top first, so with 3 rows and a positive height output row 0 comes from
        // stored row 2.
        const uint64_t stored = height < 0 ? y : rows - 1 - y;
        ConstBytes row = file.subspan(kFile + bitsOffset + stored * rowSize, rowSize);
        for (uint64_t x = 0; x < uint64_t(width); ++x) {
            const uint64_t bit = x * bitCount;
            // Pixels are packed from the high end of each byte: at 4 bits, pixel 0 is shifted down
            // by 4 and pixel 1 by 0.
            const unsigned value =
                (Byte(row, bit / 8) >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
            // A table may be shorter than the depth allows. With 10 colours at 4 bits, a value of
            // 12 would pick up bytes behind the table, so the image is refused.
            if (value >= colours) {
                return Fail(reason, "has a pixel of a colour its table does not have");
            }
            const std::size_t entry = table + 4 * std::size_t{value};
            PutColour(p, y * uint64_t(width) + x,
                      vtlimage::ColourEntry{Byte(file, entry), Byte(file, entry + 1),
                                            Byte(file, entry + 2)});
        }
    }
    return p;
}

}  // namespace

std::optional<ObjectsView> ReadObjects(ConstBytes file, std::string& reason) {
    if (file.size() < vtlconv1::kSignatureSize) {
        reason = "is shorter than its signature";
        return std::nullopt;
    }
    ConstBytes head = file.first(vtlconv1::kSignatureSize);
    const std::size_t body = file.size() - vtlconv1::kSignatureSize;
    ObjectsView view;
    const Layout* layout = nullptr;
    if (vtlconv1::HasVersion11(head)) {
        view.format = "1.1";
        layout = &kLayout11;
    } else if (vtlconv1::HasVersion10(head)) {
        // A conversion that stopped between its steps leaves the 1.1 layout under the 1.0
        // signature: such a file's length fits only the new records.
        const bool converted = body % kLayout10.record() != 0 && body % kLayout11.record() == 0;
        // A body whose length fits both layouts, an empty one included, is read as 1.0.
        view.format = converted ? "1.1" : "1.0";
        layout = converted ? &kLayout11 : &kLayout10;
    } else {
        reason = "carries no data signature";
        return std::nullopt;
    }
    const std::size_t count = body / layout->record();
    for (std::size_t n = 0; n < count; ++n) {
        view.objects.push_back(ReadObject(
            file.subspan(vtlconv1::kSignatureSize + n * layout->record(), layout->record()),
            *layout, static_cast<int>(n)));
    }
    // The division above dropped the partial record. The whole records before it are still
    // returned, so a caller must look at problem even when it gets a result.
    if (body % layout->record() != 0) {
        view.problem = "ends in a record cut short (" + std::to_string(body % layout->record()) +
                       " bytes after record " + std::to_string(count) + ")";
    }
    return view;
}

// Empty and deleted slots stay in the result, so an entry's index equals its number. A count of
// zero or less gives an empty list, and problem is touched only when the file is short.
std::vector<EntryView> ReadEntries(ConstBytes file, int entryCount, std::string& problem) {
    std::vector<EntryView> entries;
    const auto first = static_cast<std::size_t>(vtlconv1::kFirstEntryOffset);
    for (int i = 0; i < entryCount; ++i) {
        const std::size_t at = first + vtlconv1::kEntryRecordSize * static_cast<std::size_t>(i);
        if (file.size() < at + vtlconv1::kEntryRecordSize) {
            problem = "holds " + std::to_string(i) + " of the " + std::to_string(entryCount) +
                      " items its category counts";
            break;
        }
        const int state = Byte(file, at);
        // The first byte is both the state and the first character of a live name. In a deleted
        // slot it holds the mark, so the name is read from the next byte.
        entries.push_back(EntryView{i, state,
                                    state == vtlconv1::kSlotDeleted
                                        ? Text(file, at + 1, vtlconv1::kEntryRecordSize - 1)
                                        : Text(file, at, vtlconv1::kEntryRecordSize)});
    }
    return entries;
}

std::optional<std::string> ReadTextItem(ConstBytes file, int entryCount, int entry,
                                        std::string& reason) {
    // Cleared first, since a message left from an earlier call would make an entry without text
    // look damaged.
    reason.clear();
    if (entry < 0 || entry >= entryCount) {
        return std::nullopt;
    }
    // An index of four-byte offsets, one for each entry, follows the signature: with 3 entries,
    // text starts no earlier than 12 bytes behind it.
    const uint64_t dataStart = vtlconv1::kSignatureSize + 4 * uint64_t(std::max(entryCount, 0));
    if (file.size() < dataStart) {
        reason = "ends inside its index";
        return std::nullopt;
    }
    const uint32_t offset = Long(file, vtlconv1::kSignatureSize + 4 * std::size_t(entry));
    if (offset == 0) {
        return std::nullopt;
    }
    const std::string where = "the text of item " + std::to_string(entry);
    // Offsets count from the start of the file, and one that points into the index is refused too.
    // Widening before the addition keeps an offset near the 32-bit limit from wrapping to a small
    // number.
    if (offset < dataStart || uint64_t{offset} + 4 > file.size()) {
        reason = where + " lies outside the file";
        return std::nullopt;
    }
    const int textLength = vtlconv1::GetWord(file, offset);
    const int fillLength = vtlconv1::GetWord(file, offset + 2);
    // Two words precede the text, its length and that of the zero fill behind it. A text of 5 with
    // a fill of 3 takes 4 + 5 + 3 = 12 bytes.
    if (textLength < 0 || fillLength < 1 ||
        uint64_t{offset} + 4 + unsigned(textLength) + unsigned(fillLength) > file.size()) {
        reason = where + " has lengths that do not fit the file";
        return std::nullopt;
    }
    ConstBytes text = file.subspan(offset + 4, std::size_t(textLength));
    ConstBytes fill = file.subspan(offset + 4 + std::size_t(textLength), std::size_t(fillLength));
    if (std::find(text.begin(), text.end(), std::byte{0}) != text.end() ||
        std::any_of(fill.begin(), fill.end(), [](std::byte b) { return b != std::byte{0}; })) {
        reason = where + " holds a zero byte, or its fill is not zero";
        return std::nullopt;
    }
    std::string out;
    for (std::byte b : text) {
        out.push_back(static_cast<char>(std::to_integer<uint8_t>(b)));
    }
    return out;
}

std::optional<Pixels> DecodeImage(ConstBytes file, std::string& reason) {
    // The size test comes first because first() needs that many bytes to exist.
    if (file.size() < vtlimage::kPrefixSize ||
        !vtlimage::HasImageSignature(file.first<vtlimage::kPrefixSize>())) {
        return Fail(reason, "is not a Vantrel image file");
    }
    switch (Byte(file, vtlimage::kFormOffset)) {
        case vtlimage::kFormOldBitmap:
            return DecodeOldImage(file, reason);
        case vtlimage::kFormNewBitmap:
            return DecodeNewImage(file, reason);
        default:
            return Fail(reason, "is an image of form " +
                                    std::to_string(Byte(file, vtlimage::kFormOffset)) +
                                    ", which cannot be read");
    }
}

}  // namespace vtlexport
