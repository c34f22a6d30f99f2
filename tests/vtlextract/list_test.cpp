// --list of the sample's diskettes: every file the script installs, where it goes, its kind,
// its diskettes and its checksum, the same from directories, images and a zip of the images.
#include <cstdlib>

#include "tests/vtlextract/set_fixture.h"

namespace vtlextract::testing {
namespace {

// Checks the JSON that vtlextract gives for --list and --test, first on the sample's diskettes and
// then on a small set written by the test itself. For the sample, SampleFiles holds the expected
// entries as Known records, and sizes and checksums are worked out from the sample's source files
// at run time. FilesOf strips what differs between media, so that directories, images and a zip
// can be compared entry by entry. GeneratedSetTest builds a one-diskette set around the [file]
// lines a test hands it, for cases the sample does not have, and also extracts from it.
struct Known {
    const char* folder;
    // Below the folder, with DOS separators, as the "path" of the JSON has it.
    const char* path;
    // The default place on the user's drive: the directory's default path with the path above
    // joined to it.
    const char* dosPath;
    const char* kind;
    // Numbered from 1. A split file names each diskette that holds a part of it, such as {1, 2}
    // for WORDS.TXT.
    std::vector<int> diskettes;
    const char* sampleFile;  // below samples/vnotes
};

const std::vector<Known>& SampleFiles() {
    // The order is part of the expectation, since the list test compares entry i here with entry i
    // of the document. The static vector is built once, so references to it stay valid.
    static const std::vector<Known> files = {
        {"ProgramDir", "README.TXT", "C:\\VNOTES\\README.TXT", "plain", {1}, "program/README.TXT"},
        {"ProgramDir", "VNOTES.EXE", "C:\\VNOTES\\VNOTES.EXE", "packed", {1}, "program/VNOTES.EXE"},
        {"ProgramDir",
         "DOCS\\LICENSE.TXT",
         "C:\\VNOTES\\DOCS\\LICENSE.TXT",
         "list-archive member",
         {1},
         "docs/LICENSE.TXT"},
        {"ProgramDir",
         "DOCS\\CHANGES.TXT",
         "C:\\VNOTES\\DOCS\\CHANGES.TXT",
         "list-archive member",
         {1},
         "docs/CHANGES.TXT"},
        {"DataDir",
         "WORDS.TXT",
         "C:\\VNOTES\\DATA\\WORDS.TXT",
         "joined split",
         {1, 2},
         "data/WORDS.TXT"},
        {"ProgramDir",
         "HELP\\START.TXT",
         "C:\\VNOTES\\HELP\\START.TXT",
         "list-archive member",
         {2},
         "help/START.TXT"},
        {"ProgramDir",
         "HELP\\CARDS.TXT",
         "C:\\VNOTES\\HELP\\CARDS.TXT",
         "list-archive member",
         {2},
         "help/CARDS.TXT"},
        {"ProgramDir",
         "HELP\\KEYS.TXT",
         "C:\\VNOTES\\HELP\\KEYS.TXT",
         "list-archive member",
         {2},
         "help/KEYS.TXT"},
        {"Examples",
         "LETTER.TXT",
         "C:\\VNOTES\\EXAMPLES\\LETTER.TXT",
         "plain",
         {2},
         "examples/LETTER.TXT"},
        {"Examples",
         "RECIPE.TXT",
         "C:\\VNOTES\\EXAMPLES\\RECIPE.TXT",
         "plain",
         {2},
         "examples/RECIPE.TXT"},
        {"Examples",
         "TODO.TXT",
         "C:\\VNOTES\\EXAMPLES\\TODO.TXT",
         "plain",
         {2},
         "examples/TODO.TXT"},
        {"DataDir",
         "TEMPLATE.DAT",
         "C:\\VNOTES\\DATA\\TEMPLATE.DAT",
         "joined split",
         {2, 3},
         "data/TEMPLATE.DAT"},
        {"DataDir",
         "CARDS.DAT",
         "C:\\VNOTES\\DATA\\CARDS.DAT",
         "list-archive member",
         {3},
         "data/CARDS.DAT"},
        {"DataDir",
         "INDEX.DAT",
         "C:\\VNOTES\\DATA\\INDEX.DAT",
         "list-archive member",
         {3},
         "data/INDEX.DAT"},
        {"ProgramDir", "VNOTES.HLP", "C:\\VNOTES\\VNOTES.HLP", "plain", {3}, "program/VNOTES.HLP"},
    };
    return files;
}

// The files of a document without what depends on the medium (sources and dates).
nlohmann::json FilesOf(const nlohmann::json& doc) {
    nlohmann::json files = nlohmann::json::array();
    // f is a copy, so the erasing leaves the caller's document whole.
    for (nlohmann::json f : doc["files"]) {
        f.erase("source");
        f.erase("date");
        files.push_back(f);
    }
    return files;
}

class ListTest : public SetTest {};

TEST_F(ListTest, TheSampleListsEveryFileWithItsKindDiskettesAndChecksum) {
    std::vector<std::string> args = {"--list", "--checksums"};
    for (const std::string& d : SampleDisks()) {
        args.push_back(d);
    }
    int status = -1;
    const nlohmann::json doc = Json(args, &status);
    // The document is const, and looking up a key in a const value that is no object throws.
    // Stopping here gives a plain failure instead.
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doc["product"], "Vantrel Notes");
    EXPECT_TRUE(doc["good"].get<bool>());
    EXPECT_TRUE(doc["problems"].empty());
    // The loop below indexes both lists by i, so unequal lengths must end the test first.
    ASSERT_EQ(doc["files"].size(), SampleFiles().size());
    for (std::size_t i = 0; i < SampleFiles().size(); ++i) {
        const Known& k = SampleFiles()[i];
        const nlohmann::json& f = doc["files"][i];
        SCOPED_TRACE(k.path);
        // The expected bytes are those of the unpacked source file, so size and checksum show that
        // packed, archived and split files were decoded, not merely found.
        const std::string bytes = ReadFile(fs::path(SAMPLE_SOURCE) / "vnotes" / k.sampleFile);
        EXPECT_EQ(f["directory"], k.folder);
        EXPECT_EQ(f["path"], k.path);
        EXPECT_EQ(f["dos_path"], k.dosPath);
        EXPECT_EQ(f["kind"], k.kind);
        EXPECT_EQ(f["diskettes"].get<std::vector<int>>(), k.diskettes);
        EXPECT_EQ(f["size"].get<uint64_t>(), bytes.size());
        EXPECT_EQ(f["sha256"], Sha256(bytes));
    }
    // The examples' directory is optional and chosen by default; the others are not optional.
    ASSERT_EQ(doc["directories"].size(), 3u);
    // Directory 0 is the program's, 1 the data's and 2 the examples'.
    EXPECT_FALSE(doc["directories"][0]["optional"].get<bool>());
    EXPECT_TRUE(doc["directories"][2]["optional"].get<bool>());
    EXPECT_TRUE(doc["directories"][2]["default_choice"].get<bool>());
    EXPECT_EQ(doc["directories"][1]["default_path"], "C:\\VNOTES\\DATA");
}

TEST_F(ListTest, ImagesAndAZipOfThemListAsTheDirectoriesDo) {
    std::vector<std::string> dirs = {"--list", "--checksums"};
    // Copied while dirs holds only the options; after the loop the images would follow the
    // directories on one command line.
    std::vector<std::string> images = dirs;
    for (int n = 1; n <= 3; ++n) {
        dirs.push_back(SampleDisk(n).string());
        images.push_back(
            (fs::path(SAMPLE_DISKETTES) / ("disk" + std::to_string(n) + ".img")).string());
    }
    const fs::path zip = root_ / "vnotes.zip";
    // Zipped from inside the directory, so the archive holds the three images under bare names.
    const std::string command = "cd '" + std::string(SAMPLE_DISKETTES) + "' && zip -q '" +
                                zip.string() + "' disk1.img disk2.img disk3.img";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The directories' listing is the yardstick; the test above has checked it against the
    // sample's sources.
    const nlohmann::json expected = Json(dirs);
    ASSERT_TRUE(expected.is_object());
    const nlohmann::json fromImages = Json(images);
    const nlohmann::json fromZip = Json({"--list", "--checksums", zip.string()});
    ASSERT_TRUE(fromImages.is_object());
    ASSERT_TRUE(fromZip.is_object());
    EXPECT_EQ(FilesOf(fromImages), FilesOf(expected));
    EXPECT_EQ(FilesOf(fromZip), FilesOf(expected));
    // FilesOf looks at the files alone, so the verdict on the set needs its own check.
    EXPECT_TRUE(fromZip["good"].get<bool>());
}

TEST_F(ListTest, OnlyKeepsTheChosenDirectories) {
    // The value of --only stands at index 2, where the second half of the test replaces it.
    std::vector<std::string> args = {"--list", "--only", "examples"};
    for (const std::string& d : SampleDisks()) {
        args.push_back(d);
    }
    const nlohmann::json doc = Json(args);
    ASSERT_TRUE(doc.is_object());
    ASSERT_EQ(doc["files"].size(), 3u);
    for (const nlohmann::json& f : doc["files"]) {
        EXPECT_EQ(f["directory"], "Examples");
    }
    // A directory not asked for is still listed, but marked as not chosen, and its files are left
    // out.
    EXPECT_FALSE(doc["directories"][0]["chosen"].get<bool>());
    EXPECT_TRUE(doc["directories"][2]["chosen"].get<bool>());

    // A name no directory answers to is said, and the others are still taken.
    args[2] = "examples,Extras";
    int status = -1;
    const nlohmann::json unknown = Json(args, &status);
    ASSERT_TRUE(unknown.is_object());
    // The unknown name makes the status 1 even though the three files of the known one are listed.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(unknown["files"].size(), 3u);
    ASSERT_EQ(unknown["problems"].size(), 1u);
    EXPECT_EQ(unknown["problems"][0]["reason"], "--only Extras: the script has no such directory");
}

TEST_F(ListTest, ADirectoryThatIsNoSetIsSaidToBeNone) {
    fs::create_directories(root_ / "empty");
    int status = -1;
    // Even with no set there the program prints a whole document, with script_read false and one
    // problem that says why.
    const nlohmann::json doc = Json({"--list", (root_ / "empty").string()}, &status);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(doc["script_read"].get<bool>());
    ASSERT_EQ(doc["problems"].size(), 1u);
    EXPECT_NE(doc["problems"][0]["reason"].get<std::string>().find("not a set of this installer"),
              std::string::npos);
}

}  // namespace
}  // namespace vtlextract::testing

