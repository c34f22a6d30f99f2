// Test helpers: a 1.1 data directory of categories, items and images, built on the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/vtlimage/image_fixtures.h"

namespace vtlimage::testing {

// The number picks the slot in the field table and is not checked; above 51 the writes in
// ObjectsFile would pass the end of the record.
struct FieldSpec {
    int number = 0;    // 0 to 51
    std::string name;  // empty: not defined
    uint8_t type = 0;  // 13: image
};

struct CategorySpec {
    std::string name;  // "\x01..." marks a deleted category; empty: an empty slot
    int16_t entryCount = 0;
    std::vector<FieldSpec> fields;
};

inline constexpr std::size_t kHeaderBytes = 43;
inline constexpr std::size_t kFieldBytes = 70;
// 43 + 52 * 70 = 3683 bytes; the last slot, 51, starts at 3613.
inline constexpr std::size_t kRecordBytes = kHeaderBytes + 52 * kFieldBytes;

inline Bytes ObjectsFile(const std::vector<CategorySpec>& categories) {
    Bytes out{'Q', 'X', '0', '1', '1', 0};
    for (const CategorySpec& c : categories) {
        // Starting from zeros leaves fields that are not listed with an empty name, which marks
        // them as not defined.
        Bytes record(kRecordBytes, 0);
        // Names are cut at 20 characters, so the byte after them stays zero and ends the name.
        for (std::size_t i = 0; i < c.name.size() && i < 20; ++i) {
            record[i] = static_cast<uint8_t>(c.name[i]);
        }
        // The low byte comes first: 300 is stored as 0x2C, 0x01.
        record[21] = static_cast<uint8_t>(c.entryCount & 0xFF);
        record[22] = static_cast<uint8_t>((c.entryCount >> 8) & 0xFF);
        record[23] = 0x55;  // fields the walk does not read
        for (const FieldSpec& f : c.fields) {
            const std::size_t at = kHeaderBytes + kFieldBytes * f.number;
            for (std::size_t i = 0; i < f.name.size() && i < 20; ++i) {
                record[at + i] = static_cast<uint8_t>(f.name[i]);
            }
            record[at + 21] = f.type;
            record[at + 31] = 255;
            record[at + 69] = 3;
        }
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// Item names; "\x01" marks a deleted item, "" an empty one.
inline Bytes EntryFile(const std::vector<std::string>& items) {
    // Items follow these 8 bytes, so item i starts at 8 + 28 * i.
    Bytes out{'Q', 'X', '0', '1', '1', 0, 0x12, 0x34};
    for (const std::string& name : items) {
        Bytes record(28, 0);
        // Names of up to 26 characters keep a zero byte before the marker at 27.
        for (std::size_t i = 0; i < name.size() && i < 27; ++i) {
            record[i] = static_cast<uint8_t>(name[i]);
        }
        record[27] = 0x77;
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

inline std::string Padded(int value, int digits) {
    std::string s = std::to_string(value);
    // Pads but never cuts: Padded(12, 5) is 00012 and Padded(1234, 3) stays 1234. The maximum with
    // 0 keeps a negative difference from turning into a huge length.
    return std::string(static_cast<std::size_t>(std::max<int>(0, digits - int(s.size()))), '0') + s;
}

inline std::string ImageName(int object, int entry, int field) {
    // Object 0, entry 1, field 3 gives 00000001.003.
    return Padded(object, 3) + Padded(entry, 5) + "." + Padded(field, 3);
}

inline std::string EntryFileName(int object) {
    return "obj" + Padded(object, 5) + ".pim";
}

}  // namespace vtlimage::testing
