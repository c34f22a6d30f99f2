// The lines of a list of temporary files: each file named by its drive's host directory and the
// path below it, escaped so that any name stays one line, and nothing else read as a file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/leftover_list.h"

namespace win::leftover {
namespace {

TEST(LeftoverList, LinesNameFilesByTheirDriveAndThePathBelowIt) {
    ListedFile made;
    made.device = 2049;
    made.inode = 77;
    made.root = "/srv/drive c";
    made.below = "WINDOWS/WIN.INI";
    EXPECT_EQ(FormatLine(made), "2049 77 /srv/drive%20c WINDOWS/WIN.INI\n");
    ListedFile partial;
    partial.byName = true;
    partial.root = "/a\nb%";
    partial.below = "~00GYM07.$$$";
    EXPECT_EQ(FormatLine(partial), "- /a%0Ab%25 ~00GYM07.$$$\n");
    const std::vector<ListedFile> files = ParseList(FormatLine(made) + FormatLine(partial));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].root, made.root);
    EXPECT_EQ(files[0].below, made.below);
    EXPECT_EQ(files[0].device, 2049u);
    EXPECT_EQ(files[0].inode, 77u);
    EXPECT_FALSE(files[0].byName);
    EXPECT_TRUE(files[1].byName);
    EXPECT_EQ(files[1].root, partial.root);
}

TEST(LeftoverList, LinesThatNameNothingForSureAreLeftOut) {
    const std::vector<std::string> refused = {
        "",
        "- relative WIN.INI",                 // a root that is not absolute
        "- /root ../etc/passwd",              // a way out of the root
        "- /root WINDOWS/../../x",            // and one further down
        "- /root WINDOWS//WIN.INI",           // an empty part
        "- /root ./WIN.INI",                  // a part that is "."
        "- /root /etc/passwd",                // a path below that is absolute
        "- /root a%00b",                      // a zero byte
        "- /root a%2",                        // an escape cut short
        "- /root a%zz",                       // an escape that is no number
        "1 2 /root",                          // no path below
        "x 2 /root WIN.INI",                  // no device
        "1 -2 /root WIN.INI",                 // no inode
        "99999999999999999999999 2 /root a",  // a device too large
        "1 2 /root a b",                      // a word too many
        "1  2 /root a",                       // two blanks
        "- /root a\tb",                       // a raw control character
    };
    for (const std::string& line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseLine(line).has_value());
    }
    // A last line without its end is cut short: it names nothing.
    EXPECT_TRUE(ParseList("1 2 /root WIN.INI").empty());
    EXPECT_EQ(ParseList("junk\n1 2 /root WIN.INI\n").size(), 1u);
}

}  // namespace
}  // namespace win::leftover
