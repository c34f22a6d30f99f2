/*
 * Makes old-format records filled with a seeded pattern and derives from each the new-format
 * record expected for it. The Old functions plant terminators and chosen values in the pattern;
 * the Expected functions start from a zeroed record of the new size and copy fields to their new
 * offsets through Slice, AsString and WordAt. Whatever an Expected function does not write is
 * therefore required to be zero.
 */
#include "tests/vtlconv1/layout_fixtures.h"

namespace vtlconv1::testing {

// Returns a copy. The range must lie inside the data, as nothing is checked here.
ByteVector Slice(const Bytes& from, std::size_t offset, std::size_t count) {
    const ByteVector& v = from.vector();
    return ByteVector(v.begin() + static_cast<std::ptrdiff_t>(offset),
                      v.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

int WordAt(const Bytes& from, std::size_t offset) {
    auto low = static_cast<unsigned>(from.vector()[offset]);
    auto high = static_cast<unsigned>(from.vector()[offset + 1]);
    // The cast through int16_t restores the sign: bytes FF FF read as -1, not 65535.
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// ---- reports.pim ----

Bytes OldReport(unsigned seed, const std::array<int, 4>& scales) {
    Bytes r(816);
    r.Pattern(0, 816, seed);
    for (std::size_t k = 0; k < 4; ++k) {
        // Each of the four 31-byte groups holds its scale at byte 27, replacing the pattern there.
        r.Word(48 + 31 * k + 27, scales[k]);
    }
    return r;
}

Bytes ExpectedReport(const Bytes& old) {
    Bytes n(1260);
    n.Raw(0, Slice(old, 0, 48));
    for (std::size_t k = 0; k < 4; ++k) {
        n.Raw(48 + 37 * k, Slice(old, 48 + 31 * k, 27));
        // Groups grow from 31 to 37 bytes, with bytes 27 to 32 left zero. The scale is multiplied
        // by 10 and wraps to 16 bits: 25 becomes 250, while 4000 gives 40000, stored as -25536.
        n.Word(48 + 37 * k + 33, static_cast<int16_t>(WordAt(old, 48 + 31 * k + 27) * 10));
        n.Raw(48 + 37 * k + 35, Slice(old, 48 + 31 * k + 29, 2));
    }
    n.Raw(196, Slice(old, 172, 2)).Raw(198, Slice(old, 174, 2));
    n.Raw(200, Slice(old, 176, 64));
    // The table grows from 32 to 52 words; the 20 new ones hold -1 rather than zero.
    for (std::size_t i = 32; i < 52; ++i) {
        n.Word(200 + 2 * i, -1);
    }
    for (std::size_t i = 0; i < 32; ++i) {
        // Only 15 of each 18 bytes carry over, the last three stay zero. Rows 32 to 51 are zero
        // throughout.
        n.Raw(304 + 18 * i, Slice(old, 240 + 18 * i, 15));
    }
    return n;
}

Bytes OldImport(unsigned seed) {
    Bytes r(3388);
    r.Pattern(0, 3388, seed);
    // Strings: some with a terminator and garbage behind it, some filling their slot.
    r.Text(0, "Import name").Byte(11, 0);
    r.Byte(31 + 20, 0);
    for (std::size_t i = 0; i < 32; ++i) {
        // The terminator moves with i: row 0 is an empty string, row 25 fills its 26-byte slot,
        // and row 26 is empty again.
        r.Byte(60 + 26 * i + (i % 26), 0);
        r.Byte(892 + 42 * i + (i % 42), 0);
        r.Byte(2556 + 26 * i + ((i * 3) % 26), 0);
    }
    return r;
}

// The string slot as copied: up to and including the terminator, zero behind it.
ByteVector AsString(const Bytes& old, std::size_t offset, std::size_t slot) {
    ByteVector v = Slice(old, offset, slot);
    bool ended = false;
    for (auto& b : v) {
        if (ended) {
            // Garbage behind the first zero is cleared, so "ab", 0, "xy" becomes "ab" and three
            // zeros. A slot without a zero is returned unchanged.
            b = std::byte{0};
        } else if (b == std::byte{0}) {
            ended = true;
        }
    }
    return v;
}

Bytes ExpectedImport(const Bytes& old) {
    Bytes n(5448);
    n.Raw(0, AsString(old, 0, 31)).Raw(31, AsString(old, 31, 21)).Raw(52, Slice(old, 52, 8));
    // Every table widens from 32 to 52 rows, which shifts the start of each later one: the second
    // moves from 892 to 1412, since 60 + 26 * 52 = 1412.
    for (std::size_t i = 0; i < 52; ++i) {
        if (i < 32) {
            n.Raw(60 + 26 * i, AsString(old, 60 + 26 * i, 26));
            n.Raw(1412 + 42 * i, AsString(old, 892 + 42 * i, 42));
            n.Raw(3596 + 2 * i, Slice(old, 2236 + 2 * i, 2));
            n.Raw(3700 + 2 * i, Slice(old, 2300 + 2 * i, 2));
            n.Raw(3804 + 2 * i, Slice(old, 2364 + 2 * i, 2));
            n.Raw(3940 + i, Slice(old, 2460 + i, 1));
            n.Raw(3992 + i, Slice(old, 2492 + i, 1));
            n.Raw(4044 + i, Slice(old, 2524 + i, 1));
            n.Raw(4096 + 26 * i, AsString(old, 2556 + 26 * i, 26));
        } else {
            // Added rows get this text and three -1 words; their other columns stay zero.
            n.Text(60 + 26 * i, "(none)");
            n.Word(3596 + 2 * i, -1).Word(3700 + 2 * i, -1).Word(3804 + 2 * i, -1);
        }
    }
    n.Raw(3908, Slice(old, 2428, 32));
    return n;
}

Bytes OldObject(unsigned seed, std::string_view name) {
    Bytes r(2215);
    r.Pattern(0, 2215, seed);
    // The name needs at most 20 characters, so that its terminator stays within the 21-byte slot.
    r.Text(0, name).Byte(name.size(), 0);
    for (std::size_t f = 0; f < 32; ++f) {
        std::size_t at = 39 + 68 * f;
        r.Byte(at + 5, 0);              // field name of 5 characters; garbage behind it stays
        r.Byte(at + 31 + (f % 21), 0);  // the second string
    }
    return r;
}

Bytes ExpectedObject(const Bytes& old) {
    Bytes n(3683);
    n.Raw(0, AsString(old, 0, 21));
    n.Raw(21, Slice(old, 21, 18));  // 21, 23, 25, the five words at 27, 37
    for (std::size_t f = 0; f < 32; ++f) {
        std::size_t from = 39 + 68 * f;
        std::size_t to = 43 + 70 * f;
        // Copied raw, unlike the second string, so garbage behind the field name must survive.
        n.Raw(to, Slice(old, from, 31));
        // Entries grow from 68 to 70 bytes: 255 is inserted at byte 31 and 3 added at byte 69.
        // Entry 1 thus moves from 107 to 113. The 1400 bytes after entry 31, room for 20 more,
        // stay zero.
        n.Byte(to + 31, 255);
        n.Raw(to + 32, AsString(old, from + 31, 21));
        n.Raw(to + 53, Slice(old, from + 52, 16));
        n.Byte(to + 69, 3);
    }
    return n;
}

Bytes OldTransfer(unsigned seed) {
    // Puts the terminator between bytes 11 and 30 of the 31-byte slot; seed 7 gives 23.
    return Bytes(40).Pattern(0, 40, seed).Byte(30 - seed % 20, 0);
}

Bytes ExpectedTransfer(const Bytes& old) {
    // Six zero bytes, 38 to 43, now precede the last word.
    return Bytes(46)
        .Raw(0, AsString(old, 0, 31))
        .Raw(31, Slice(old, 31, 7))
        .Raw(44, Slice(old, 38, 2));
}

}  // namespace vtlconv1::testing
