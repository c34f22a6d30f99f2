// The sample data's tools: code page 1252 both ways, descriptions and their mistakes, and
// pictures split into the planes of an old image.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/ansi_text/ansi_text.h"
#include "tools/vtlsample/picture.h"
#include "tools/vtlsample/sample_description.h"

namespace {

// Each pair in the table is checked in both directions, so it can hold only text that survives the
// round trip; what converts one way or not at all is tested after the loop.
TEST(AnsiTextTest, CodePage1252BothWays) {
    struct Case {
        std::string ansi;
        std::string utf8;
    };
    // Where a letter from a to f follows a byte escape, the literal is split: in "\x93blue" the b
    // would be read as another hex digit of the escape.
    const std::vector<Case> cases = {
        {"plain text\r\n", "plain text\r\n"},
        {"caf\xE9", "caf\xC3\xA9"},              // é
        {"95 000 \x80", "95 000 \xE2\x82\xAC"},  // €
        {"\x93"
         "blue\x94",
         "\xE2\x80\x9C"
         "blue\xE2\x80\x9D"},              // “ ”
        {"a \x96 b", "a \xE2\x80\x93 b"},  // –
        {"\xFF", "\xC3\xBF"},              // ÿ
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ansi_text::ToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(ansi_text::FromUtf8(c.utf8), std::optional<std::string>(c.ansi));
    }
    // The code page leaves 0x81 undefined; characters it lacks and bytes that are not UTF-8 have
    // no form in it.
    EXPECT_EQ(ansi_text::ToUtf8("\x81"), "\xEF\xBF\xBD");
    // U+FFFD is what ToUtf8 writes for an undefined byte, but it must not turn back into one.
    EXPECT_EQ(ansi_text::FromUtf8("\xEF\xBF\xBD"), std::nullopt);
    // Well-formed UTF-8 for U+03A9, so the refusal comes from the code page and not from the
    // decoding.
    EXPECT_EQ(ansi_text::FromUtf8("\xCE\xA9"), std::nullopt);  // Ω
    EXPECT_EQ(ansi_text::FromUtf8("\xC3"), std::nullopt);
    // A continuation byte with no lead before it, though as a code page byte the same value is the
    // euro sign.
    EXPECT_EQ(ansi_text::FromUtf8("\x80"), std::nullopt);
}

TEST(SampleDescriptionTest, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The whole message is compared, so its wording and its line number are both fixed here. Lines
    // count from 1: in the image cases the faulty statement stands third, after its category and
    // item.
    const std::vector<Case> cases = {
        {"category \"A\"\n  colour 1\n", "line 2: unknown keyword 'colour'"},
        {"category \"A\"\n  field 1 \"X\" text\n", "line 2: field numbers are 2 to 31"},
        {"category \"A\"\n  field 2 \"X\" colour\n", "line 2: unknown field type 'colour'"},
        {"item \"A\"\n", "line 1: 'item' stands before any category"},
        {"category \"A\n", "line 1: a quoted text does not end"},
        {"category \"A\"\nitem \"B\"\nimage \"P\" 2 8x8\n",
         "line 3: an image has 1, 3 or 4 planes"},
        {"category \"A\"\nitem \"B\"\nimage \"P\" 1 0x8\n",
         "line 3: an image's width and height are 1 to 1024"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            vtlsample::ReadDescription(in);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no mistake found in " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(SampleDescriptionTest, ReadsCategoriesItemsAndPictures) {
    std::istringstream in(
        "# a comment\n"
        "category \"Houses\"\n"
        "  field 3 \"Notes\" text lines 4\n"
        "  field 4 \"Picture\" image\n"
        "  item \"Cottage\"   # a comment after a statement\n"
        "    text \"Notes\" \"one\\ntwo \\\"three\\\"\"\n"
        "    image \"Picture\" 3 11x7\n"
        "      fill blue\n"
        "      letters 1 0 1 yellow \"A\"\n"
        "  deleted-item \"Barn\"\n"
        "deleted-category \"Old\"\n"
        "link \"Houses\" \"Houses\"\n"
        "  linked \"Cottage\" \"Cottage\"\n");
    const vtlsample::SampleData data = vtlsample::ReadDescription(in);
    // The sizes are asserted, not just expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(data.categories.size(), 2u);
    const vtlsample::Category& houses = data.categories[0];
    EXPECT_FALSE(houses.deleted);
    EXPECT_TRUE(data.categories[1].deleted);
    ASSERT_EQ(houses.fields.size(), 2u);
    EXPECT_EQ(houses.fields[0].lines, 4);
    EXPECT_EQ(houses.fields[1].type, vtlsample::kImageField);
    ASSERT_EQ(houses.items.size(), 2u);
    EXPECT_TRUE(houses.items[1].deleted);
    ASSERT_EQ(houses.items[0].texts.size(), 1u);
    EXPECT_EQ(houses.items[0].texts[0].second, "one\r\ntwo \"three\"");
    ASSERT_EQ(houses.items[0].pictures.size(), 1u);
    EXPECT_EQ(houses.items[0].pictures[0].shapes.size(), 2u);
    // Deleted entries keep their place in the order, and the Find functions return that place,
    // counted from 0.
    EXPECT_EQ(vtlsample::FindItem(houses, "Barn"), 1);
    EXPECT_EQ(vtlsample::FindCategory(data, "Old"), 1);
    ASSERT_EQ(data.links.size(), 1u);
    EXPECT_EQ(data.links[0].items.size(), 1u);
}

// A pixel's colour index is spread over the planes: bit 0 goes to plane 0, bit 1 to plane 1, bit 2
// to plane 2. Magenta, index 5 (binary 101), therefore marks planes 0 and 2 but not plane 1.
TEST(PictureTest, ColourIndexesGoIntoThePlanesBitByBit) {
    vtlsample::Picture p;
    p.planes = 3;
    p.width = 17;  // three bytes of pixels, four bytes a row: rows of whole words
    p.height = 2;
    p.shapes = {{"fill", {}, "black", ""},
                {"rect", {0, 0, 1, 1}, "red", ""},      // index 1
                {"rect", {8, 1, 1, 1}, "magenta", ""},  // index 5
                {"rect", {16, 0, 1, 1}, "white", ""}};  // index 7
    const std::vector<uint8_t> indexes = vtlsample::Draw(p);
    EXPECT_EQ(indexes[0], 1);
    // Draw gives one byte a pixel with no padding between rows, so row 1 starts at 17.
    EXPECT_EQ(indexes[17 + 8], 5);
    EXPECT_EQ(indexes[16], 7);
    EXPECT_EQ(vtlsample::WidthBytes(17), 4);
    const std::vector<uint8_t> planes = vtlsample::Planes(p, indexes);
    ASSERT_EQ(planes.size(), 3u * 4 * 2);
    // Plane 0 (red): pixel 0 and pixel 16 of row 0, pixel 8 of row 1.
    EXPECT_EQ(planes[0], 0x80);
    // The leftmost pixel of a byte is its highest bit. Pixel 16 falls in byte 16 / 8 = 2 with
    // remainder 0, hence 0x80.
    EXPECT_EQ(planes[2], 0x80);
    EXPECT_EQ(planes[4 + 1], 0x80);
    // Plane 1 (green): pixel 16 of row 0 only.
    EXPECT_EQ(planes[8 + 0], 0x00);
    // Planes follow one another, 8 bytes each (4 a row, 2 rows), so plane 1 starts at 8 and plane
    // 2 at 16.
    EXPECT_EQ(planes[8 + 2], 0x80);
    EXPECT_EQ(planes[8 + 4 + 1], 0x00);
    // Plane 2 (blue): pixel 16 of row 0 and pixel 8 of row 1.
    EXPECT_EQ(planes[16 + 2], 0x80);
    EXPECT_EQ(planes[16 + 4 + 1], 0x80);
    EXPECT_EQ(planes[16 + 0], 0x00);

    p.shapes.push_back({"fill", {}, "darkred", ""});  // a colour of sixteen, not of eight
    // The picture still has 3 planes, so a colour outside their eight must be refused.
    EXPECT_THROW(vtlsample::Draw(p), std::runtime_error);
}

}  // namespace
