/*
 * Renders one sample usage page twice, as plain text and as troff source, and checks both results
 * by looking for exact fragments. Sample() builds the shared page, and Lines() splits a rendering
 * so that rules about line length, line ends and leading dots can be checked line by line. A
 * failed fragment check prints the whole rendering, so the nearest wrong text can be read from the
 * failure message.
 */
#include "platform/usage/usage_page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace usage {
namespace {

// The entries are picked for their edge cases: a paragraph longer than one line, a term as wide as
// its column, backslashes, a lone dash, and example lines that begin with a quote or with spaces
// and a dot. Changing a string here means changing the fragments expected in both tests.
Page Sample() {
    Page page;
    page.name = "tool";
    page.summary = "do a thing";
    page.synopsis = {"[--] [FILE]", "--list FILE..."};
    page.sections = {
        {"Options",
         {Paragraph("Options come first. A long paragraph that goes on and on so that it must "
                    "be wrapped before the seventy-ninth column of the terminal is reached."),
          Item("-h, --help", "print this help and exit"),
          Item("--floppy X=DIR[,DIR...]", "a term too long for its column"),
          Item("--path DOSPATH;...", "C:\\WINDOWS and a - dash")}},
        {"Examples", {Example("tool --x C:\\A \\\n    .hidden\n\n'quoted")}},
    };
    return page;
}

// The newlines are dropped, and a newline at the very end adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(PlainText, SynopsisSummaryVersionAndAlignedItems) {
    const std::string text = PlainText(Sample());
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Usage: tool [--] [FILE]");
    EXPECT_EQ(lines[1], "       tool --list FILE...");
    EXPECT_EQ(lines[2], "Do a thing.");
    EXPECT_EQ(lines[3], "tool (Vantrel disk tools) " + std::string(ProjectVersion()));
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
    }
    // Descriptions start at column 25: two spaces, "-h, --help" (10) and 13 more spaces. The
    // --floppy term is 23 long, so with its indent it fills all 25 and its description has to move
    // to the next line.
    for (const char* expected : {
             "\nOptions:\n  Options come first.",
             "reached.\n\n  -h, --help             print this help and exit\n",
             "\n  --floppy X=DIR[,DIR...]\n                         a term too long",
             "\n  --path DOSPATH;...     C:\\WINDOWS and a - dash\n",
             "\nExamples:\n    tool --x C:\\A \\\n        .hidden\n\n    'quoted\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
    }
}

TEST(Troff, HeaderSectionsAndEscapes) {
    const std::string page = Troff(Sample());
    for (const char* expected : {
             ".TH TOOL 1 \"\" \"Vantrel disk tools ",
             ".SH NAME\ntool \\- do a thing\n",
             ".SH SYNOPSIS\n\\fBtool\\fR [\\-\\-] [FILE]\n.br\n\\fBtool\\fR \\-\\-list FILE...\n",
             ".SH OPTIONS\n.PP\nOptions come first.",
             "seventy-ninth",  // a hyphen inside a word stays one
             ".TP\n\\fB\\-h,\\fR \\fB\\-\\-help\\fR\nprint this help and exit\n",
             ".TP\n\\fB\\-\\-floppy\\fR \\fIX=DIR[,DIR...]\\fR\n",
             "C:\\eWINDOWS and a \\- dash\n",
             ".SH EXAMPLES\n.PP\n.RS 4\n.nf\ntool \\-\\-x C:\\eA \\e\n    "
             ".hidden\n\n\\&'quoted\n.fi\n.RE\n",
         }) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\nin:\n" << page;
    }
    // No line begins with a control character it did not mean.
    for (const std::string& line : Lines(page)) {
        // An apostrophe can also begin a troff request; that case is covered by the expected
        // \&'quoted above, not by this loop.
        if (!line.empty() && line[0] == '.') {
            EXPECT_TRUE(line.rfind(".TH ", 0) == 0 || line.rfind(".SH ", 0) == 0 || line == ".PP" ||
                        line == ".TP" || line == ".br" || line == ".nh" || line == ".RS 4" ||
                        line == ".RE" || line == ".nf" || line == ".fi")
                << line;
        }
    }
}

}  // namespace
}  // namespace usage
