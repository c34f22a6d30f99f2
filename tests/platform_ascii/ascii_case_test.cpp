/*
 * Checks folding of letter case for single characters and a string, then compares pairs of strings
 * with case ignored, putting each pair through both the equality and the ordering function.
 */
#include "platform/ascii/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ascii {
namespace {

TEST(AsciiCase, FoldsLettersOnly) {
    EXPECT_EQ(ToUpper('a'), 'A');
    EXPECT_EQ(ToUpper('z'), 'Z');
    EXPECT_EQ(ToUpper('A'), 'A');
    EXPECT_EQ(ToUpper('{'), '{');
    EXPECT_EQ(ToUpper('\xE4'), '\xE4');
    EXPECT_EQ(ToLower('Q'), 'q');
    EXPECT_EQ(ToLower('@'), '@');
    EXPECT_EQ(Upper("win.ini ~1"), "WIN.INI ~1");
}

TEST(AsciiCase, ComparesWithoutRegardToCase) {
    struct Case {
        std::string_view a, b;
        bool equal, less;
    };
    // Bytes compare as unsigned, so "Z" sorts before 0x80. Letters compare in upper case: "a"
    // counts as 0x41, below "[" at 0x5B, so "[" is not less.
    const Case cases[] = {{"install.inf", "INSTALL.INF", true, false},
                          {"", "", true, false},
                          {"abc", "abd", false, true},
                          {"ABC", "abcd", false, true},
                          {"abcd", "ABC", false, false},
                          {"\xE4", "\xC4", false, false},
                          {"Z", "\x80", false, true},
                          {"[", "a", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(LessNoCase(c.a, c.b), c.less) << c.a << " " << c.b;
    }
}

}  // namespace
}  // namespace ascii
