// What a Vantrel data directory holds, as the exporter reads it: its categories with their
// fields, each live item with its image and text files, and the files found damaged, with why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vtlexport {

struct FieldEntry {
    int number = 0;
    std::string name;  // UTF-8
    int type = 0;      // the field type of the data files
    int lines = 1;     // lineCount
};

// The field types by name: "text", "date", "number", "image", "time", else "type N".
std::string FieldTypeName(int type);

struct ImageEntry {
    std::string field;  // the image field's name
    std::string file;   // the image file's name in the directory
    std::string form;   // "old, 3 planes", "new, 4 bits"
    int width = 0;
    int height = 0;
    std::string png;  // its PNG, relative to the output directory; empty until written
};

struct TextEntry {
    std::string field;  // the text field's name
    std::string file;   // the MED file's name in the directory
    std::string text;   // UTF-8
    std::string path;   // its text file, relative to the output directory; empty until written
};

struct ItemEntry {
    int number = 0;
    std::string name;  // UTF-8
    std::vector<ImageEntry> images;
    std::vector<TextEntry> texts;
};

struct CategoryEntry {
    int number = 0;
    std::string name;  // UTF-8
    std::vector<FieldEntry> fields;
    std::vector<ItemEntry> items;  // live items only
};

struct DamagedFile {
    std::string file;  // its name in the directory
    std::string reason;
};

struct Catalogue {
    std::string format;  // "1.0" or "1.1": the layout objects.pim was read in
    std::vector<CategoryEntry> categories;
    std::vector<DamagedFile> damaged;
};

// Reads the catalogue of the data directory dir, which it only reads. Images are checked as
// they are read (a damaged one is listed in damaged and left out of its item). nullopt (error
// filled) when dir has no objects.pim that can be read.
std::optional<Catalogue> ReadCatalogue(const std::filesystem::path& dir, std::string& error);

}  // namespace vtlexport
