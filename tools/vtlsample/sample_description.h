// The readable description of a sample data directory: its categories with their fields, items,
// texts and pictures, and the calendar, report, import, transfer and link settings that go with
// them. See samples/data/sample-data.txt for the language.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace vtlsample {

// The field types that the converters look at.
inline constexpr uint8_t kTextField = 0;
inline constexpr uint8_t kDateField = 2;
inline constexpr uint8_t kNumberField = 4;
inline constexpr uint8_t kImageField = 13;
inline constexpr uint8_t kTimeField = 14;

struct Field {
    int number = 0;  // 2 to 31: fields 0 and 1 belong to the program
    std::string name;
    uint8_t type = kTextField;
    int lines = 1;  // a text field of more lines keeps its texts in a MED file
};

// One shape of a picture, drawn in order over the ones before it.
struct Shape {
    std::string kind;  // fill, rect, frame, circle, triangle, line, bars, letters
    std::vector<int> numbers;
    std::string colour;  // a colour name of the picture's palette; empty for bars
    std::string text;    // letters only
};

struct Picture {
    std::string field;  // the image field it belongs to
    int planes = 1;     // 1, 3 or 4
    int width = 0;
    int height = 0;
    std::vector<Shape> shapes;
};

struct Item {
    std::string name;
    bool deleted = false;
    std::vector<std::pair<std::string, std::string>> texts;  // field name, text (UTF-8)
    std::vector<Picture> pictures;
};

struct Category {
    std::string name;
    bool deleted = false;
    std::vector<Field> fields;
    std::vector<Item> items;
};

struct Calendar {
    std::string category, date, start, end;  // the fields of the category it uses
};

struct Report {
    std::string name, category;
    std::vector<std::string> columns;  // fields of the category, at most 4
};

struct Import {
    std::string name, source, category;
};

struct Transfer {
    std::string name, directory;
};

struct Link {
    std::string from, to;                                    // categories
    std::vector<std::pair<std::string, std::string>> items;  // an item of each, linked
};

struct SampleData {
    std::vector<Category> categories;
    std::vector<Calendar> calendars;
    std::vector<Report> reports;
    std::vector<Import> imports;
    std::vector<Transfer> transfers;
    std::vector<Link> links;
    std::vector<std::string> dictionary;  // the words of LOCAL.DIC
};

// Reads a description; throws std::runtime_error naming the line of the first mistake.
SampleData ReadDescription(std::istream& in);

// The field of a category by name; nullptr when it has none of that name.
const Field* FindField(const Category& category, const std::string& name);
// The number of a category (its record in objects.pim) by name; -1 when there is none.
int FindCategory(const SampleData& data, const std::string& name);
// The number of an item of a category (its entry) by name; -1 when there is none.
int FindItem(const Category& category, const std::string& name);

}  // namespace vtlsample
