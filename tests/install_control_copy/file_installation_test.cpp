// Installing file records one by one: the diskette prompts and requests, the skip rules,
// sources not found, subdirectories, wildcards with NEW_ONLY, directory-to-directory copies,
// and the records that end the installation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/control/directory_preparation.h"
#include "install/control/file_installation.h"
#include "install/script/files.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;
using testing::Info;
using testing::Script;

// Sets up drive A: with three diskettes. Tests fill them through the host folders A1, A2 and A3,
// while scripts and diskette requests count them from 0, so A1 is diskette 0.
testing::MachineOptions WithFloppies() {
    testing::MachineOptions o;
    o.floppies['A'] = 3;
    return o;
}

// Makes the directories and installs the records, as the per-file chain does; returns the index of
// the record that failed, or -1 when all were installed.
int InstallAll(CopyMachine& m) {
    // The directories must be there before the first record is installed. This is an EXPECT
    // because the ASSERT macros return without a value, which a function returning int does not
    // allow.
    EXPECT_TRUE(MakeDirectories(m.state(), 0));
    FileRecord f;
    // The loop ends when GetFileRecord finds no record number k, so a script without file records
    // gives -1 at once. A failing record stops the loop, and later records are not tried.
    for (int k = 0; GetFileRecord(m.state().script, f, k); ++k) {
        if (!InstallFileRecord(m.state(), 0, f)) {
            return k;
        }
    }
    return -1;
}

// File records refer to these directories by position: 0 is C:\APP, 1 is C:\DATA and 2 is
// C:\EXTRA. The order and the options matter to the tests, since directory 1 keeps existing files
// and directory 2 drops out in minimal mode.
const char kDirs[] =
    "(\"P\", \"&Program:\", \"\", \"C:\\APP\", \"Copying program files...\", \"\", 0, 0, 0, 0, "
    "NONE)\n"
    "(\"D\", \"&Data:\", \"\", \"C:\\DATA\", \"Copying data...\", \"\", 0, 0, 0, 0, NEW_ONLY)\n"
    "(\"M\", \"&Extra:\", \"\", \"C:\\EXTRA\", \"Extra...\", \"\", 0, 0, 0, 0, NO_MIN_INSTALL)\n";

// In each file record the first number is the diskette and the second the directory. The diskettes
// run 0, 0, 2, 1, 0. The second record needs no new box, and the one for diskette 2 is skipped
// before it can ask. That leaves three boxes: Disk 1, the change to Disk 2, and the change back.
TEST(FileInstallationTest, DiskettesAreAskedForInRecordOrder) {
    CopyMachine m(WithFloppies());
    m.Write("A1/ONE.EXE", "one");
    m.Write("A1/BIN/TWO.DLL", "two");
    m.Write("A2/THREE.DAT", "three");
    m.Write("A3/SKIP.DAT", "skip");
    ASSERT_TRUE(m.ReadScript(Script(kDirs,
                                    "(0, 0, \"ONE.EXE\", \"ONE.EXE\", NONE)\n"
                                    "(0, 0, \"\\BIN\\TWO.DLL\", \"BIN\\TWO.DLL\", NONE)\n"
                                    "(2, 2, \"SKIP.DAT\", \"SKIP.DAT\", NONE)\n"
                                    "(1, 1, \"THREE.DAT\", \"SUB\\THREE.DAT\", NONE)\n"
                                    "(0, 0, \"ONE.EXE\", \"AGAIN.EXE\", NONE)\n")));
    m.state().minimalMode = 1;  // the EXTRA directory is left out
    EXPECT_EQ(InstallAll(m), -1);
    const auto& boxes = m.frontEnd().boxes;
    // This has to be an ASSERT, because the lines below index the boxes and would read past the
    // end if there were fewer.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].box.text,
              Info("Make sure the floppy diskette marked \"Disk 1\" is in Drive A:", 209));
    EXPECT_EQ(boxes[0].box.style, win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].box.text,
              Info("Remove the diskette labeled \"Disk 1\" from Drive A: and insert "
                   "the diskette labeled \"Disk 2\".  Select OK when ready.",
                   211));
    EXPECT_EQ(boxes[2].box.text,
              Info("Remove the diskette labeled \"Disk 2\" from Drive A: and insert "
                   "the diskette labeled \"Disk 1\".  Select OK when ready.",
                   211));
    // The request carries the zero-based diskette number, while the text shows the label from the
    // script: number 1 goes with "Disk 2".
    const int numbers[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(boxes[static_cast<std::size_t>(i)].diskette) << i;
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].diskette->drive, 'A');
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].diskette->number, numbers[i]);
    }
    EXPECT_EQ(boxes[1].diskette->label, "Disk 2");
    EXPECT_EQ(m.Read("C/APP/ONE.EXE"), "one");
    EXPECT_EQ(m.Read("C/APP/BIN/TWO.DLL"), "two");
    EXPECT_EQ(m.Read("C/DATA/SUB/THREE.DAT"), "three");
    EXPECT_EQ(m.Read("C/APP/AGAIN.EXE"), "one");
    EXPECT_FALSE(m.Exists("C/EXTRA"));
    // The last record installed goes to directory 0, after THREE.DAT went to directory 1, so the
    // value has to follow the records back down.
    EXPECT_EQ(m.state().lastDirectory, 0);
    EXPECT_TRUE(m.state().cursorBeforeBusy.empty());
}

