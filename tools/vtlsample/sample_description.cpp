/*
 * Turns a line-based text description into a SampleData tree and offers lookups by name in the
 * result. Each line is split into words, and its first word picks the statement that appends to
 * the tree. Nesting comes from order alone: a field or item joins the last category, a text or
 * image the last item, a shape the last picture, and a linked pair the last link. Names that refer
 * to other entries, as in calendars, reports and links, are stored as written without being looked
 * up. The first mistake throws with its line number, so a caller gets a whole tree or none.
 */
#include "tools/vtlsample/sample_description.h"

#include <charconv>
#include <map>
#include <stdexcept>

namespace vtlsample {

namespace {

// A line in words: bare words and "quoted texts" (with \" \\ and \n, which is a line break).
std::vector<std::string> Words(const std::string& line, int number) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // The carriage return counts as a blank, so files with CR LF line ends read the same as
        // those with LF.
        if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
            ++at;
            continue;
        }
        // A # starts a comment only where a word would start; inside a bare word or a quoted text
        // it is an ordinary character.
        if (line[at] == '#') {
            break;
        }
        std::string word;
        if (line[at] == '"') {
            ++at;
            while (at < line.size() && line[at] != '"') {
                // A backslash that is the last character of the line has nothing to escape and is
                // kept as text; the line then fails below for lack of a closing quote.
                if (line[at] == '\\' && at + 1 < line.size()) {
                    const char e = line[++at];
                    // The line break is stored as CR LF. Any other escaped character stands for
                    // itself, which covers \" and \\.
                    word += e == 'n' ? std::string("\r\n") : std::string(1, e);
                } else {
                    word.push_back(line[at]);
                }
                ++at;
            }
            if (at >= line.size()) {
                throw std::runtime_error("line " + std::to_string(number) +
                                         ": a quoted text does not end");
            }
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                word.push_back(line[at++]);
            }
        }
        // A quoted "" arrives here as an empty word and still counts, so a value can be given as
        // empty.
        words.push_back(std::move(word));
    }
    return words;
}

