// Every error the script reader raises, each from a small broken script, checked for its exact
// message text and line number.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/script/records.h"
#include "install/script/script_reader.h"
#include "tests/install_script/script_machine.h"

namespace install::testing {
namespace {

// Three lines each (header, record, blank); the application has a WIN.INI label.
const std::string kApp =
    "[application]\n(\"App\", \"AppIni\", \"\", \"Title\", \"F1\", \"F2\", \"Intro\", \"\", "
    "NONE)\n\n";
// Puts together one directory record of eleven fields. The last five come from `tail`, four
// numbers and the options, and `tail` also carries the closing parenthesis, so a case can add a
// twelfth field or break the record over two lines. With key "K", path C:\A and tail "0, 0, 0, 0,
// SAVE)" the record ends in "K", "C:\A", "Status", "", 0, 0, 0, 0, SAVE).
std::string DirRecord(std::string_view key = "Key", std::string_view path = "C:\\APP",
                      std::string_view tail = "10, 10, 0, 0, NONE)") {
    // The label &Dir: is fixed because the expected texts of errors 62 and 65 quote it. Key and
    // path go in unescaped, so a double quote inside them would end the field early. The record
    // ends its own line but adds no blank one, so that calls can be chained into a longer section.
    return "(\"D\", \"&Dir:\", \"" + std::string(key) + "\", \"" + std::string(path) +
           "\", \"Status\", \"\", " + std::string(tail) + "\n";
}
const std::string kDirs = "[directory]\n" + DirRecord() + "\n";
// Four lines: two diskettes.
const std::string kDisks = "[diskette]\n(\"Disk 1\")\n(\"Disk 2\")\n\n";
// kApp + kDirs + kDisks is ten lines; a section after it starts at line 11.
const std::string kHead = kApp + kDirs + kDisks;

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// One script with the error it must raise. A script may hold further mistakes after the one under
// test, since reading is expected to end at the first error with a single box.
struct BrokenScript {
    // Becomes the last part of the GoogleTest name, so it must be unique among the cases and made
    // of letters and digits. The pointer is to a string literal, which outlives the copies
    // GoogleTest makes of the case.
    const char* name;
    // The exact bytes written to C:\INSTALL.INF. Whether the last line has a line end matters:
    // some cases leave it out to reach the end of the file inside a header, a record or a long
    // line.
    std::string script;
    // Used twice by ErrorText: it decides whether the reading prefix stands before the body, and
    // it is the number in the INFO suffix. Error 23 therefore has the prefix, while error 47 has
    // not.
    int code;
    // Where a message quotes the unread rest of the script line, the quotation includes the line
    // end, so such a body ends in "\n". Where it quotes just a word or a field, it does not. The
    // "\r" before "Maximum length" is part of the message.
    std::string body;  // the error's own text, without prefix and suffix
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of BrokenScript. Without it a failure would show the case as a dump of its bytes instead of its
// name.
void PrintTo(const BrokenScript& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BrokenScript> Cases() {
    // One character over the physical maximum of 201. The message is expected to quote all 202
    // characters, and to be the same whether or not a line end follows.
    const std::string line202(202, '#');
    const std::string piece = "#" + std::string(199, 'a') + "\\\n";
    // Some cases sit exactly on a boundary. An option field of 201 characters is quoted with the
    // rest of its line, one of 200 is read as words and quoted alone. The number 99999 does not
    // fit 16 bits and becomes 99999 - 131072 = -31073, which is what the message shows.
    // SixDirectories ends in a line that is no valid record and still expects error 61, so the
    // count is checked before the sixth record is parsed.
    return {
        // Lines and joins.
        {"PhysicalLineOver201", kApp + line202 + "\n", 9,
         "Character string too long at line 4 - " + line202 +
             ".\rMaximum length is 201 characters."},
        {"LastLineOver201WithoutLineEnd", kApp + line202, 9,
         "Character string too long at line 4 - " + line202 +
             ".\rMaximum length is 201 characters."},
        {"LogicalLineOver1001", kApp + Repeat(piece, 5) + "b\n", 9,
         "Character string too long at line 9 - #" + std::string(199, 'a') +
             "#....\rMaximum length is 1001 characters."},
        // Headers and the lines between sections.
        {"HeaderWithoutBracket", "[file\n", 2, "Bad label format in input file at line 1 - "},
        {"TextAfterHeader", "[file] x\n", 2, "Bad label format in input file at line 1 - x\n"},
        {"SpacesInSectionName", "[ application ]\n", 3,
         "Unrecognized label in input file at line 1 -  application "},
        {"LineBetweenSections", kApp + "  junk\n", 1, "Error in input file at line 4 - junk\n"},
        // Strings.
        {"StringWithoutQuote", kApp + kDirs + "[diskette]\n(Disk)\n", 4,
         "Bad string format at line 8 - Disk)\n"},
        {"StringWithoutClosingQuote", kApp + kDirs + "[diskette]\n(\"Disk)\n", 4,
         "Bad string format at line 8 - "},
        {"StringOverMaximum", kApp + kDirs + "[diskette]\n(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\") tail\n",
         9,
         "Character string too long at line 8 - \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\".\rMaximum length is "
         "25 "
         "characters."},
        // Numbers.
        {"NumberWithPlus", kHead + "[file]\n(+5, 0, \"A.EXE\", \"A.EXE\", NONE)\n", 5,
         "Invalid number at line 12 - +5, 0, \"A.EXE\", \"A.EXE\", NONE)\n"},
        {"NumberFollowedByLetters", kHead + "[file]\n(12AB, 0, \"A.EXE\", \"A.EXE\", NONE)\n", 1,
         "Error in input file at line 12 - AB, 0, \"A.EXE\", \"A.EXE\", NONE)\n"},
        // Options.
        {"OptionInLowerCase", kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", special)\n", 10,
         "Unknown rule or option at line 12 - special"},
        {"OptionTabIsNoSeparator", kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", NONE\tSPECIAL)\n",
         10, "Unknown rule or option at line 12 - NONE\tSPECIAL"},
        {"OptionFieldOver200",
         kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", " + std::string(150, 'X') + "\\\n" +
             std::string(51, 'X') + ")\n",
         10, "Unknown rule or option at line 13 - " + std::string(201, 'X') + ")\n"},
        {"OptionFieldOf200IsReadAsWords",
         kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", " + std::string(150, 'X') + "\\\n" +
             std::string(50, 'X') + ")\n",
         10, "Unknown rule or option at line 13 - " + std::string(200, 'X')},
        {"NumberWrapsIn16Bits", kHead + "[infomsg]\n(99999, \"x\")\n", 33,
         "Line 12 - invalid message identifier: -31073."},
        {"OptionFieldNotClosed", kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", NONE\n", 8,
         "Unexpected end of line at line 12."},
        // Record punctuation.
        {"BlankLineInsideRecord", kHead + "[file]\n(0, 0,\n\n", 6,
         "Unexpected end of record at line 13."},
        {"EndOfFileInsideRecord", kHead + "[file]\n(0, 0,", 6,
         "Unexpected end of record at line 13."},
        {"RecordClosedEarly", kHead + "[file]\n(0, 0, \"A.EXE\")\n", 6,
         "Unexpected end of record at line 12."},
        {"RecordStartsWithParenthesis", kHead + "[file]\n)\n", 6,
         "Unexpected end of record at line 12."},
        {"LineEndsAfterField", kHead + "[file]\n(0, 0, \"A.EXE\"\n", 8,
         "Unexpected end of line at line 12."},
        {"BracketWhereCommaDue", kHead + "[file]\n(0, 0, \"A.EXE\" [\n", 23,
         "Expecting a blank line to delimit end of section at line 12."},
        {"OtherCharacterBetweenFields", kHead + "[file]\n(0, 0, \"A.EXE\" ; \"A.EXE\", NONE)\n", 1,
         "Error in input file at line 12 - ; \"A.EXE\", NONE)\n"},
        {"RecordLineNotARecord", kHead + "[file]\nX\n", 1, "Error in input file at line 12 - X\n"},
        {"SectionsWithoutBlankLine", kApp + "[directory]\n" + DirRecord() + "[diskette]\n", 23,
         "Expecting a blank line to delimit end of section at line 6."},
        {"HeaderRightAfterApplication",
         "[application]\n(\"App\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", "
         "NONE)\n[directory]\n",
         23, "Expecting a blank line to delimit end of section at line 3."},
        // Sections.
        {"SecondApplication", kApp + kApp, 47,
         "Duplicate application label encountered in input file."},
        {"SecondDirectory", kApp + kDirs + kDirs, 48,
         "Duplicate directory label encountered in input file."},
        {"SecondDiskette", kApp + kDirs + kDisks + kDisks, 49,
         "Duplicate diskette label encountered in input file."},
        {"SecondFile", kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", NONE)\n\n[file]\n", 50,
         "Duplicate file label encountered in input file."},
        {"SecondPrompt", kHead + "[prompt]\n(\"T\", \"Q\", \"K\", \"\", \"\", NONE)\n\n[prompt]\n",
         51, "Duplicate prompt encountered in input file."},
        {"NoApplication", kDirs + kDisks, 52,
         "No application information specified in input file."},
        {"NoDirectory", kApp + kDisks, 53, "No directory information specified in input file."},
        {"NoDiskette", kApp + kDirs, 54, "No diskette information specified in input file."},
        {"FileBeforeDiskette", kApp + kDirs + "[file]\n", 55,
         "Information section out of sequence."},
        // Application.
        {"ApplicationAtEndOfFile", "[application]", 1, "Error in input file at line 2 - (null)"},
        {"ApplicationThenBlankLine", "[application]\n\n", 8, "Unexpected end of line at line 2."},
        {"ApplicationNameOnlySpaces",
         "[application]\n(\"   \", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n", 13,
         "No application name at line 2."},
        {"LookForExeWithoutExe",
         "[application]\n(\"A\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", LOOK_FOR_NAME "
         "LOOK_FOR_EXE)\n",
         15, "LOOK_FOR_EXE option at line 2 specified without valid executable name."},
        {"LookForNameWithoutLabel",
         "[application]\n(\"A\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"A.EXE\", "
         "LOOK_FOR_NAME)\n",
         14, "LOOK_FOR_NAME option at line 2 specified without valid WIN.INI label."},
        {"ApplicationTenthField",
         "[application]\n(\"A\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE, \"x\")\n", 1,
         "Error in input file at line 2 - , \"x\")\n"},
        {"ApplicationTitleOver57",
         "[application]\n(\"A\", \"\", \"\", \"" + std::string(58, 'T') +
             "\", \"F1\", \"F2\", \"I\", \"\", NONE)\n",
         9,
         "Character string too long at line 2 - \"" + std::string(58, 'T') +
             "\".\rMaximum length is 57 characters."},
        {"ExeNameOver12",
         "[application]\n(\"A\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"ABCDEFGH.EXEX\", "
         "NONE)\n",
         9,
         "Character string too long at line 2 - \"ABCDEFGH.EXEX\".\rMaximum length is 12 "
         "characters."},
        // Directories.
        {"LabelOf21WithoutAmpersand",
         kApp + "[directory]\n(\"D\", \"" + std::string(21, 'L') +
             "\", \"\", \"C:\\A\", \"S\", \"\", 0, 0, 0, 0, NONE)\n",
         9,
         "Character string too long at line 5 - " + std::string(21, 'L') +
             ".\rMaximum length is 20 characters."},
        {"DuplicateKeyWord", kApp + "[directory]\n" + DirRecord("Key") + DirRecord("Key"), 11,
         "Duplicate keyword defined at line 6."},
        {"PathWithoutColon", kApp + "[directory]\n" + DirRecord("K", "C\\APP"), 18,
         "Invalid directory name format at line 5 - C\\APP."},
        {"PathNameTooLong", kApp + "[directory]\n" + DirRecord("K", "C:\\APPLICATION"), 59,
         "Directory name APPLICATION is too long."},
        {"PathNameTooLongWithDot", kApp + "[directory]\n" + DirRecord("K", "C:\\ABCDEFG.X"), 59,
         "Directory name ABCDEFG.X is too long."},
        {"PathNameWithDot", kApp + "[directory]\n" + DirRecord("K", "C:\\A.B"), 58,
         "Invalid character in path specification - A.B."},
        {"PathDoubleSeparator", kApp + "[directory]\n" + DirRecord("K", "C:\\\\A"), 73,
         "Missing drive or path information."},
        {"MinSizeDiffTooLarge",
         kApp + "[directory]\n" + DirRecord("K", "C:\\A", "10, 20, 0, 11,\n  NONE)"), 16,
         "Invalid disk space parameters at line 5 - MinSizeDiff too large."},
        {"ReInstallSizeDiffTooLarge",
         kApp + "[directory]\n" + DirRecord("K", "C:\\A", "20, 10, 11, 0, NONE)"), 17,
         "Invalid disk space parameters at line 5 - ReInstallSizeDiff too large."},
        {"UseStickWithoutKeyWord",
         kApp + "[directory]\n" + DirRecord("", "C:\\A", "0, 0, 0, 0, SAVE_STICK USE_STICK)"), 27,
         "USE_STICK option at line 5 specified without valid KeyWord."},
        {"SaveWithoutSaveDir",
         kApp + "[directory]\n" + DirRecord("K", "C:\\A", "0, 0, 0, 0, SAVE)"), 22,
         "SAVE option at line 5 specified without valid save directory."},
        {"SaveSubWithoutSaveDir",
         kApp + "[directory]\n" + DirRecord("K", "C:\\A", "0, 0, 0, 0, SAVE_SUB)"), 22,
         "SAVE_SUB option at line 5 specified without valid save directory."},
        {"DirectoryTwelfthField",
         kApp + "[directory]\n" + DirRecord("K", "C:\\A", "0, 0, 0, 0, NONE, 5)"), 7,
         "Missing end of record at line 5."},
        {"SixDirectories",
         kApp + "[directory]\n" + DirRecord("1") + DirRecord("2") + DirRecord("3") +
             DirRecord("4") + DirRecord("5") + "(not even a record\n",
         61,
         "Too many directories specified in the input file.  There may be at most 5 installation "
         "directories."},
        {"DirectorySectionStartsBlank", kApp + "[directory]\n\n", 53,
         "No directory information specified in input file."},
        {"DirectorySectionAtEndOfFile", kApp + "[directory]\n", 53,
         "No directory information specified in input file."},
        {"LabelOf22",
         kApp + "[directory]\n(\"D\", \"&" + std::string(21, 'L') +
             "\", \"\", \"C:\\A\", \"S\", \"\", 0, 0, 0, 0, NONE)\n",
         9,
         "Character string too long at line 5 - \"&" + std::string(21, 'L') +
             "\".\rMaximum length is 21 characters."},
        // Diskettes.
        {"SixtyFiveDiskettes",
         kApp + kDirs + "[diskette]\n" +
             [] {
                 // The lambda is called on the spot, so its records become part of the script
                 // expression around it.
                 std::string r;
                 // Disk 0 to Disk 64 are 65 records, one more than the 64 allowed.
                 for (int i = 0; i < 65; ++i) {
                     // The number keeps the names distinct; a repeated name would raise error 12
                     // before the count is reached.
                     r += "(\"Disk " + std::to_string(i) + "\")\n";
                 }
                 return r;
             }(),
         63,
         "Too many diskettes specified in the input file.  There may be at most 64 diskette "
         "records."},
        {"EmptyDisketteName", kApp + kDirs + "[diskette]\n(\"A\")\n(\"\")\n\n", 19,
         "Diskette name null or invalid at line 10."},
        {"DuplicateDisketteNameAtEndOfFile",
         kApp + kDirs + "[diskette]\n(\"Disk 1\")\n(\"Disk 1\")\n", 12,
         "Duplicate diskette name defined at line 10."},
        {"DisketteSecondField", kApp + kDirs + "[diskette]\n(\"Disk 1\", \"x\")\n", 7,
         "Missing end of record at line 8."},
        // Files.
        {"DiskNegative", kHead + "[file]\n(-1, 0, \"A.EXE\", \"A.EXE\", NONE)\n", 20,
         "Source diskette number out of range at line 12."},
        {"DiskEqualToCount", kHead + "[file]\n(2, 0, \"A.EXE\", \"A.EXE\", NONE)\n", 20,
         "Source diskette number out of range at line 12."},
        {"DestDirEqualToCount", kHead + "[file]\n(0, 1, \"A.EXE\", \"A.EXE\", NONE)\n", 21,
         "Destination directory number out of range at line 12."},
        {"DestAbsolute", kHead + "[file]\n(0, 0, \"\\BIN\\A.EXE\", \"\\BIN\\A.EXE\", NONE)\n", 24,
         "Invalid absolute path at line 12 - \\BIN\\A.EXE."},
        {"SourceWithDrive", kHead + "[file]\n(0, 0, \"A:\\X.EXE\", \"X.EXE\", NONE)\n", 24,
         "Invalid absolute path at line 12 - A:\\X.EXE."},
        {"DestWithDrive", kHead + "[file]\n(0, 0, \"X.EXE\", \"C:X.EXE\", NONE)\n", 24,
         "Invalid absolute path at line 12 - C:X.EXE."},
        {"SourceDirectoryOnly", kHead + "[file]\n(0, 0, \"BIN\\\", \"A.EXE\", NONE)\n", 26,
         "Missing file name at line 12."},
        {"EmptyDestWithoutWildcard", kHead + "[file]\n(0, 0, \"A.EXE\", \"\", NONE)\n", 26,
         "Missing file name at line 12."},
        {"SpaceInFileName", kHead + "[file]\n(0, 0, \"A B.EXE\", \"A.EXE\", NONE)\n", 28,
         "Invalid file name at line 12 - A B"},
        {"TwoDotsInFileName", kHead + "[file]\n(0, 0, \"A.B.C\", \"A.EXE\", NONE)\n", 28,
         "Invalid file name at line 12 - A.B"},
        {"PlusInExtension", kHead + "[file]\n(0, 0, \"A.E+E\", \"A.EXE\", NONE)\n", 29,
         "Invalid file extension at line 12 - .E+E"},
        {"SpecialWithWildcard", kHead + "[file]\n(0, 0, \"*.DLL\", \"\", SPECIAL)\n", 30,
         "Special file at line 12 specified with wildcard character."},
        {"SixSubdirectories",
         kHead + "[file]\n" +
             [] {
                 // All six records use directory number 0, so their subdirectories count against
                 // the one directory whose label the message names.
                 std::string r;
                 // S1 to S6 is one subdirectory more than the five allowed.
                 for (int i = 1; i <= 6; ++i) {
                     // The subdirectory in the destination has to differ each time, since it is
                     // the distinct ones that are counted: FileRecord129 repeats one destination
                     // 129 times and meets the record limit instead. The file name may stay the
                     // same.
                     r += "(0, 0, \"A.EXE\", \"S" + std::to_string(i) + "\\A.EXE\", NONE)\n";
                 }
                 return r;
             }(),
         62,
         "Too many subdirectories specified in the input file for label &Dir:.  There may be at "
         "most 5 "
         "subdirectories per installation directory."},
        {"FileRecord129", kHead + "[file]\n" + Repeat("(0, 0, \"A.EXE\", \"A.EXE\", NONE)\n", 129),
         64, "Too many file specified in the input file.  There may be at most 128 file records."},
        {"FileRecordSixthField", kHead + "[file]\n(0, 0, \"A.EXE\", \"A.EXE\", NONE, 1)\n", 7,
         "Missing end of record at line 12."},
        // Prompt.
        {"PromptAtEndOfFile", kHead + "[prompt]", 1, "Error in input file at line 12 - (null)"},
        {"PromptThenBlankLine", kHead + "[prompt]\n\n", 8, "Unexpected end of line at line 12."},
        {"PromptStarInside", kHead + "[prompt]\n(\"T\", \"Q\", \"K\", \"A*B\", \"\", NONE)\n", 31,
         "Invalid prompt response format at line 12 - unexpected '*' character."},
        {"PromptBackslashAtEnd", kHead + "[prompt]\n(\"T\", \"Q\", \"K\", \"AB\\\", \"\", NONE)\n",
         31, "Invalid prompt response format at line 12 - unexpected '\\' character."},
        {"PromptSaveStickWithoutKeyWord",
         kHead + "[prompt]\n(\"T\", \"Q\", \"\", \"\", \"\", SAVE_STICK)\n", 27,
         "SAVE_STICK option at line 12 specified without valid KeyWord."},
        {"PromptSeventhField", kHead + "[prompt]\n(\"T\", \"Q\", \"K\", \"\", \"\", NONE, 1)\n", 1,
         "Error in input file at line 12 - , 1)\n"},
        // Message replacements.
        {"SixtyFiveReplacements",
         kHead + "[infomsg]\n" + Repeat("(302, \"x\")\n", 40) + "\n[dirinfomsg]\n" +
             Repeat("(400, 0, \"y\")\n", 25),
         32, "Line 78 - Too many information messages defined; maximum is 64."},
        {"MessageNumberBelowRange", kHead + "[infomsg]\n(299, \"x\")\n", 33,
         "Line 12 - invalid message identifier: 299."},
        {"MessageNumberMinusOne", kHead + "[infomsg]\n(-1, \"x\")\n", 33,
         "Line 12 - invalid message identifier: -1."},
        {"MessageNumber406", kHead + "[infomsg]\n(406, 0, \"x\")\n", 33,
         "Line 12 - invalid message identifier: 406."},
        {"HelpAdditionCannotBeReplaced", kHead + "[infomsg]\n(314, \"x\")\n", 33,
         "Line 12 - invalid message identifier: 314."},
        {"MessageDirectoryOutOfRange", kHead + "[dirinfomsg]\n(400, 6, \"x\")\n", 34,
         "Line 12 - invalid directory number: 6."},
        {"GeneralMessageWithDirectory", kHead + "[infomsg]\n(300, 1, \"x\")\n", 4,
         "Bad string format at line 12 - 1, \"x\")\n"},
        {"DirectoryMessageWithoutDirectory", kHead + "[infomsg]\n(400, \"x\")\n", 5,
         "Invalid number at line 12 - \"x\")\n"},
        // The end-of-script check of WIN.INI labels.
        {"StickyDirectoryWithoutWinIniLabel",
         "[application]\n(\"App\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n"
         "[directory]\n" +
             DirRecord("K", "C:\\A", "0, 0, 0, 0, SAVE_STICK)") + "\n" + kDisks,
         65, "SAVE_STICK option specified for &Dir: without valid WIN.INI label."},
        {"StickyPromptWithoutWinIniLabel",
         "[application]\n(\"App\", \"\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n" +
             kDirs + kDisks +
             "[prompt]\n(\"T\", \"Q\", \"Init\", \"\", \"\", USE_STICK SAVE_STICK)\n",
         65, "USE_STICK option specified for Init without valid WIN.INI label."},
    };
}

// Holds no state of its own. The test body builds a new ScriptMachine for each case, so no box or
// record of one script can reach the next.
class BrokenScriptTest : public ::testing::TestWithParam<BrokenScript> {};

// Reads the script and compares the one box it must produce as a whole: text, caption and style.
TEST_P(BrokenScriptTest, ReportsItsErrorOnce) {
    const BrokenScript& c = GetParam();
    ScriptMachine machine;
    // Zero is the result of a failed read. It does not tell which error occurred; that comes from
    // the recorded box alone.
    EXPECT_EQ(machine.Read(c.script), 0);
    // An ASSERT, because the next line takes element 0, which does not exist when no box was
    // shown. It also fails when one mistake is reported twice.
    ASSERT_EQ(machine.recorder().boxes.size(), 1u);
    // Refers into the recorder's list, so it is valid as long as `machine` lives and no further
    // box is recorded.
    const frontend::BoxRequest& box = machine.recorder().boxes[0].box;
    // Comparing the full text checks the prefix, the body and the INFO number at once.
    EXPECT_EQ(box.text, ErrorText(c.code, c.body));
    EXPECT_EQ(box.caption, "Install Error");
    // The whole value is compared, so an additional style bit would fail the test as well.
    EXPECT_EQ(box.style, 0x10u);
}

// ValuesIn copies the cases, so the temporary vector from Cases() need not live on. The lambda
// supplies the name in place of an index, which gives names such as
// Script/BrokenScriptTest.ReportsItsErrorOnce/SecondFile.
INSTANTIATE_TEST_SUITE_P(Script, BrokenScriptTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls ReadScript directly, because ScriptMachine::Read would first write the script and so the
// file would exist.
TEST(ScriptFileTest, MissingScriptIsError40WithItsPath) {
    ScriptMachine machine;
    EXPECT_FALSE(ReadScript(machine.state(), "C:\\NOWHERE\\INSTALL.INF"));
    // OnlyBoxText gives an empty text for no box or for several, so this equality also proves that
    // exactly one was shown. Code 40 is above 34, hence no reading prefix.
    EXPECT_EQ(machine.OnlyBoxText(),
              ErrorText(40, "Could not open input file C:\\NOWHERE\\INSTALL.INF for reading."));
}

TEST(ScriptFileTest, OverlongScriptTextIsShortenedWithAMark) {
    ScriptMachine machine;
    // A line of 990 characters between sections: error 1 would show all of it.
    std::string junk = Repeat("x" + std::string(197, 'y') + "\\\n", 5) + "END\n";
    EXPECT_EQ(machine.Read(kApp + junk), 0);
    std::string text = machine.OnlyBoxText();
    // An upper bound only. An empty text would pass here, but not the two checks that follow.
    EXPECT_LE(text.size(), 643u);
    // With a start position of 0, rfind can match nowhere but at the beginning, so this tests that
    // the text starts with the prefix and the first characters of the quoted line.
    EXPECT_EQ(
        text.rfind("An error occurred while reading the information file:  Error in input file "
                   "at line 9 - xyyy",
                   0),
        0u);
    // The dots must follow a "y", which shows that the cut fell inside the quoted text before END,
    // and the suffix must come after them, so shortening does not cost the error number.
    EXPECT_NE(text.find("y...   (INFO 1)"), std::string::npos) << text;
}

// The limit is computed from the record sizes, so it follows a change of the structures.
TEST(ScriptFileTest, NoMemoryForARecordIsError46) {
    // Room for the directory, the two diskettes and five file records.
    ScriptMachine machine(sizeof(DirectoryRecord) + 2 * sizeof(DisketteRecord) +
                          5 * sizeof(FileRecord));
    std::string files;
    // Forty records are far more than the five there is room for, but fewer than the 128 allowed,
    // so memory runs out before error 64 could arise.
    for (int i = 0; i < 40; ++i) {
        files += "(0, 0, \"A.EXE\", \"A.EXE\", NONE)\n";
    }
    EXPECT_EQ(machine.Read(kHead + "[file]\n" + files), 0);
    // Code 46 has no reading prefix, and its text names no line.
    EXPECT_EQ(machine.OnlyBoxText(), ErrorText(46, "Insufficient memory."));
}

}  // namespace
}  // namespace install::testing