const char kNotFound[] =
    "Data not found on this diskette.  Please verify that the diskette in Drive A: is labeled "
    "\"Disk 1\".   (INFO 210)";

// The wildcard matches nothing on diskette 0, so the record can neither succeed nor be passed
// over. Only Cancel ends the asking, and InstallAll then returns 0, the index of the one record.
TEST(FileInstallationTest, DataNotFoundIsAskedAgainUntilCancelled) {
    CopyMachine m(WithFloppies());
    m.Write("A2/LATE.DAT", "late");  // on the second diskette, the record says the first
    ASSERT_TRUE(m.ReadScript(Script(kDirs, "(0, 0, \"*.DAT\", \"\", NONE)\n")));
    // The first OK answers the opening diskette box, the next two answer "not found" boxes, and
    // Cancel answers the fourth and last box.
    m.frontEnd().answers = {win::IDOK, win::IDOK, win::IDOK, win::IDCANCEL};
    EXPECT_EQ(InstallAll(m), 0);
    const auto& boxes = m.frontEnd().boxes;
    ASSERT_EQ(boxes.size(), 4u);  // 209, then 210 until Cancel
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].box.text, kNotFound);
        EXPECT_EQ(boxes[i].box.style, win::MB_OKCANCEL | win::MB_ICONHAND);
        ASSERT_TRUE(boxes[i].diskette);
        // Each repeat asks for the diskette the record names. The file lying on diskette 1 does
        // not change the request.
        EXPECT_EQ(boxes[i].diskette->number, 0);
    }
    EXPECT_FALSE(m.Exists("C/APP/LATE.DAT"));
}

// Passes boxes on, and puts the second diskette in after the second box.
class SwappingFrontEnd : public frontend::FrontEnd {
  public:
    // Keeps references only, so both the inner front end and the file system must outlive this
    // object.
    SwappingFrontEnd(testing::AnsweringFrontEnd& inner, dos::FileSystem& fs)
        : inner_(inner), fs_(fs) {}
    int AnswerBox(const frontend::BoxRequest& box) override {
        // The inner front end has to answer first, because it is its list of boxes that is counted
        // below. With the second box just recorded the size is 2, and the new diskette is in the
        // drive before the installer gets its answer and looks again.
        int answer = inner_.AnswerBox(box);
        if (inner_.boxes.size() == 2) {
            fs_.InsertDiskette('A', 1);
        }
        return answer;
    }
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override {
        return inner_.Wait(wait);
    }

  private:
    testing::AnsweringFrontEnd& inner_;
    dos::FileSystem& fs_;
};