namespace vtlextract::testing {
namespace {

// A set of one diskette made here: a directory left out by default, a directory-to-directory
// copy, and a script that cannot be read.
class GeneratedSetTest : public SetTest {
  protected:
    // fileSection is the body of [file], one parenthesised entry a line. The second number of an
    // entry picks the directory, counted from 0 in the order below: 0 is Main, 1 Copy, 2 Extra.
    fs::path MakeSet(const std::string& fileSection) {
        const fs::path disk = root_ / "gen" / "disk1";
        fs::create_directories(disk / "SUB");
        // [file] comes last so that the caller's lines can simply be appended. Of the three
        // directories only Main has a name in its third field, only Copy has ? for its drive, and
        // only Extra is left out by default.
        WriteFile(disk / "INSTALL.INF",
                  "[application]\n"
                  "(\"Gen\", \"Gen\", \"GEN\", \"Installation of Gen\", \"\", \"\", \"\", "
                  "\"GEN.EXE\", NONE)\n\n"
                  "[directory]\n"
                  "(\"Main\", \"&Main:\", \"MainDir\", \"C:\\GEN\", \"Copying...\", \"\", 100, "
                  "100, 0, 0, OVERWRITE)\n"
                  "(\"Copy\", \"&Copy:\", \"\", \"?:\\GEN\\COPY\", \"Copying...\", \"\", 100, "
                  "100, 0, 0, OVERWRITE)\n"
                  "(\"Extra\", \"E&xtra:\", \"\", \"C:\\GEN\\EXTRA\", \"Copying...\", \"\", 100, "
                  "100, 0, 0, OVERWRITE NEW_OPTIONAL_NO)\n\n"
                  "[diskette]\n(\"Gen 1\")\n\n[file]\n" +
                      fileSection);
        // Three different contents, so a file written under the wrong name shows in a comparison
        // of trees.
        WriteFile(disk / "A.TXT", "alpha\r\n");
        WriteFile(disk / "SUB" / "B.TXT", "beta\r\n");
        WriteFile(disk / "SUB" / "C.TXT", "gamma\r\n");
        return disk;
    }
};

TEST_F(GeneratedSetTest, ADirectoryLeftOutByDefaultIsExtractedOnlyWhenNamed) {
    const fs::path disk = MakeSet(
        "(0, 0, \"A.TXT\", \"A.TXT\", NONE)\n"
        "(0, 2, \"SUB\\*.TXT\", \"\", NONE)\n"
        "(0, 1, \"A.TXT\", \"IN\\A.TXT\", DIR2DIR)\n");
    const nlohmann::json list = Json({"--list", disk.string()});
    ASSERT_TRUE(list.is_object());
    EXPECT_TRUE(list["good"].get<bool>()) << list.dump(2);
    // A.TXT, the two files SUB\*.TXT matches, and the copy, which is a file of its own at index 3.
    ASSERT_EQ(list["files"].size(), 4u);
    EXPECT_FALSE(list["directories"][2]["default_choice"].get<bool>());
    // The ? of the script has become C.
    EXPECT_EQ(list["directories"][1]["default_path"], "C:\\GEN\\COPY");
    // The script gives this directory an empty name, and its folder is called after its title;
    // Main, which has one, goes to MainDir.
    EXPECT_EQ(list["directories"][1]["folder"], "Copy");
    // The copy between directories keeps the diskette and date of the file it copies.
    const nlohmann::json& copied = list["files"][3];
    EXPECT_EQ(copied["path"], "IN\\A.TXT");
    EXPECT_EQ(copied["dos_path"], "C:\\GEN\\COPY\\IN\\A.TXT");
    EXPECT_EQ(copied["diskettes"], list["files"][0]["diskettes"]);
    EXPECT_EQ(copied["date"], list["files"][0]["date"]);

    // Without --only the defaults decide: Extra is missing, while the copy is made from A.TXT
    // under its new name.
    ASSERT_EQ(Extract({"--extract", (root_ / "out").string(), disk.string()}).status, 0);
    EXPECT_EQ(Tree(root_ / "out"), (std::map<std::string, std::string>{
                                       {"MainDir/A.TXT", "alpha\r\n"},
                                       {"Copy/IN/A.TXT", "alpha\r\n"},
                                   }));
    // Naming Extra overrides its default, and Copy, not named, is now left out. maindir finds
    // MainDir, so case does not count. B.TXT and C.TXT land directly in Extra, without SUB.
    ASSERT_EQ(
        Extract({"--extract", (root_ / "all").string(), "--only", "maindir,Extra", disk.string()})
            .status,
        0);
    EXPECT_EQ(Tree(root_ / "all"), (std::map<std::string, std::string>{
                                       {"MainDir/A.TXT", "alpha\r\n"},
                                       {"Extra/B.TXT", "beta\r\n"},
                                       {"Extra/C.TXT", "gamma\r\n"},
                                   }));
}

TEST_F(GeneratedSetTest, MoreFilesThanAMachineHasHandlesAreAllExtracted) {
    // With a wildcard source the target MANY is a directory, and each file keeps its own name
    // below it.
    const fs::path disk = MakeSet("(0, 0, \"MANY\\*.TXT\", \"MANY\", NONE)\n");
    std::map<std::string, std::string> expected;
    fs::create_directories(disk / "MANY");
    for (int i = 0; i < 150; ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        // Each file contains its own name, so a mix-up between two of the 150 would show, as would
        // a missing one.
        WriteFile(disk / "MANY" / name, name);
        expected["MainDir/MANY/" + name] = name;
    }
    const vt::testing::ProgramResult r =
        Extract({"--extract", (root_ / "out").string(), disk.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Tree(root_ / "out"), expected);
}

TEST_F(GeneratedSetTest, AScriptThatCannotBeReadIsSaidWithTheInstallersReason) {
    // The script has directories 0 to 2, so 7 names none and the script is refused as a whole.
    const fs::path disk = MakeSet("(0, 7, \"A.TXT\", \"A.TXT\", NONE)\n");
    int status = -1;
    const nlohmann::json doc = Json({"--test", disk.string()}, &status);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(status, 1);
    // script_read is false here as it is for a directory that is no set; only the reason tells the
    // two apart.
    EXPECT_FALSE(doc["script_read"].get<bool>());
    ASSERT_EQ(doc["problems"].size(), 1u);
    // The text matched stops before the line number, so a change in the length of MakeSet's script
    // does not upset it.
    EXPECT_NE(doc["problems"][0]["reason"].get<std::string>().find(
                  "Destination directory number out of range at line"),
              std::string::npos)
        << doc["problems"][0]["reason"];
}

}  // namespace
}  // namespace vtlextract::testing
