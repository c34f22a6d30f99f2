// The readers of the data files' bytes, each checking what it reads: objects.pim in either
// layout, an entry file's items, an item's text in a MED file, and an image in the old planar
// or the new bitmap form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vtlexport {

using ConstBytes = std::span<const std::byte>;

struct FieldView {
    int number = 0;
    std::string name;  // code page 1252
    int type = 0;
    int lines = 1;
};

struct ObjectView {
    int number = 0;
    int state = 0;     // byte 0 of the header: 0 empty slot, 1 deleted, else live
    std::string name;  // code page 1252
    int entryCount = 0;
    std::vector<FieldView> fields;  // the defined ones
};

struct ObjectsView {
    std::string format;  // "1.0" or "1.1"
    std::vector<ObjectView> objects;
    std::string problem;  // why records at the end were left out; empty when none were
};

// objects.pim: the 1.1 layout under the 1.1 signature, the 1.0 layout under the 1.0 signature
// (or the 1.1 layout where a conversion stopped before it stamped the file). nullopt (reason
// filled) when it carries neither signature.
std::optional<ObjectsView> ReadObjects(ConstBytes file, std::string& reason);

struct EntryView {
    int number = 0;
    int state = 0;  // 0 empty, 1 deleted, else live
    std::string name;
};

// The first entryCount items of an entry file; problem says why it holds fewer.
std::vector<EntryView> ReadEntries(ConstBytes file, int entryCount, std::string& problem);

// The text of entry `entry` in a MED file of an object of entryCount entries: nullopt with an
// empty reason when the entry has none, nullopt with a reason when the file is damaged there.
std::optional<std::string> ReadTextItem(ConstBytes file, int entryCount, int entry,
                                        std::string& reason);

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue of each pixel, rows top first
    std::string form;          // "old, 3 planes", "new, 4 bits"
};

// The picture of an image file, old or new, in the colours the conversion gives it; nullopt
// (reason filled) when it is not an image file that can be read.
std::optional<Pixels> DecodeImage(ConstBytes file, std::string& reason);

}  // namespace vtlexport