// The first box asks for Disk 1, the second says that the data was not found. The change to
// diskette 1 happens during that second box, so the next search matches LATE.DAT and no third box
// appears.
TEST(FileInstallationTest, DataNotFoundIsAskedAgainUntilFound) {
    CopyMachine m(WithFloppies());
    m.Write("A2/LATE.DAT", "late");
    ASSERT_TRUE(m.ReadScript(Script(kDirs, "(0, 0, \"*.DAT\", \"\", NONE)\n")));
    // The diskette change in this test is to come from SwappingFrontEnd alone.
    m.frontEnd().insertRequested = false;
    SwappingFrontEnd swapping(m.frontEnd(), m.fs());
    m.SetFrontEnd(&swapping);
    EXPECT_EQ(InstallAll(m), -1);
    // swapping is declared after m and is therefore destroyed before it, so m must not be left
    // pointing at it.
    m.SetFrontEnd(&m.frontEnd());
    ASSERT_EQ(m.frontEnd().boxes.size(), 2u);
    EXPECT_EQ(m.frontEnd().boxes[1].box.text, kNotFound);
    EXPECT_EQ(m.Read("C/APP/LATE.DAT"), "late");
}

// Cancel at the opening box fails record 0 itself, so the result is 0 and not -1, and the file
// that is on the diskette stays uncopied.
TEST(FileInstallationTest, CancelAtTheFirstDisketteEndsWithoutCopying) {
    CopyMachine m(WithFloppies());
    m.Write("A1/ONE.EXE", "one");
    ASSERT_TRUE(m.ReadScript(Script(kDirs, "(0, 0, \"ONE.EXE\", \"ONE.EXE\", NONE)\n")));
    m.frontEnd().answers = {win::IDCANCEL};
    EXPECT_EQ(InstallAll(m), 0);
    EXPECT_FALSE(m.Exists("C/APP/ONE.EXE"));
}

// Runs six installations, each option with its mode off and on. The record goes to directory 0,
// which has no option of its own, so only the option of the record can cause the skip.
TEST(FileInstallationTest, SkipRulesOfRecordsFollowTheMode) {
    const char* options[] = {"NO_MIN_INSTALL", "NO_REINSTALL", "NO_RUNTIME"};
    for (int i = 0; i < 3; ++i) {
        for (bool on : {false, true}) {
            CopyMachine m(WithFloppies());
            m.Write("A1/F.EXE", "f");
            ASSERT_TRUE(m.ReadScript(
                Script(kDirs, "(0, 0, \"F.EXE\", \"F.EXE\", " + std::string(options[i]) + ")\n")));
            // The order must match that of options, since the index i picks from both arrays. The
            // pointers lead into this round's machine and cannot be kept for the next one.
            bool* modes[] = {&m.state().minimalMode, &m.state().reinstallMode,
                             &m.state().runtimeMode};
            *modes[i] = on;
            // A skipped record counts as a success, so the result is -1 with the mode on as well
            // as off.
            EXPECT_EQ(InstallAll(m), -1);
            EXPECT_EQ(m.Exists("C/APP/F.EXE"), !on) << options[i];
            EXPECT_EQ(m.frontEnd().boxes.size(), on ? 0u : 1u) << "a skipped record asks nothing";
        }
    }
}

// NEW_ONLY comes from directory 1, not from the record, and is applied to each matching file:
// A.DAT exists and is kept, while B.DAT from the same wildcard is copied.
TEST(FileInstallationTest, WildcardsIntoNewOnlyDirectoryKeepExistingFiles) {
    CopyMachine m(WithFloppies());
    m.Write("A1/DATA/A.DAT", "new a");
    m.Write("A1/DATA/B.DAT", "new b");
    m.Write("C/DATA/FILES/A.DAT", "old a");
    ASSERT_TRUE(m.ReadScript(Script(kDirs, "(0, 1, \"DATA\\*.DAT\", \"FILES\", NONE)\n")));
    EXPECT_EQ(InstallAll(m), -1);
    EXPECT_EQ(m.Read("C/DATA/FILES/A.DAT"), "old a");
    EXPECT_EQ(m.Read("C/DATA/FILES/B.DAT"), "new b");
}

