/*
 * Checks how bytes become JSON strings and how the calls on a Transcript become the lines of a
 * file. The first test feeds JsonString alone, the second records a few events through an open
 * Transcript and compares the whole file as text. The file is read only after the inner scope has
 * destroyed the Transcript.
 */
#include "platform/frontend/batch/transcript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace batch {
namespace {

TEST(Transcript, JsonStringEscapes) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line1\r\nline2", R"("line1\r\nline2")"},
        {std::string("\x01\x1f\x7f\t", 4), R"("\u0001\u001f\u007f\t")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\xE9", "\"\xC3\xA9\""},                        // e acute
        {"\xA0\xFF", "\"\xC2\xA0\xC3\xBF\""},            // no-break space, y diaeresis
        {"\x80", "\"\xE2\x82\xAC\""},                    // euro sign
        {"\x93q\x94", "\"\xE2\x80\x9Cq\xE2\x80\x9D\""},  // curly quotes
        {"\x81\x8D\x8F\x90\x9D", R"("\u0081\u008d\u008f\u0090\u009d")"},
        {"\x9F", "\"\xC5\xB8\""},  // Y diaeresis
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonString(c.bytes), c.json);
    }
}

TEST(Transcript, WritesOneObjectALine) {
    // The process id in the name keeps runs side by side apart.
    auto path = std::filesystem::path(testing::TempDir()) /
                ("transcript_" + std::to_string(::getpid()) + ".jsonl");
    {
        Transcript t;
        ASSERT_TRUE(t.Open(path.string()));
        // The style is written in decimal: 0x31 comes out as 49.
        t.Box("Install", "Make sure\r\n\"A\"", 0x31, "OK");
        t.Wait("QXINSTALL", {{101, "C:\\VANTREL"}, {-1, ""}}, {"set 101 \"x\"", "click 1"});
        t.Wait("EMPTY", {}, {});
        t.End(3);
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(
        all.str(),
        "{\"event\":\"box\",\"caption\":\"Install\",\"text\":\"Make "
        "sure\\r\\n\\\"A\\\"\",\"style\":49,\"answer\":\"OK\"}\n"
        "{\"event\":\"wait\",\"window\":\"QXINSTALL\",\"controls\":{\"101\":\"C:\\\\VANTREL\","
        "\"-1\":\"\"},\"actions\":[\"set 101 \\\"x\\\"\",\"click 1\"]}\n"
        "{\"event\":\"wait\",\"window\":\"EMPTY\",\"controls\":{},\"actions\":[]}\n"
        "{\"event\":\"end\",\"status\":3}\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace batch
