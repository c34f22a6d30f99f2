/*
 * Builds a whole data directory in memory as a map of file names to bytes, then writes it out. A
 * category's position in the description is its number, and an item's position its index; file
 * names, records and link bitmaps all refer to them, so deleted ones keep their place. Each
 * builder fills zeroed records of fixed size through PutWord, PutLong and PutText, and Signed puts
 * the signature in front of the finished body. A description that does not hold together throws
 * std::runtime_error.
 */
#include "tools/vtlsample/data_directory_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tools/ansi_text/ansi_text.h"
#include "tools/vtlsample/picture.h"
#include "vtlconv1/formats/calendar_conversion.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/import_conversion.h"
#include "vtlconv1/formats/link_repair.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlconv1/formats/reports_conversion.h"
#include "vtlconv1/formats/signature.h"
#include "vtlconv1/formats/transfer_conversion.h"
#include "vtlimage/bitmap/bitmap_layout.h"
#include "vtlimage/walk/data_layout.h"

namespace vtlsample {

namespace {

using Bytes = std::vector<uint8_t>;

// Where the fields of the 1.0 records that the sample fills lie.
constexpr std::size_t kFieldHintOffset10 = 31;  // a string of at most 20 characters
constexpr std::size_t kReportNameSize = 48;
// The column slots run from here to the category word: 48 + 4 * 31 = 172, room for four. Each slot
// of 31 bytes is a heading of 27 and two words.
constexpr std::size_t kReportColumnsOffset = 48;
constexpr std::size_t kReportColumnSize = 31;
constexpr std::size_t kReportHeadingSize = 27;
constexpr std::size_t kReportCategoryOffset = 172;
constexpr std::size_t kReportColumnCountOffset = 174;
constexpr std::size_t kReportFieldWordsOffset = 176;
constexpr std::size_t kImportNameSize = 31;
constexpr std::size_t kImportSourceOffset = 31;
constexpr std::size_t kImportSourceSize = 21;
constexpr std::size_t kImportCategoryOffset = 52;
// The three import tables lie end to end with 32 slots each: 60 + 32 * 26 = 892, where the column
// names start, and 892 + 32 * 42 = 2236, where the words start.
constexpr std::size_t kImportFieldNamesOffset = 60;
constexpr std::size_t kImportFieldNameSize = 26;
constexpr std::size_t kImportColumnNamesOffset = 892;
constexpr std::size_t kImportColumnNameSize = 42;
constexpr std::size_t kImportColumnWordsOffset = 2236;
constexpr std::size_t kTransferNameSize = 31;
constexpr std::size_t kTransferDriveOffset = 31;
constexpr std::size_t kTransferLastWordOffset = 38;
constexpr std::size_t kLinkNameSize = 21;
constexpr std::size_t kEntryNameSize = 28;  // the whole record: a name of at most 27

// Low byte first: 0x1234 is stored as 34 12, and -1 as FF FF. Only the low 16 bits are kept; at()
// throws when the word would lie outside the buffer.
void PutWord(Bytes& b, std::size_t at, int value) {
    b.at(at) = static_cast<uint8_t>(value & 0xFF);
    b.at(at + 1) = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Four bytes, low byte first; the bits of value above the 32nd are dropped.
void PutLong(Bytes& b, std::size_t at, int64_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        b.at(at + i) = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

// A text in code page 1252 in a slot of size bytes, with its terminator.
void PutText(Bytes& b, std::size_t at, const std::string& utf8, std::size_t size) {
    std::optional<std::string> ansi = ansi_text::FromUtf8(utf8);
    if (!ansi) {
        throw std::runtime_error("'" + utf8 + "' has a character code page 1252 does not have");
    }
    // The length is measured after the conversion, so an accented letter counts as one byte, not
    // as its two in UTF-8. One byte is kept for the terminator: a slot of 21 takes 20 characters.
    if (ansi->size() + 1 > size) {
        throw std::runtime_error("'" + utf8 + "' is longer than " + std::to_string(size - 1) +
                                 " characters");
    }
    std::copy(ansi->begin(), ansi->end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    b.at(at + ansi->size()) = 0;
}

// Offsets inside a body are therefore smaller than offsets in the file by the length of the
// signature. An empty body gives the signature alone, which OldImage starts from.
Bytes Signed(const Bytes& body) {
    Bytes out;
    for (std::byte b : vtlconv1::SIGNATURE_10) {
        out.push_back(std::to_integer<uint8_t>(b));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void Append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Turns a missing field into an error that names the category, so callers can use the result
// without a test.
const Field& NeedField(const Category& c, const std::string& name) {
    const Field* f = FindField(c, name);
    if (f == nullptr) {
        throw std::runtime_error("category '" + c.name + "' has no field '" + name + "'");
    }
    return *f;
}

// The result serves both as a subscript into data.categories and as the number stored in records.
int NeedCategory(const SampleData& data, const std::string& name) {
    const int n = FindCategory(data, name);
    if (n < 0) {
        throw std::runtime_error("there is no category '" + name + "'");
    }
    return n;
}

Bytes ObjectRecord(const Category& c) {
    Bytes r(vtlconv1::kObjectRecordSize10, 0);
    // A deleted category has the marker in byte 0 and its name from byte 1 on, which leaves the
    // name one byte less.
    if (c.deleted) {
        r[0] = vtlconv1::kSlotDeleted;
        PutText(r, 1, c.name, vtlconv1::kObjectNameSize - 1);
    } else {
        PutText(r, 0, c.name, vtlconv1::kObjectNameSize);
    }
    // Deleted items are counted too, as EntryFile writes a record for each of them.
    PutWord(r, vtlconv1::kEntryCountOffset, static_cast<int>(c.items.size()));
    for (const Field& f : c.fields) {
        // The slot follows from the field's number, not from its place in the list: field 2 lies
        // two field records past the header. Numbers that are not used leave their slot zero.
        const std::size_t at = vtlconv1::kObjectHeaderSize10 +
                               vtlconv1::kFieldRecordSize10 * static_cast<std::size_t>(f.number);
        PutText(r, at, f.name, vtlconv1::kObjectNameSize);
        r[at + vtlconv1::kFieldTypeOffset] = f.type;
        PutWord(r, at + vtlconv1::kLineCountOffset, f.lines);
        PutText(r, at + kFieldHintOffset10, f.name, vtlconv1::kObjectNameSize);
    }
    return r;
}

Bytes EntryFile(const Category& c) {
    // The padding brings the first entry to kFirstEntryOffset in the file. The signature's size is
    // taken off because Signed adds those bytes afterwards; kSignatureSize must equal the length
    // of SIGNATURE_10 or every entry shifts.
    Bytes body(vtlconv1::kFirstEntryOffset - vtlconv1::kSignatureSize, 0);
    for (const Item& item : c.items) {
        Bytes entry(vtlconv1::kEntryRecordSize, 0);
        // A deleted item still takes up a record; without it the later items would move away from
        // their texts, images and link bits.
        if (item.deleted) {
            entry[0] = vtlconv1::kSlotDeleted;
            PutText(entry, 1, item.name, kEntryNameSize - 1);
        } else {
            PutText(entry, 0, item.name, kEntryNameSize);
        }
        Append(body, entry);
    }
    return Signed(body);
}

// The index of an entry's text items and the items, each its text and at least one zero byte.
Bytes TextFile(const Category& c, const Field& field) {
    const std::size_t count = c.items.size();
    Bytes index(4 * count, 0), items;
    // Index values count from the start of the file, so the signature and the index itself are
    // included: with 3 items the first text lies at kSignatureSize + 12. An item without a text
    // keeps 0 in the index.
    const std::size_t dataStart = vtlconv1::kSignatureSize + 4 * count;
    for (std::size_t e = 0; e < count; ++e) {
        // If an item names the same field twice, both texts are stored and the index points to the
        // later one.
        for (const auto& [name, text] : c.items[e].texts) {
            if (name != field.name) {
                continue;
            }
            std::optional<std::string> ansi = ansi_text::FromUtf8(text);
            // An empty text is refused; an item has no text when the description gives none. A
            // zero byte is refused because zero bytes follow the text as its end.
            if (!ansi || ansi->empty() || ansi->find('\0') != std::string::npos) {
                throw std::runtime_error("the text of '" + c.items[e].name +
                                         "' cannot be written in code page 1252");
            }
            // Taken before the item is appended, while items.size() is still the place where it
            // will start.
            PutLong(index, 4 * e, static_cast<int64_t>(dataStart + items.size()));
            const int fill = 1 + static_cast<int>(ansi->size() % 2);  // items of even length
            Bytes item(4 + ansi->size() + static_cast<std::size_t>(fill), 0);
            // The item opens with two words: the length of the text without its zeros, then the
            // number of zero bytes behind it.
            PutWord(item, 0, static_cast<int>(ansi->size()));
            PutWord(item, 2, fill);
            std::copy(ansi->begin(), ansi->end(), item.begin() + 4);
            Append(items, item);
        }
    }
    Append(index, items);
    return Signed(index);
}

Bytes OldImage(const Picture& p) {
    Bytes out = Signed({});
    // The header is zeroed up to kOldPixelOffset, so the planes appended at the end start exactly
    // there.
    out.resize(vtlimage::kOldPixelOffset, 0);
    out[vtlimage::kFormOffset] = vtlimage::kFormOldBitmap;
    out[vtlimage::kPrefixSize] = vtlimage::kPlanarKind;
    // The offsets below count from the start of the bitmap header, whose first word stays 0. The
    // row length comes from the same WidthBytes that Planes lays its rows out with; the two must
    // agree for the image to be readable.
    const std::size_t bitmap = vtlimage::kPrefixSize + vtlimage::kKindSize;
    PutWord(out, bitmap + 2, p.width);
    PutWord(out, bitmap + 4, p.height);
    PutWord(out, bitmap + 6, WidthBytes(p.width));
    out[bitmap + 8] = static_cast<uint8_t>(p.planes);
    out[bitmap + 9] = 1;  // bits per pixel of each plane
    Append(out, Planes(p, Draw(p)));
    return out;
}

// Writes one record for each category, deleted ones included, so that a record's position gives
// its category. A category without a calendar keeps a record of zeros; if several calendars name
// one category, the last one wins.
Bytes CalendarFile(const SampleData& data) {
    Bytes body;
    for (const Category& c : data.categories) {
        Bytes r(vtlconv1::kCalendarRecordSize10, 0);
        for (const Calendar& cal : data.calendars) {
            if (cal.category != c.name) {
                continue;
            }
            PutWord(r, 0, 1);
            PutWord(r, 2, NeedField(c, cal.date).number);
            PutWord(r, 4, NeedField(c, cal.start).number);
            PutWord(r, 6, NeedField(c, cal.end).number);
            PutWord(r, 16, 8);   // the day's first hour
            PutWord(r, 18, 18);  // its last
            PutWord(r, 20, 30);  // minutes a line
            PutWord(r, 22, 1);   // the week's first day
        }
        Append(body, r);
    }
    return Signed(body);
}

Bytes ReportsFile(const SampleData& data) {
    Bytes body;
    for (const Report& report : data.reports) {
        const int category = NeedCategory(data, report.category);
        const Category& c = data.categories[static_cast<std::size_t>(category)];
        Bytes r(vtlconv1::kReportRecordSize10, 0);
        PutText(r, 0, report.name, kReportNameSize);
        for (std::size_t k = 0; k < report.columns.size(); ++k) {
            const Field& f = NeedField(c, report.columns[k]);
            // For column 1 the slot starts at 48 + 31 = 79, its width lies at 79 + 27 = 106 and
            // its field number at 108.
            const std::size_t at = kReportColumnsOffset + kReportColumnSize * k;
            PutText(r, at, f.name, kReportHeadingSize);
            PutWord(r, at + kReportHeadingSize, 12 + static_cast<int>(k));  // the width
            PutWord(r, at + kReportHeadingSize + 2, f.number);
        }
        PutWord(r, kReportCategoryOffset, category);
        PutWord(r, kReportColumnCountOffset, static_cast<int>(report.columns.size()));
        // All words are set to -1 first and the columns then overwrite the leading ones, so the
        // order of the two loops matters. Columns on fields 3 and 1 give 3, 1, -1, -1 and so on.
        for (std::size_t f = 0; f < vtlconv1::kFieldCount10; ++f) {
            PutWord(r, kReportFieldWordsOffset + 2 * f, -1);
        }
        for (std::size_t k = 0; k < report.columns.size(); ++k) {
            PutWord(r, kReportFieldWordsOffset + 2 * k, NeedField(c, report.columns[k]).number);
        }
        Append(body, r);
    }
    return Signed(body);
}

Bytes ImportFile(const SampleData& data) {
    Bytes body;
    for (const Import& import : data.imports) {
        const int category = NeedCategory(data, import.category);
        const Category& c = data.categories[static_cast<std::size_t>(category)];
        Bytes r(vtlconv1::kImportRecordSize10, 0);
        PutText(r, 0, import.name, kImportNameSize);
        PutText(r, kImportSourceOffset, import.source, kImportSourceSize);
        PutWord(r, kImportCategoryOffset, category);
        for (std::size_t f = 0; f < vtlconv1::kFieldCount10; ++f) {
            // The record has a slot for each possible field number, while the description lists
            // fields in any order and may skip numbers, so each slot looks its field up by number.
            const Field* field = nullptr;
            for (const Field& candidate : c.fields) {
                if (static_cast<std::size_t>(candidate.number) == f) {
                    field = &candidate;
                }
            }
            // A slot without a field reads "(none)", has an empty column name and gets -1 as its
            // column word.
            PutText(r, kImportFieldNamesOffset + kImportFieldNameSize * f,
                    field != nullptr ? field->name : "(none)", kImportFieldNameSize);
            if (field != nullptr) {
                PutText(r, kImportColumnNamesOffset + kImportColumnNameSize * f, field->name,
                        kImportColumnNameSize);
            }
            PutWord(r, kImportColumnWordsOffset + 2 * f, field != nullptr ? field->number : -1);
        }
        Append(body, r);
    }
    return Signed(body);
}

Bytes TransferFile(const SampleData& data) {
    Bytes body;
    for (const Transfer& t : data.transfers) {
        Bytes r(vtlconv1::kTransferRecordSize10, 0);
        PutText(r, 0, t.name, kTransferNameSize);
        // Only the first character of the directory is stored, so C:\DATA gives 'C'; an empty
        // directory gives 0.
        r[kTransferDriveOffset] = static_cast<uint8_t>(t.directory.empty() ? 0 : t.directory[0]);
        PutWord(r, kTransferLastWordOffset, 1);
        Append(body, r);
    }
    return Signed(body);
}

// Rounds the bits of a row up to whole bytes, at least one: 0 and 8 entries give 1, 9 give 2. Zero
// is handled apart because entries - 1 would wrap around in an unsigned type.
int RowBytes(std::size_t entries) {
    return entries == 0 ? 1 : static_cast<int>((entries - 1) / 8 + 1);
}

// The link bitmap of `from` toward `to`: a row for each item of from, a bit for each of to.
Bytes LinkFile(const SampleData& data, const Link& link, bool reverse) {
    // With reverse the two categories change places, which makes the second bitmap the transpose
    // of the first.
    const Category& a = data.categories[static_cast<std::size_t>(
        NeedCategory(data, reverse ? link.to : link.from))];
    const Category& b = data.categories[static_cast<std::size_t>(
        NeedCategory(data, reverse ? link.from : link.to))];
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytes(b.items.size()));
    Bytes rows(rowBytes * a.items.size(), 0);
    for (const auto& [fromItem, toItem] : link.items) {
        const int i = FindItem(a, reverse ? toItem : fromItem);
        const int j = FindItem(b, reverse ? fromItem : toItem);
        // Checked before the indexes are used, as a negative one would address a byte outside the
        // rows.
        if (i < 0 || j < 0) {
            throw std::runtime_error("link '" + link.from + "' - '" + link.to +
                                     "' names an item its categories do not have");
        }
        // The highest bit stands for the first item. With rows of 2 bytes, i = 3 and j = 10 set
        // mask 0x20 in byte 3 * 2 + 1 = 7. A pair listed twice sets the same bit again and changes
        // nothing.
        rows[rowBytes * static_cast<std::size_t>(i) + static_cast<std::size_t>(j) / 8] |=
            static_cast<uint8_t>(0x80u >> (j % 8));
    }
    return Signed(rows);
}

}  // namespace

std::map<std::string, std::vector<uint8_t>> MakeDataFiles(const SampleData& data) {
    std::map<std::string, Bytes> files;
    Bytes objects;
    for (std::size_t n = 0; n < data.categories.size(); ++n) {
        const Category& c = data.categories[n];
        Append(objects, ObjectRecord(c));
        // The object record is already appended, so the number stays taken, but a deleted category
        // gets no entry, text or image file.
        if (c.deleted) {
            continue;
        }
        const int number = static_cast<int>(n);
        files[vtlconv1::EntryFileName(number)] = EntryFile(c);
        for (const Field& f : c.fields) {
            if (f.type == kTextField && f.lines > 1) {
                files[vtlconv1::TextFileName(number, f.number)] = TextFile(c, f);
            }
        }
        for (std::size_t e = 0; e < c.items.size(); ++e) {
            for (const Picture& p : c.items[e].pictures) {
                const Field& f = NeedField(c, p.field);
                if (f.type != kImageField) {
                    throw std::runtime_error("field '" + f.name + "' is not an image field");
                }
                // The name is made of category, item and field, so a second picture for the same
                // field of an item replaces the first.
                files[vtlimage::ImageFileName(number, static_cast<int>(e), f.number)] = OldImage(p);
            }
        }
    }
    files["OBJECTS.PIM"] = Signed(objects);
    files["CALENDAR.VTL"] = CalendarFile(data);
    files["REPORTS.PIM"] = ReportsFile(data);
    files["IMPORT.VTL"] = ImportFile(data);
    files["TRANSFER.VTL"] = TransferFile(data);
    Bytes links;
    for (std::size_t m = 0; m < data.links.size(); ++m) {
        const Link& link = data.links[m];
        // Each link is written in both directions, as two records and two bitmaps: link 3 gets the
        // files numbered 6 and 7. Records are appended in the same order, so a record's position
        // is its file's number.
        for (bool reverse : {false, true}) {
            Bytes r(vtlconv1::kLinkRecordSize, 0);
            // At most 10 + 1 + 9 = 20 bytes, which with the terminator just fill kLinkNameSize.
            PutText(r, 0,
                    (reverse ? link.to : link.from).substr(0, 10) + "-" +
                        (reverse ? link.from : link.to).substr(0, 9),
                    kLinkNameSize);
            PutWord(r, vtlconv1::kLinkObjectAOffset,
                    NeedCategory(data, reverse ? link.to : link.from));
            PutWord(r, vtlconv1::kLinkObjectBOffset,
                    NeedCategory(data, reverse ? link.from : link.to));
            Append(links, r);
            files[vtlconv1::LinkFileName(static_cast<long>(2 * m + (reverse ? 1 : 0)))] =
                LinkFile(data, link, reverse);
        }
    }
    files["LINKS.PIM"] = Signed(links);
    // An empty dictionary leaves the file out altogether; otherwise each word is a line ended by
    // CR LF.
    if (!data.dictionary.empty()) {
        std::string words;
        for (const std::string& w : data.dictionary) {
            words += w + "\r\n";
        }
        files["LOCAL.DIC"] = Bytes(words.begin(), words.end());
    }
    return files;
}

void WriteDataDirectory(const SampleData& data, const std::filesystem::path& dir) {
    // Built in full before the directory is touched, so an error in the description leaves the old
    // directory as it was.
    const std::map<std::string, Bytes> files = MakeDataFiles(data);
    // Removes everything under dir, not only files written by an earlier run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files) {
        // Binary mode, or a host that translates line ends would alter bytes of the records.
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Catches a failed open as well as a failed write, since a stream that did not open is
        // already in a failed state.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + (dir / name).string());
        }
    }
}

}  // namespace vtlsample