// With DIR2DIR the first number is a source directory, not a diskette. The first record has to
// bring the files to C:\APP, from where the others copy them to C:\DATA: one by wildcard into
// HELP, one under the new name ONE.HLP.
TEST(FileInstallationTest, DirectoryToDirectoryCopiesWithoutADiskette) {
    CopyMachine m(WithFloppies());
    m.Write("A1/A.HLP", "help a");
    m.Write("A1/B.HLP", "help b");
    ASSERT_TRUE(m.ReadScript(Script(kDirs,
                                    "(0, 0, \"*.HLP\", \"\", NONE)\n"
                                    "(0, 1, \"\\*.HLP\", \"HELP\", DIR2DIR)\n"
                                    "(0, 1, \"A.HLP\", \"ONE.HLP\", DIR2DIR)\n")));
    EXPECT_EQ(InstallAll(m), -1);
    EXPECT_EQ(m.frontEnd().boxes.size(), 1u);  // only 209
    EXPECT_EQ(m.Read("C/DATA/HELP/A.HLP"), "help a");
    EXPECT_EQ(m.Read("C/DATA/HELP/B.HLP"), "help b");
    EXPECT_EQ(m.Read("C/DATA/ONE.HLP"), "help a");
}

TEST(FileInstallationTest, CopiesOntoTheSourceItselfKeepTheFiles) {
    // A directory copied into itself, and a record whose destination is its own source.
    CopyMachine m(WithFloppies());
    m.Write("A1/A.HLP", "help a");
    m.Write("A1/B.HLP", "help b");
    ASSERT_TRUE(m.ReadScript(Script(kDirs,
                                    "(0, 0, \"*.HLP\", \"\", NONE)\n"
                                    "(0, 0, \"*.HLP\", \"\", DIR2DIR)\n"
                                    "(0, 0, \"A.HLP\", \"A.HLP\", DIR2DIR)\n")));
    EXPECT_EQ(InstallAll(m), -1);
    EXPECT_EQ(m.frontEnd().boxes.size(), 1u);  // only 209
    // The contents are compared because existence would prove little: a copy that creates its
    // destination first would empty the source and still leave a file behind.
    EXPECT_EQ(m.Read("C/APP/A.HLP"), "help a");
    EXPECT_EQ(m.Read("C/APP/B.HLP"), "help b");
}

TEST(FileInstallationTest, ADirectoryPathOfTheLongestLengthGetsItsFiles) {
    // 98 characters: the trailing backslash added for installing must not cut it short.
    std::string path = "C:";
    // The same directory as the host sees it, starting at the folder of drive C: and using forward
    // slashes, for reading the results back.
    std::string host = "C";
    for (int i = 0; i < 10; ++i) {
        path += "\\ABCDEFGH";
        host += "/ABCDEFGH";
    }
    path += "\\ABCDE";
    host += "/ABCDE";
    // 2 characters for the drive, 10 times 9 for the full levels and 6 for the last one make 98.
    ASSERT_EQ(path.size(), 98u);
    CopyMachine m(WithFloppies());
    m.Write("A1/ONE.EXE", "one");
    m.Write("A1/TWO.DLL", "two");
    // The second record adds a BIN level, so the subdirectory and the file name are also appended
    // to the longest path.
    ASSERT_TRUE(m.ReadScript(Script(
        "(\"P\", \"&Program:\", \"\", \"" + path + "\", \"Copying...\", \"\", 0, 0, 0, 0, NONE)\n",
        "(0, 0, \"ONE.EXE\", \"ONE.EXE\", NONE)\n(0, 0, \"TWO.DLL\", \"BIN\\TWO.DLL\", NONE)\n")));
    EXPECT_EQ(InstallAll(m), -1);
    EXPECT_EQ(m.Read(host + "/ONE.EXE"), "one");
    EXPECT_EQ(m.Read(host + "/BIN/TWO.DLL"), "two");
}

// The script defines directories 0 to 2, so number 4 has no source. The record fails with index 0,
// and the comparison of the whole list shows that no diskette box came before the message.
TEST(FileInstallationTest, DirectoryToDirectoryFromAMissingDirectoryEndsWithAMessage) {
    CopyMachine m(WithFloppies());
    ASSERT_TRUE(m.ReadScript(Script(kDirs, "(4, 1, \"*.HLP\", \"\", DIR2DIR)\n")));
    EXPECT_EQ(InstallAll(m), 0);
    EXPECT_EQ(m.BoxTexts(),
              std::vector<std::string>{Info(
                  "The information file copies *.HLP from directory number 4, which it does not "
                  "define.  The installation ends.",
                  408)});
}

}  // namespace
}  // namespace install
