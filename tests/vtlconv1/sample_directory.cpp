/*
 * Builds a complete small data directory in memory, in the 1.0 form and in the form expected after
 * conversion, and moves such directories to and from disk. The helpers make single records and
 * file bodies, and MakeSampleDirectory joins them under file names. It also keeps the record files
 * as they stand between conversion and stamping. The files refer to one another by object, field
 * and entry number, so a change to an object has to be followed through its calendar record, entry
 * file, link bitmaps and MED file.
 */
#include "tests/vtlconv1/sample_directory.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/vtlconv1/layout_fixtures.h"

namespace vtlconv1::testing {

namespace {

struct FieldSpec {
    // The slot in the record, not a position in the list: field 2 starts at 39 + 2 * 68 = 175.
    // Slots that are not named stay zero.
    int number;
    std::string name;
    int type;
    int lineCount;
};

// A 1.0 object record with the given fields defined; the copied areas hold patterns.
Bytes Object10(unsigned state, std::string_view name, int entryCount,
               const std::vector<FieldSpec>& fields) {
    // A header of 39 bytes and 32 slots of 68 make 2215, so field numbers run from 0 to 31.
    Bytes r(2215);
    if (state == 1) {
        r.Byte(0, 1).Text(1, name);
    } else if (state != 0) {
        // Pattern bytes fill the space behind the name's closing zero, so a conversion that copies
        // the whole area and not just the string is noticed. Names may have at most 20 characters;
        // beyond that the unsigned 20 - size wraps around.
        r.Text(0, name).Pattern(name.size() + 1, 20 - name.size(), 3);
        r.Byte(name.size(), 0);
    }
    if (state != 0) {
        r.Word(21, entryCount).Pattern(23, 16, 40);
    }
    for (const FieldSpec& f : fields) {
        std::size_t at = 39 + 68 * static_cast<std::size_t>(f.number);
        r.Text(at, f.name)
            .Byte(at + f.name.size(), 0)
            .Pattern(at + f.name.size() + 1, 20 - f.name.size(), 7);
        r.Byte(at + 21, static_cast<unsigned>(f.type))
            .Pattern(at + 22, 7, 11)
            .Word(at + 29, f.lineCount);
        r.Text(at + 31, "Hint").Byte(at + 35, 0).Pattern(at + 36, 16, 13);
        r.Pattern(at + 52, 16, 17);
    }
    return r;
}

Bytes Calendar10(int w0, int w1, int w2, int w3, unsigned seed) {
    // The pattern goes in first, as it would otherwise overwrite the four words.
    return Bytes(24).Pattern(0, 24, seed).Word(0, w0).Word(2, w1).Word(4, w2).Word(6, w3);
}

Bytes Calendar11(const Bytes& old, bool clearW10) {
    Bytes r(26);
    // A new word of -1 is put in at 16 and the last 8 bytes move up by two. The word cleared below
    // at 22 is therefore the one that stood at 20 in the old record.
    r.Raw(0, Slice(old, 0, 16)).Word(16, -1).Raw(18, Slice(old, 16, 8));
    if (clearW10) {
        r.Word(22, 0);
    }
    return r;
}

Bytes DefaultCalendar11() {
    Bytes r(26);
    for (std::size_t o = 2; o <= 16; o += 2) {
        r.Word(o, -1);
    }
    return r.Word(24, 5);
}

// Entry states: L live, D deleted, E empty, X titled "Deleted Item".
Bytes EntryBody(std::string_view states) {
    // Offsets are 6 lower than in a finished file, because Signed10 or Signed11 puts the signature
    // in front later.
    Bytes f = Bytes().Word(0, 0x1234);
    for (std::size_t e = 0; e < states.size(); ++e) {
        std::size_t at = 2 + 28 * e;
        f.Fill(at, 28, 0);
        switch (states[e]) {
            case 'L':
                f.Text(at, "Item " + std::to_string(e)).Pattern(at + 10, 18, 5);
                break;
            case 'D':
                f.Byte(at, 1).Text(at + 1, "old item");
                break;
            case 'X':
                f.Text(at, "Deleted Item");
                break;
            default:
                break;
        }
    }
    return f;
}

// Writes one byte per row, so a row may have at most 8 columns; "110" becomes 0xC0.
Bytes LinkBody(const std::vector<std::string>& rows) {
    Bytes f;
    for (const std::string& row : rows) {
        unsigned byte = 0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (row[j] == '1') {
                byte |= 0x80u >> j;
            }
        }
        f.Append(Bytes(1).Byte(0, byte));
    }
    return f;
}

Bytes LinkRecord(unsigned state, int a, int b) {
    Bytes r(25);
    if (state > 1) {
        r.Text(0, "Link " + std::to_string(a) + "-" + std::to_string(b));
    } else {
        r.Byte(0, state);
    }
    return r.Word(21, a).Word(23, b);
}

// A MED body (behind the signature) whose index names items for the entries that have texts.
Bytes MedBody(const std::vector<std::string>& texts) {
    std::size_t c = texts.size();
    Bytes index(4 * c), data;
    // Offsets count from the start of the file, so the 6 signature bytes are included although the
    // body lacks them. With four texts the first item is at 6 + 16 = 22. "Call back" takes 4 + 9 +
    // 1 = 14 bytes, which puts the next item at 36. An empty text takes no space and leaves its
    // index at 0.
    std::size_t offset = 6 + 4 * c;
    for (std::size_t e = 0; e < c; ++e) {
        if (texts[e].empty()) {
            continue;
        }
        index.Long(4 * e, static_cast<int64_t>(offset));
        int fill = static_cast<int>(1 + e % 3);
        Bytes item =
            Bytes().Word(0, static_cast<int>(texts[e].size())).Word(2, fill).Text(4, texts[e]);
        item.Resize(4 + texts[e].size() + static_cast<std::size_t>(fill));
        data.Append(item);
        offset += item.size();
    }
    return index.Append(data);
}

Bytes Signed10(const Bytes& body) {
    return Bytes::Signature10().Append(body);
}
Bytes Signed11(const Bytes& body) {
    return Bytes::Signature11().Append(body);
}

}  // namespace

