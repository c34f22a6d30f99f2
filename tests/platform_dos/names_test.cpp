// 8.3 names and DOS wildcard matching.
#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Runs IsValidName83 and MatchesPattern over tables of literal strings. The tests share no state
// and touch no files, so a row can be added or moved freely. EXPECT_EQ lets the loop go on after a
// wrong row, and the streamed strings tell which row it was.
struct NameCase {
    const char* name;
    bool valid;
};

// The limits are eight characters before the dot and three after, so "12345678.123" is the longest
// form that passes. The dot is optional, but once present it needs text on both sides, and a
// second one is refused. Wildcards are not valid in a name, though MatchesPattern takes them in a
// pattern.
TEST(Names, ValidName83) {
    const NameCase cases[] = {
        {"A", true},
        {"README", true},
        {"README.TXT", true},
        {"readme.txt", true},
        {"12345678.123", true},
        {"A-B_C~1.$$$", true},
        {"NAME!#%", true},
        {"123456789", false},      // name part too long
        {"12345678.1234", false},  // extension too long
        {"", false},
        {".", false},
        {"..", false},
        {".HIDDEN", false},
        {"NAME.", false},
        {"A.B.C", false},
        {"MY FILE", false},
        {"A+B", false},
        {"A,B", false},
        {"A;B", false},
        {"A=B", false},
        {"A[B]", false},
        {"A*", false},
        {"A?", false},
        {"A\\B", false},
        {"A/B", false},
        {"A:B", false},
        {"A|B", false},
        {"A<B", false},
        {"A\"B", false},
        {"A\tB", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(IsValidName83(c.name), c.valid) << c.name;
    }
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Names, MatchesPatternAsDosDid) {
    const MatchCase cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "README", true},  // no extension
        {"*.*", "A", true},
        {"*", "README", true},
        {"*", "README.TXT", false},  // "*" leaves the extension blank
        {"*.TXT", "readme.txt", true},
        {"*.TXT", "README.TX", false},
        {"*.TXT", "README", false},
        {"*.T*", "A.TXT", true},
        {"*.T*", "A.T", true},
        {"*.T*", "A.DOC", false},
        {"R*.*", "README.TXT", true},
        {"R*.*", "XREADME.TXT", false},
        {"R*E.TXT", "README.TXT", true},  // "*" fills the rest of its part: the E is ignored
        {"R*E.TXT", "RX.TXT", true},
        {"README.*", "README", true},
        {"README.*", "README.C", true},
        {"README.*", "READMEX.C", false},
        {"?.TXT", "A.TXT", true},
        {"?.TXT", "AB.TXT", false},
        {"??.TXT", "A.TXT", true},  // "?" also matches the blank after a short name
        {"A?C.D", "ABC.D", true},
        {"A?C.D", "AC.D", false},
        {"FILE?.*", "FILE1.DAT", true},
        {"FILE?.*", "FILE.DAT", true},
        {"FILE?.*", "FILE12.DAT", false},
        {"????????.???", "ABCDEFGH.IJK", true},
        {"????????.???", "X", true},
        {"INSTALL.INF", "install.inf", true},
        {"INSTALL.INF", "INSTALL.IN", false},
        {"INSTALL", "INSTALL.INF", false},
        {"LONGNAME1.TXT", "LONGNAME.TXT", true},  // beyond eight characters is ignored
        {".*", "README", false},
        {"*.*", ".HIDDEN", false},
        {"*.*", "TOOLONGNAME.TXT", false},  // not an 8.3 name
        {"*.*", "A.B.C", false},
        {"", "A", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace dos::testing