// Holds the tree built so far and the words and number of the current line, which the statement
// methods and the error messages share. One reader serves one Read, since Read moves the tree out.
class Reader {
  public:
    SampleData Read(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) {
            ++line_;
            words_ = Words(line, line_);
            // Blank and comment lines give no words. Skipping them is what lets Statement and the
            // messages use words_[0] unchecked.
            if (!words_.empty()) {
                Statement();
            }
        }
        return std::move(data_);
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("line " + std::to_string(line_) + ": " + what);
    }
    const std::string& Word(std::size_t i) const {
        if (i >= words_.size()) {
            Fail("'" + words_[0] + "' needs more values");
        }
        return words_[i];
    }
    // The whole word must be a decimal int: "-5" passes, while "12x", "+5", an empty word and a
    // value beyond int all fail.
    int Number(std::size_t i) const {
        const std::string& w = Word(i);
        int value = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (ec != std::errc() || end != w.data() + w.size()) {
            Fail("'" + w + "' is not a number");
        }
        return value;
    }
    // The reference points into a vector, so it holds only until the next category is added.
    Category& CurrentCategory() {
        if (data_.categories.empty()) {
            Fail("'" + words_[0] + "' stands before any category");
        }
        return data_.categories.back();
    }
    Item& CurrentItem() {
        Category& c = CurrentCategory();
        if (c.items.empty()) {
            Fail("'" + words_[0] + "' stands before any item");
        }
        return c.items.back();
    }
    Picture& CurrentPicture() {
        Item& item = CurrentItem();
        if (item.pictures.empty()) {
            Fail("'" + words_[0] + "' stands before any image");
        }
        return item.pictures.back();
    }

    void Statement() {
        // How many numbers follow each shape keyword, before its colour and text.
        static const std::map<std::string, int> shapeNumbers = {
            {"fill", 0},     {"rect", 4}, {"frame", 4}, {"circle", 3},
            {"triangle", 6}, {"line", 4}, {"bars", 4},  {"letters", 3},
        };
        const std::string& keyword = words_[0];
        if (keyword == "category" || keyword == "deleted-category") {
            data_.categories.push_back(Category{Word(1), keyword != "category", {}, {}});
        } else if (keyword == "field") {
            FieldStatement();
        } else if (keyword == "item" || keyword == "deleted-item") {
            CurrentCategory().items.push_back(Item{Word(1), keyword != "item", {}, {}});
        } else if (keyword == "text") {
            CurrentItem().texts.emplace_back(Word(1), Word(2));
        } else if (keyword == "image") {
            ImageStatement();
        } else if (auto shape = shapeNumbers.find(keyword); shape != shapeNumbers.end()) {
            ShapeStatement(shape->second);
        } else if (keyword == "calendar") {
            data_.calendars.push_back(Calendar{Word(1), Word(2), Word(3), Word(4)});
        } else if (keyword == "report") {
            Report r{Word(1), Word(2), {}};
            // Word(2) has already proved that there are three words, so begin() + 3 is at most
            // end(); a report with just a name and category gets no columns.
            r.columns.assign(words_.begin() + 3, words_.end());
            if (r.columns.size() > 4) {
                Fail("a report has at most 4 columns");
            }
            data_.reports.push_back(std::move(r));
        } else if (keyword == "import") {
            data_.imports.push_back(Import{Word(1), Word(2), Word(3)});
        } else if (keyword == "transfer") {
            data_.transfers.push_back(Transfer{Word(1), Word(2)});
        } else if (keyword == "link") {
            data_.links.push_back(Link{Word(1), Word(2), {}});
        } else if (keyword == "linked") {
            if (data_.links.empty()) {
                Fail("'linked' stands before any link");
            }
            data_.links.back().items.emplace_back(Word(1), Word(2));
        } else if (keyword == "dictionary") {
            data_.dictionary.insert(data_.dictionary.end(), words_.begin() + 1, words_.end());
        } else {
            Fail("unknown keyword '" + keyword + "'");
        }
    }

    void FieldStatement() {
        static const std::map<std::string, uint8_t> types = {
            {"text", kTextField},   {"date", kDateField}, {"number", kNumberField},
            {"image", kImageField}, {"time", kTimeField},
        };
        Field f;
        f.number = Number(1);
        f.name = Word(2);
        auto type = types.find(Word(3));
        if (type == types.end()) {
            Fail("unknown field type '" + Word(3) + "'");
        }
        f.type = type->second;
        if (words_.size() > 4) {
            if (Word(4) != "lines") {
                Fail("'" + Word(4) + "' is not 'lines'");
            }
            f.lines = Number(5);
        }
        if (f.number < 2 || f.number > 31) {
            Fail("field numbers are 2 to 31");
        }
        CurrentCategory().fields.push_back(std::move(f));
    }

    // image FIELD PLANES WIDTHxHEIGHT
    void ImageStatement() {
        Picture p;
        p.field = Word(1);
        p.planes = Number(2);
        const std::string& size = Word(3);
        const std::size_t x = size.find('x');
        if (x == std::string::npos) {
            Fail("an image's size is WIDTHxHEIGHT");
        }
        // An empty part fails too, so "x480" and "640x" are refused. "640x480" splits at index 3
        // into "640" and "480"; in "10x20x30" the second part is "20x30", which fails at its x.
        auto parse = [this](std::string_view w) {
            int value = 0;
            auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
            if (ec != std::errc() || end != w.data() + w.size() || value < 1 || value > 1024) {
                Fail("an image's width and height are 1 to 1024");
            }
            return value;
        };
        p.width = parse(std::string_view(size).substr(0, x));
        p.height = parse(std::string_view(size).substr(x + 1));
        if (p.planes != 1 && p.planes != 3 && p.planes != 4) {
            Fail("an image has 1, 3 or 4 planes");
        }
        CurrentItem().pictures.push_back(std::move(p));
    }

    // KIND NUMBERS... [COLOUR] [TEXT]
    void ShapeStatement(int numbers) {
        Shape s;
        s.kind = words_[0];
        for (int i = 0; i < numbers; ++i) {
            s.numbers.push_back(Number(1 + static_cast<std::size_t>(i)));
        }
        // The first word after the numbers. For "rect 1 2 3 4 red" it is 5, the colour; for
        // letters it is 4, with the text at 5.
        const std::size_t next = 1 + static_cast<std::size_t>(numbers);
        if (s.kind != "bars") {
            s.colour = Word(next);
        }
        if (s.kind == "letters") {
            s.text = Word(next + 1);
        }
        CurrentPicture().shapes.push_back(std::move(s));
    }

    SampleData data_;
    std::vector<std::string> words_;
    int line_ = 0;
};

}  // namespace

// A fresh reader for each call starts line numbers at 1 and shares nothing with earlier calls.
SampleData ReadDescription(std::istream& in) {
    return Reader().Read(in);
}

// The first match in description order wins. The pointer leads into category.fields and is valid
// only while that vector is unchanged.
const Field* FindField(const Category& category, const std::string& name) {
    for (const Field& f : category.fields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// Deleted categories are searched and counted as well, so a category after a deleted one keeps its
// place: with one deleted category first, the next is 1.
int FindCategory(const SampleData& data, const std::string& name) {
    for (std::size_t i = 0; i < data.categories.size(); ++i) {
        if (data.categories[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// As with categories, deleted items take up a number, and the first of several equal names is
// found.
int FindItem(const Category& category, const std::string& name) {
    for (std::size_t i = 0; i < category.items.size(); ++i) {
        if (category.items[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace vtlsample