SampleDirectory MakeSampleDirectory(const SampleCounts& counts) {
    SampleDirectory s;
    // Storing both versions under one name keeps the two maps from ever listing different files.
    auto put = [&s](const std::string& name, const Bytes& in, const Bytes& out) {
        s.input[name] = in.vector();
        s.expected[name] = out.vector();
    };

    // objects.pim: two live objects, a deleted and an empty slot.
    std::vector<Bytes> objects = {
        Object10(2, "Contacts", 4,
                 {{2, "Date", 2, 1},
                  {3, "Start", 14, 1},
                  {4, "End", 14, 1},
                  {5, "Notes", 0, 3},
                  {6, "Phone", 0, 1},
                  {7, "Kind", 4, 6}}),
        Object10(2, "Projects", 3, {{2, "Diary", 0, 5}, {3, "Due", 2, 1}}),
        Object10(1, "Old object", 2, {{2, "Diary", 0, 5}}),
        Object10(0, "", 0, {}),
    };
    Bytes objectsIn = Bytes::Signature10(), objectsOut = Bytes::Signature11();
    // objects.pim keeps the 1.0 signature until stamping, unlike the other record files, whose
    // head then has a sixth byte of 1.
    Bytes objectsConverted = Bytes::Signature10();
    for (const Bytes& o : objects) {
        objectsIn.Append(o);
        objectsOut.Append(ExpectedObject(o));
        objectsConverted.Append(ExpectedObject(o));
    }
    put("objects.pim", objectsIn, objectsOut);
    s.convertedUnsigned["objects.pim"] = objectsConverted.vector();

    // calendar.vtl: three records for four objects.
    Bytes c0 = Calendar10(1, 2, 3, 4, 1);  // stands
    // In object 1, field 3 is "Due" of type 2 and field 2 is "Diary" of type 0. The record does
    // not stand and is replaced by the default one.
    Bytes c1 = Calendar10(1, 3, 2, 2, 2);  // w1 names a date field but w2 a text field
    Bytes c2 = Calendar10(0, 9, 9, 9, 3);  // not in use
    // Append changes the object it is called on, so c0 is copied first; it is needed unchanged for
    // the expected file.
    Bytes calendarBody = Bytes(c0).Append(c1).Append(c2);
    // A record's position is its object number. Object 3 has no old record and gets a default one,
    // so the file grows from three records to four.
    Bytes calendarOut = Bytes()
                            .Append(Calendar11(c0, false))
                            .Append(DefaultCalendar11())
                            .Append(Calendar11(c2, true))
                            .Append(DefaultCalendar11());
    put("calendar.vtl", Signed10(calendarBody), Signed11(calendarOut));
    s.convertedUnsigned["calendar.vtl"] =
        Bytes().Text(0, "QX010").Byte(5, 1).Append(calendarOut).vector();

    auto records = [&](const std::string& name, int count, auto makeOld, auto expect) {
        Bytes in = Bytes::Signature10(), out;
        for (int r = 0; r < count; ++r) {
            Bytes old = makeOld(static_cast<unsigned>(r));
            in.Append(old);
            out.Append(expect(old));
        }
        put(name, in, Signed11(out));
        s.convertedUnsigned[name] = Bytes().Text(0, "QX010").Byte(5, 1).Append(out).vector();
    };
    records(
        "reports.pim", counts.reports,
        [](unsigned r) {
            return OldReport(r, {static_cast<int>(r), 7, 3300, -2});
        },
        ExpectedReport);
    records("import.vtl", counts.imports, OldImport, ExpectedImport);
    records("transfer.vtl", counts.transfers, OldTransfer, ExpectedTransfer);

    // Entry files, links and link files (see the link repair tests for the rules).
    put("OBJ00000.PIM", Signed10(EntryBody("LLDX")), Signed11(EntryBody("LLDX")));
    // The number of states has to match the entry counts given to the objects above, 4 and 3.
    put("OBJ00001.PIM", Signed10(EntryBody("LEL")), Signed11(EntryBody("LEL")));
    Bytes links = Bytes()
                      .Append(LinkRecord(2, 0, 1))
                      .Append(LinkRecord(2, 1, 0))
                      .Append(LinkRecord(1, 0, 1))
                      .Append(LinkRecord(0, 0, 0));
    put("links.pim", Signed10(links), Signed11(links));
    // The entries are "LLDX" against "LEL". Link 0-0 is whole and stays, 0-1 leads to an empty
    // entry and goes on both sides, and row 2 belongs to a deleted entry and is cleared. Link 3-2
    // is whole and stays despite the title "Deleted Item".
    put("LNK00000.PIM", Signed10(LinkBody({"110", "001", "100", "001"})),
        Signed11(LinkBody({"100", "001", "000", "001"})));
    // Link 1-2 is set only in the other file and both entries are live, so row 2 gains column 1:
    // "0001" becomes "0101".
    put("LNK00001.PIM", Signed10(LinkBody({"1010", "1000", "0001"})),
        Signed11(LinkBody({"1000", "0000", "0101"})));

    // The MED files the objects call for.
    Bytes notes = MedBody({"Call back", "", "Line one\r\nLine two", "x"});
    Bytes diary = MedBody({"Diary", "", ""});
    // The name joins the object number in five digits and the field number in two: object 0, field
    // 5 here, and object 1, field 2 below. Both are fields of type 0 with more than one line.
    put("E0000005.MED", Signed10(notes), Signed11(notes));
    put("E0000102.MED", Signed10(diary), Signed11(diary));

    for (int i = 0; i < counts.extraEntryFiles; ++i) {
        // Numbers from 10000 up keep clear of the two real entry files and still fill five digits.
        std::string name = "OBJ" + std::to_string(10000 + i) + ".PIM";
        put(name, Signed10(EntryBody("LD")), Signed11(EntryBody("LD")));
    }

    // Files without a signature.
    Bytes dictionary = Bytes().Text(0, "aardvark\r\nabacus\r\n");
    put("LOCAL.DIC", dictionary, dictionary);
    Bytes notesFile = Bytes().Text(0, "my own notes\r\n");
    put("ZNOTES.TXT", notesFile, notesFile);
    return s;
}

void WriteSampleInput(const SampleDirectory& sample, const std::filesystem::path& dir) {
    // Whatever is in dir is deleted first, so pass a directory that belongs to the test alone.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : sample.input) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
}

std::map<std::string, ByteVector> ReadDirectory(const std::filesystem::path& dir) {
    std::map<std::string, ByteVector> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        in.seekg(0, std::ios::end);
        // tellg gives -1 for a file that can't be opened. The size then becomes 0, and the file is
        // still listed, with no bytes.
        ByteVector bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0, std::ios::beg);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Cuts the buffer to what was really read, so a short read leaves no zeros that look like
        // file contents.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        files[entry.path().filename().string()] = std::move(bytes);
    }
    return files;
}

}  // namespace vtlconv1::testing
