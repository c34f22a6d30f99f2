// Valid scripts read back through the tables' accessors.
#include <string>

#include <gtest/gtest.h>

#include "install/script/application.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/files.h"
#include "install/script/info_messages.h"
#include "install/script/prompt.h"
#include "install/script/script_reader.h"
#include "tests/install_script/script_machine.h"

namespace install::testing {
namespace {

// One script with every section these tests read back. The numbers that open a [file] record are
// zero-based: (1, 1, ...) means the second diskette and the second directory. The expected counts,
// indexes and text lengths in the first test depend on this text, so change them together.
const char kSample[] =
    "# sample script\n"
    "[application]\n"
    "(\"Sample\", \"Sample\", \"SAMPLE\", \"Installation of Sample\",\n"
    "  \"First footer line\", \"Second \\\n"
    "footer line\", \"Press Install to start.\",\n"
    "  \"SAMPLE.EXE\", LOOK_FOR_EXE WARN)\n"
    "\n"
    "[directory]\n"
    "(\"Program\", \"&Program:\", \"ProgDir\", \"C:\\SAMPLE\", \"Copying program files...\", "
    "\"\",\n"
    "  400000, 400000, 0, 100000, OVERWRITE VERIFY SAVE_STICK)\n"
    "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\SAMPLE\\DATA\", \"Copying data files...\",\n"
    "  \"C:\\OLDDATA\", 50000, 50000, 50000, 0, SAVE NEW_OPTIONAL_YES)\n"
    "\n"
    "[diskette]\n"
    "(\"Sample Disk 1\")\n"
    "(\"Sample Disk 2\")\n"
    "\n"
    "[file]\n"
    "(0, 0, \"SAMPLE.EXE\", \"SAMPLE.EXE\", NONE)\n"
    "(0, 0, \"HELP\\*.HLP\", \"HELP\\\", NO_MIN_INSTALL)\n"
    "(1, 1, \"DATA.PCK\", \"SAMPLE.DAT\", SPECIAL)\n"
    "\n"
    "[prompt]\n"
    "(\"Initials\", \"Please type your three initials.\", \"Initials\", \"AAA\", \"\", "
    "SAVE_STICK)\n"
    "\n"
    "[infomsg]\n"
    "(302, \"Sample is installed.^^Restart Windows before you use it.\")\n"
    "\n"
    "[dirinfomsg]\n"
    "(400, 1, \"The data directory %s must be empty.\")\n";

TEST(ValidScriptTest, EverySectionReadsBackThroughItsAccessors) {
    ScriptMachine m;
    // A failed read stops the test here, because the checks below would only repeat the failure on
    // half-filled tables; the box text tells which error the reader met.
    ASSERT_EQ(m.Read(kSample), 1) << m.OnlyBoxText();
    EXPECT_TRUE(m.recorder().boxes.empty());
    ScriptState& s = m.state();

    const ApplicationRecord& app = s.application;
    EXPECT_TRUE(HaveApplication(s));
    EXPECT_EQ(Text(app.Name), "Sample");
    EXPECT_EQ(Text(app.WinIniLabel), "Sample");
    EXPECT_EQ(Text(app.ModuleName), "SAMPLE");
    EXPECT_EQ(Text(app.Title), "Installation of Sample");
    EXPECT_EQ(Text(app.FooterLines[0]), "First footer line");
    // The script has a backslash and a line end after "Second ". The join drops both and keeps the
    // space before them, so the two pieces meet as one string.
    EXPECT_EQ(Text(app.FooterLines[1]), "Second footer line");
    EXPECT_EQ(Text(app.IntroMessage), "Press Install to start.");
    EXPECT_EQ(Text(app.ExeName), "SAMPLE.EXE");
    EXPECT_EQ(app.Options, AppOption::LookForExe | AppOption::Warn);

    ASSERT_EQ(DirectoryCount(s), 2);
    DirectoryRecord d;
    ASSERT_TRUE(GetDirectory(s, d, 0));
    EXPECT_EQ(Text(d.Name), "Program");
    EXPECT_EQ(Text(d.Label), "&Program:");
    EXPECT_EQ(Text(d.KeyWord), "ProgDir");
    EXPECT_EQ(Text(d.Path), "C:\\SAMPLE");
    EXPECT_EQ(Text(d.StatusText), "Copying program files...");
    EXPECT_EQ(Text(d.SaveDir), "");
    EXPECT_EQ(d.InstallSize, 400000u);
    EXPECT_EQ(d.RuntimeSize, 400000u);
    EXPECT_EQ(d.ReInstallSizeDiff, 0u);
    EXPECT_EQ(d.MinSizeDiff, 100000u);
    EXPECT_EQ(d.Rule, DirRule::Overwrite);
    // The record names OVERWRITE and no second rule, and the sub-rule then reads back as ReqEmpty.
    EXPECT_EQ(d.SubRule, DirSubRule::ReqEmpty);
    EXPECT_EQ(d.Options, DirOption::Verify | DirOption::SaveStick);
    EXPECT_EQ(d.OptionalState, 0);
    ASSERT_TRUE(GetDirectory(s, d, 1));
    EXPECT_EQ(Text(d.Path), "C:\\SAMPLE\\DATA");
    // The script says C:\OLDDATA; the reader adds the closing backslash to a save directory that
    // has a path.
    EXPECT_EQ(Text(d.SaveDir), "C:\\OLDDATA\\");
    EXPECT_EQ(d.ReInstallSizeDiff, 50000u);
    EXPECT_EQ(d.Rule, DirRule::Save);
    // SAVE is a rule word and lands in Rule, so NEW_OPTIONAL_YES is the one option bit left here.
    EXPECT_EQ(d.Options, DirOption::NewOptionalYes);
    // Two records make 0 and 1 the valid indexes. The index just past the end and one well beyond
    // it give the same result.
    EXPECT_EQ(GetDirectory(s, d, 2), ScriptResult::Missing());
    EXPECT_EQ(GetDirectory(s, d, 5), ScriptResult::Missing());

    // PutDirectory stores an edited record whole.
    SetText(d.Path, "D:\\ELSEWHERE");
    d.OptionalState = 2;
    EXPECT_TRUE(PutDirectory(s, d, 1));
    // A second record is used so that the values checked come from the table and not from the
    // edited copy in d.
    DirectoryRecord again;
    ASSERT_TRUE(GetDirectory(s, again, 1));
    EXPECT_EQ(Text(again.Path), "D:\\ELSEWHERE");
    EXPECT_EQ(again.OptionalState, 2);
    // Putting at the index equal to the count does not append; a record can replace an existing
    // one but not extend the table this way.
    EXPECT_EQ(PutDirectory(s, d, 2), ScriptResult::Missing());

    ASSERT_EQ(DisketteCount(s), 2);
    DisketteRecord k;
    ASSERT_TRUE(GetDiskette(s, k, 1));
    EXPECT_EQ(Text(k.Name), "Sample Disk 2");
    EXPECT_EQ(GetDiskette(s, k, 2), ScriptResult::Missing());

    FileRecord f;
    ASSERT_TRUE(GetFileRecord(s, f, 0));
    EXPECT_EQ(f.Disk, 0);
    EXPECT_EQ(f.DestDir, 0);
    EXPECT_EQ(Text(f.Source), "SAMPLE.EXE");
    EXPECT_EQ(Text(f.Dest), "SAMPLE.EXE");
    EXPECT_TRUE(f.Options.empty());
    ASSERT_TRUE(GetFileRecord(s, f, 1));
    EXPECT_EQ(Text(f.Source), "HELP\\*.HLP");
    EXPECT_EQ(Text(f.Dest), "HELP\\");
    EXPECT_EQ(f.Options, FileOption::NoMinInstall);
    ASSERT_TRUE(GetFileRecord(s, f, 2));
    EXPECT_EQ(f.Disk, 1);
    EXPECT_EQ(f.DestDir, 1);
    EXPECT_EQ(f.Options, FileOption::Special);
    EXPECT_EQ(GetFileRecord(s, f, 3), ScriptResult::Missing());
    EXPECT_EQ(GetFileRecord(s, f, 128), ScriptResult::Missing());
    EXPECT_EQ(GetSubdirectory(s, 0, 0), std::optional<std::string>("HELP\\"));
    EXPECT_EQ(GetSubdirectory(s, 0, 1), std::nullopt);
    EXPECT_EQ(GetSubdirectory(s, 1, 0), std::nullopt);
    EXPECT_EQ(GetSubdirectory(s, 0, 5), std::nullopt);

    ASSERT_TRUE(HavePrompt(s));
    const PromptRecord& p = s.prompt.record;
    EXPECT_EQ(Text(p.Title), "Initials");
    // The prompt's message is read through PromptText, while the other fields are taken from the
    // record itself.
    EXPECT_EQ(PromptText(s), "Please type your three initials.");
    EXPECT_EQ(Text(p.KeyWord), "Initials");
    EXPECT_EQ(Text(p.Format), "AAA");
    EXPECT_EQ(Text(p.Answer), "");
    EXPECT_EQ(p.Options, PromptOption::SaveStick);
    EXPECT_EQ(p.Answered, 0);

    std::string text;
    // The result is the length of the text found: 20 characters, two carets and 34 more make 56.
    // The carets come back as written. A message from [infomsg] has no directory number and is
    // looked up with -1.
    EXPECT_EQ(FindInfoMessage(s, 302, -1, text, 1033), 56u);
    EXPECT_EQ(text, "Sample is installed.^^Restart Windows before you use it.");
    EXPECT_EQ(FindInfoMessage(s, 400, 1, text, 1033), 36u);
    EXPECT_EQ(text, "The data directory %s must be empty.");
    // Message 400 was stored for directory 1, so neither directory 0 nor the -1 of a general
    // message finds it. Not found is length 0.
    EXPECT_EQ(FindInfoMessage(s, 400, 0, text, 1033), 0u);
    EXPECT_EQ(FindInfoMessage(s, 400, -1, text, 1033), 0u);
}

// The three sections that the tests below start from, with one directory and two diskettes. It
// ends in a blank line so that a test can append its next section directly. Tests that need
// another [application] section cut this text at "[directory]", so that heading must stay
// findable.
const std::string kMinimalHead =
    "[application]\n(\"App\", \"Ini\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n"
    "[directory]\n(\"D\", \"&Dir:\", \"Key\", \"C:\\APP\", \"S\", \"\", 10, 10, 0, 0, NONE)\n\n"
    "[diskette]\n(\"Disk 1\")\n(\"Disk 2\")\n\n";

TEST(ValidScriptTest, LinesJoinsCommentsAndFileEnds) {
    ScriptMachine m;
    // CR LF line ends, a comment between the lines of a record, a join inside a string, text
    // after the record's ), a physical line of exactly 201 characters, no line end at the end.
    std::string longComment = "#" + std::string(200, 'c');
    // The section name in capitals is accepted as well. Inside a string a doubled quote stands for
    // one quote, so the title becomes He said "yes", and the join turns F and 1 into F1. The word
    // after NONE) is skipped without an error.
    std::string script =
        "[APPLICATION]\r\n"
        "(\"App\", \"Ini\",\r\n"
        "# a comment inside the record\r\n"
        "   \"\", \"He said \"\"yes\"\"\", \"F\\\n"
        "1\", \"F2\", \"I\", \"\", NONE) ignored\r\n"
        "\r\n" +
        longComment + "\n" + kMinimalHead.substr(kMinimalHead.find("[directory]")) +
        "[file]\n(-, 0, \"A.EXE\", \"A.EXE\", NONE)";
    ASSERT_EQ(m.Read(script), 1) << m.OnlyBoxText();
    EXPECT_EQ(Text(m.state().application.Title), "He said \"yes\"");
    EXPECT_EQ(Text(m.state().application.FooterLines[0]), "F1");
    FileRecord f;
    ASSERT_TRUE(GetFileRecord(m.state(), f, 0));
    // A dash in place of the diskette number reads back as 0.
    EXPECT_EQ(f.Disk, 0);
}

TEST(ValidScriptTest, LogicalLineOfExactly1001CharactersIsRead) {
    // Five joined pieces of 200 characters and the line end: 1001 characters.
    std::string piece = "#" + std::string(199, 'c') + "\\\n";
    // Each piece is 202 bytes in the file, but the join removes the backslash and the line end,
    // leaving 200: 4 * 200 + 200 + 1 = 1001. Once joined, the later # characters are just text
    // inside the first comment.
    std::string comment;
    for (int i = 0; i < 4; ++i) {
        comment += piece;
    }
    comment += "#" + std::string(199, 'c') + "\n";
    ScriptMachine m;
    ASSERT_EQ(m.Read(comment + kMinimalHead), 1) << m.OnlyBoxText();
    EXPECT_EQ(DisketteCount(m.state()), 2);
}

TEST(ValidScriptTest, CommentAfterASingleRecordAndBothApplicationOptions) {
    ScriptMachine m;
    // The options are parted by a bar with no spaces, where the sample uses a space. The comment
    // follows the record directly, before the blank line that closes the section.
    std::string script =
        "[application]\n(\"App\", \"Ini\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", WARN|ABORT)\n"
        "# a comment after the record\n\n" +
        kMinimalHead.substr(kMinimalHead.find("[directory]"));
    ASSERT_EQ(m.Read(script), 1) << m.OnlyBoxText();
    EXPECT_EQ(m.state().application.Options, AppOption::Warn | AppOption::Abort);
}

TEST(ValidScriptTest, OpeningParenthesisAndCommaBothLeadToTheNextField) {
    ScriptMachine m;
    // The first diskette record opens with a comma, and the file record uses an opening
    // parenthesis before every field. Both are read as if written the usual way, so the file
    // record equals (1, 0, "A.EXE", "B.EXE", NONE).
    ASSERT_EQ(
        m.Read(
            kMinimalHead.substr(0, kMinimalHead.find("[diskette]")) +
            "[diskette]\n,\"Disk 1\")\n(\"Disk 2\")\n\n[file]\n(1(0(\"A.EXE\"(\"B.EXE\"(NONE)\n"),
        1)
        << m.OnlyBoxText();
    DisketteRecord k;
    ASSERT_TRUE(GetDiskette(m.state(), k, 0));
    EXPECT_EQ(Text(k.Name), "Disk 1");
    FileRecord f;
    ASSERT_TRUE(GetFileRecord(m.state(), f, 0));
    EXPECT_EQ(f.Disk, 1);
    EXPECT_EQ(Text(f.Dest), "B.EXE");
}

TEST(ValidScriptTest, CtrlZEndsTheFileAndAnOpenJoinIsDropped) {
    ScriptMachine m;
    // Nothing after the 0x1A byte is read, so the broken record causes no error and the file table
    // stays empty. The hex escape in the literal ends at the parenthesis; a hex digit placed right
    // after 1A would become part of it.
    ASSERT_EQ(m.Read(kMinimalHead + "[file]\n\x1A(9, 9, junk"), 1) << m.OnlyBoxText();
    EXPECT_FALSE(HaveFiles(m.state()));
    ScriptMachine m2;
    // The last line ends in a backslash with no line to join to, and the script is still accepted.
    ASSERT_EQ(m2.Read(kMinimalHead + "#last\\"), 1) << m2.OnlyBoxText();
}

TEST(ValidScriptTest, DirectoryFieldsAtTheirLimits) {
    ScriptMachine m;
    // Five records, each at some edge: a label of "&" and 20 letters, key words that differ only
    // in case, a question mark as the drive, paths with and without a closing backslash, and an
    // option field left empty before the parenthesis.
    std::string script =
        "[application]\n(\"App\", \"Ini\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n"
        "[directory]\n"
        "(\"A\", \"&" +
        std::string(20, 'L') +
        "\", \"Data\", \"?:\\APP\", \"S\", \"D:\", 10, 10, 10, 10, "
        "OVERWRITE|VERIFY SAVE_STICK)\n"
        "(\"B\", \"B\", \"DATA\", \"C:\", \"S\", \"D:\\OLD\", 0, 0, 0, 0, DELETE OVERWRITE)\n"
        "(\"C\", \"C\", \"\", \"C:\\\", \"S\", \"D:\\OLD\\\", 0, 0, 0, 0, SAVE REQ_EMPTY "
        "SAVE_SUB)\n"
        "(\"D\", \"D\", \"\", \"c:\\A\\B\\\", \"S\", \"\", 0, 0, 0, 0, NONE WIN_INI_DIR  NONE)\n"
        "(\"E\", \"E\", \"\", \"C:\\\", \"S\", \"\", 5, 7, 5, 5, )\n"
        "\n"
        "[diskette]\n(\" Disk 1 \")\n(\"DISK 1\")\n\n";
    ASSERT_EQ(m.Read(script), 1) << m.OnlyBoxText();
    ScriptState& s = m.state();
    ASSERT_EQ(DirectoryCount(s), 5);
    DirectoryRecord d;
    ASSERT_TRUE(GetDirectory(s, d, 0));
    EXPECT_EQ(Text(d.Label).size(), 21u);
    EXPECT_EQ(Text(d.SaveDir), "D:");
    EXPECT_EQ(d.Rule, DirRule::Overwrite);
    EXPECT_EQ(d.Options, DirOption::Verify | DirOption::SaveStick);
    ASSERT_TRUE(GetDirectory(s, d, 1));
    EXPECT_EQ(Text(d.SaveDir), "D:\\OLD\\");
    // DELETE comes first and OVERWRITE after it, and OVERWRITE is the rule that remains.
    EXPECT_EQ(d.Rule, DirRule::Overwrite);
    ASSERT_TRUE(GetDirectory(s, d, 2));
    EXPECT_EQ(Text(d.SaveDir), "D:\\OLD\\");
    // SAVE is likewise replaced by the REQ_EMPTY after it, while SAVE_SUB goes to the sub-rule and
    // leaves the main rule alone.
    EXPECT_EQ(d.Rule, DirRule::ReqEmpty);
    EXPECT_EQ(d.SubRule, DirSubRule::Save);
    ASSERT_TRUE(GetDirectory(s, d, 3));
    // NONE adds no bit and clears none, whether it stands before or after a real option; the
    // double space is skipped.
    EXPECT_EQ(d.Options, DirOption::IniDir);
    DisketteRecord k;
    ASSERT_TRUE(GetDiskette(s, k, 0));
    // The name was written with a space at both ends: the leading one is kept and the trailing one
    // dropped.
    EXPECT_EQ(Text(k.Name), " Disk 1");
}

TEST(ValidScriptTest, FileRecordsAndTheirSubdirectories) {
    ScriptMachine m;
    // The first record names diskette 7 although two are declared, and with DIR2DIR the script is
    // still read. The message section appears twice, and message 405 names directory 5 where there
    // is one directory; neither stops the reading.
    std::string script = kMinimalHead +
                         "[file]\n"
                         "(7, 0, \"\\BIN\\A.EXE\", \"BIN\\A.EXE\", DIR2DIR)\n"
                         "(0, 0, \"LONGFILENAME.EXE\", \"A\\B\\C.TXT\", NONE)\n"
                         "(0, 0, \"*.*\", \"\", NONE)\n"
                         "(1, 0, \"SUB\\*.*\", \"SUB\", NO_RUNTIME|NO_REINSTALL)\n"
                         "(1, 0, \"X.DLL\", \"SUB\\X.DLL\", NONE)\n"
                         "(1, 0, \"X.DLL\", \"BIN\\Y.DLL\", NONE)\n"
                         "\n"
                         "[infomsg]\n(302, \"a\")\n\n[infomsg]\n(302, \"b\")\n(400, -1, \"c\")\n"
                         "(405, 5, \"d\")\n";
    ASSERT_EQ(m.Read(script), 1) << m.OnlyBoxText();
    ScriptState& s = m.state();
    FileRecord f;
    ASSERT_TRUE(GetFileRecord(s, f, 3));
    // The source is a wildcard and the destination SUB has no backslash, so the reader adds one
    // and SUB counts as a directory.
    EXPECT_EQ(Text(f.Dest), "SUB\\");
    EXPECT_EQ(f.Options, FileOption::NoRuntime | FileOption::NoReinstall);
    EXPECT_EQ(GetFileRecord(s, f, 6), ScriptResult::Missing());
    EXPECT_EQ(GetSubdirectory(s, 0, 0), std::optional<std::string>("BIN\\"));
    EXPECT_EQ(GetSubdirectory(s, 0, 1), std::optional<std::string>("A\\B\\"));
    EXPECT_EQ(GetSubdirectory(s, 0, 2), std::optional<std::string>("SUB\\"));
    EXPECT_EQ(GetSubdirectory(s, 0, 3), std::nullopt);
    std::string text;
    EXPECT_EQ(FindInfoMessage(s, 302, -1, text, 100), 1u);
    EXPECT_EQ(text, "a");  // the first of two replacements
    // The script stored this message with -1, and asking with -7 finds it too.
    EXPECT_EQ(FindInfoMessage(s, 400, -7, text, 100), 1u);
    EXPECT_EQ(text, "c");
}

TEST(ValidScriptTest, SixtyFourDisketteRecordsAndEmptyFileSection) {
    ScriptMachine m;
    std::string script =
        "[application]\n(\"App\", \"Ini\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n"
        "[directory]\n(\"D\", \"D\", \"\", \"C:\\APP\", \"S\", \"\", 0, 0, 0, 0, NONE)\n\n"
        "[diskette]\n";
    // The names run from "Disk 0" to "Disk 63", which makes 64 records.
    for (int i = 0; i < 64; ++i) {
        script += "(\"Disk " + std::to_string(i) + "\")\n";
    }
    script += "\n[file]\n\n";
    ASSERT_EQ(m.Read(script), 1) << m.OnlyBoxText();
    EXPECT_EQ(DisketteCount(m.state()), 64);
    // A [file] heading with no records under it is accepted and counts as having no files.
    EXPECT_FALSE(HaveFiles(m.state()));
}

TEST(ValidScriptTest, RereadingStartsFromEmptyTables) {
    ScriptMachine m;
    ASSERT_EQ(m.Read(kMinimalHead + "[file]\n(0, 0, \"A.EXE\", \"S\\A.EXE\", NONE)\n"), 1);
    ASSERT_EQ(m.Read(kMinimalHead), 1) << m.OnlyBoxText();
    EXPECT_FALSE(HaveFiles(m.state()));
    EXPECT_EQ(GetSubdirectory(m.state(), 0, 0), std::nullopt);
    EXPECT_EQ(DisketteCount(m.state()), 2);
}

}  // namespace
}  // namespace install::testing
