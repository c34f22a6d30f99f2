// vtlexport on the sample data directory that the build made from its description: the
// catalogue against the description, the PNGs before and after the conversion against
// ImageMagick's reading of the bitmaps vtlimage made, damaged files skipped with their reasons,
// and the data directory never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tools/vtlsample/sample_description.h"
#include "vtlimage/walk/data_layout.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ProgramResult;
using vt::testing::RunProgram;

// Binary mode keeps each byte as it is on disk. A file that can't be opened reads as an empty
// string, not as an error, so a caller that must tell the two apart checks for emptiness itself.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a program
// started next sees the whole content. Truncation matters when a file is replaced by a shorter
// one, as nothing of the old tail may remain.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Takes a snapshot: relative path with forward slashes to content. Directories are entered as
// well, so comparing two snapshots also reveals an empty directory that was added or removed.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        files[fs::relative(e.path(), dir).generic_string()] =
            e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
    }
    return files;
}

class VtlExportTest : public ::testing::Test {
  protected:
    // Lays out a drive C: under root_, with WINDOWS and DATA side by side. Each test works on its
    // own copy of the sample, so it may convert or damage the files.
    void SetUp() override {
        root_ = vt::testing::FreshTestDirectory("vtlexport");
        fs::create_directories(root_ / "C" / "WINDOWS");
        // The copy creates DATA itself but not its parent, so C must already exist from the line
        // before. Without a recursive option only the files directly in the sample directory are
        // copied.
        fs::copy(SAMPLE_DATA, data());
    }
    void TearDown() override {
        // With an error code the removal doesn't throw, so a file that can't be deleted doesn't
        // fail a test that has passed.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path data() const { return root_ / "C" / "DATA"; }
    ProgramResult Run(const std::string& program, const std::vector<std::string>& args) {
        return RunProgram(program, args, root_, root_);
    }
    ProgramResult Export(const std::vector<std::string>& args) {
        return Run(VTLEXPORT_BINARY, args);
    }
    // Converts the data directory in place. The order is fixed: vtlimage refuses a directory that
    // vtlconv1 has not converted. A failing status ends the loop, so the second program never runs
    // after a failed first one.
    void Convert() {
        for (const char* program : {VTLCONV1_BINARY, VTLIMAGE_BINARY}) {
            // The drive option maps C: to root_/C, which makes C:\DATA the same directory as
            // data().
            ProgramResult r = Run(
                program, {"--batch", "--drive", "C=" + (root_ / "C").string(), "--", "C:\\DATA"});
            ASSERT_EQ(r.status, 0) << program << "\n" << r.err;
        }
    }
    // The pixels of a picture file as ImageMagick reads them: red, green, blue, rows top first.
    std::string Pixels(const fs::path& picture) {
        const fs::path rgb = root_ / "pixels.rgb";
        // All pictures share this output file. Removing it first means a failed run yields an
        // empty string and not the pixels of the picture before.
        fs::remove(rgb);
        // Eight bits per sample give three bytes per pixel and no header, so a picture of 48x40
        // becomes 48 * 40 * 3 = 5760 bytes.
        ProgramResult r =
            Run(CONVERT_PROGRAM, {picture.string(), "-depth", "8", "rgb:" + rgb.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(rgb);
    }
    // Throws when the file is missing or isn't valid JSON, which fails the calling test.
    nlohmann::json Catalogue(const fs::path& out) {
        return nlohmann::json::parse(ReadFile(out / "catalogue.json"));
    }

    fs::path root_;
};

TEST_F(VtlExportTest, TheCatalogueIsTheSampleDescription) {
    std::ifstream in(SAMPLE_DESCRIPTION);
    const vtlsample::SampleData sample = vtlsample::ReadDescription(in);
    const ProgramResult r = Export({data().string(), (root_ / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json catalogue = Catalogue(root_ / "out");
    EXPECT_EQ(catalogue["format"], "1.0");
    EXPECT_TRUE(catalogue["damaged"].empty()) << catalogue["damaged"].dump();
    // Type numbers of the description and their names in the catalogue. The lookup with at()
    // throws for a number not listed here, so a sample with a further type fails until it is
    // added.
    const std::map<int, std::string> types = {
        {0, "text"}, {2, "date"}, {4, "number"}, {13, "image"}, {14, "time"}};

    // Two counters run side by side: n is the position in the description, at the position in the
    // catalogue. They part at a deleted category: if 1 of 0, 1, 2 were deleted, catalogue entry 1
    // would have to carry number 2.
    std::size_t at = 0;
    for (std::size_t n = 0; n < sample.categories.size(); ++n) {
        const vtlsample::Category& c = sample.categories[n];
        if (c.deleted) {
            continue;  // a deleted category is not exported
        }
        SCOPED_TRACE(c.name);
        // Must stop the test: indexing a constant JSON array past its end is undefined.
        ASSERT_LT(at, catalogue["categories"].size());
        const nlohmann::json& got = catalogue["categories"][at++];
        EXPECT_EQ(got["number"], n);
        EXPECT_EQ(got["name"], c.name);
        ASSERT_EQ(got["fields"].size(), c.fields.size());
        for (std::size_t f = 0; f < c.fields.size(); ++f) {
            EXPECT_EQ(got["fields"][f]["number"], c.fields[f].number);
            EXPECT_EQ(got["fields"][f]["name"], c.fields[f].name);
            EXPECT_EQ(got["fields"][f]["type"], types.at(c.fields[f].type));
            EXPECT_EQ(got["fields"][f]["lines"], c.fields[f].lines);
        }
        // The same pairing for items: e counts deleted ones and goes into the number and the file
        // name, while item counts only the exported ones.
        std::size_t item = 0;
        for (std::size_t e = 0; e < c.items.size(); ++e) {
            const vtlsample::Item& i = c.items[e];
            if (i.deleted) {
                continue;
            }
            SCOPED_TRACE(i.name);
            ASSERT_LT(item, got["items"].size());
            const nlohmann::json& gotItem = got["items"][item++];
            EXPECT_EQ(gotItem["number"], e);
            EXPECT_EQ(gotItem["name"], i.name);
            ASSERT_EQ(gotItem["images"].size(), i.pictures.size());
            for (std::size_t p = 0; p < i.pictures.size(); ++p) {
                const vtlsample::Field* field = vtlsample::FindField(c, i.pictures[p].field);
                ASSERT_NE(field, nullptr);
                // The name is built from the numbers of category, item and field as described, so
                // a skipped deleted entry must not shift it.
                const std::string file = vtlimage::ImageFileName(int(n), int(e), field->number);
                EXPECT_EQ(gotItem["images"][p]["field"], field->name);
                EXPECT_EQ(gotItem["images"][p]["file"], file);
                EXPECT_EQ(gotItem["images"][p]["png"], "images/" + file + ".png");
                const vtlsample::Picture& picture = i.pictures[p];
                // Gives "old, 1 plane" or "old, 3 planes".
                EXPECT_EQ(gotItem["images"][p]["form"],
                          "old, " + std::to_string(picture.planes) +
                              (picture.planes == 1 ? " plane" : " planes"));
                EXPECT_EQ(gotItem["images"][p]["width"], picture.width);
                EXPECT_EQ(gotItem["images"][p]["height"], picture.height);
                EXPECT_TRUE(fs::exists(root_ / "out" / "images" / (file + ".png")));
            }
            ASSERT_EQ(gotItem["texts"].size(), i.texts.size());
            for (std::size_t t = 0; t < i.texts.size(); ++t) {
                EXPECT_EQ(gotItem["texts"][t]["field"], i.texts[t].first);
                EXPECT_EQ(gotItem["texts"][t]["text"], i.texts[t].second);
                // The catalogue gives the path relative to the output directory. The text is thus
                // checked twice, in the catalogue and in its own file.
                const std::string path = gotItem["texts"][t]["path"];
                EXPECT_EQ(ReadFile(root_ / "out" / path), i.texts[t].second) << path;
            }
        }
        // The check inside the loop catches too few items; this one catches surplus ones, such as
        // an exported deleted item.
        EXPECT_EQ(item, got["items"].size());
    }
    EXPECT_EQ(at, catalogue["categories"].size());
}

TEST_F(VtlExportTest, ImagesBeforeAndAfterTheirConversionAreTheBitmapsVtlimageMakes) {
    const std::map<std::string, std::string> sample = Tree(data());
    ProgramResult before = Export({data().string(), (root_ / "before").string()});
    ASSERT_EQ(before.status, 0) << before.err;
    // Has to come before Convert(), which changes the directory on purpose.
    EXPECT_EQ(Tree(data()), sample) << "the data directory was changed";
    Convert();
    ProgramResult after = Export({data().string(), (root_ / "after").string()});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(Catalogue(root_ / "after")["format"], "1.1");

    const nlohmann::json images = Catalogue(root_ / "before")["categories"];
    // The names come from the first catalogue and serve for both exports and for the converted
    // files, as a conversion keeps an image's file name.
    std::vector<std::string> files;
    for (const auto& c : images) {
        for (const auto& item : c["items"]) {
            for (const auto& image : item["images"]) {
                files.push_back(image["file"]);
            }
        }
    }
    // Guards the loop below, which would pass without comparing anything if the list were empty.
    ASSERT_EQ(files.size(), 8u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The bitmap behind the 7-byte prefix of the converted image, as ImageMagick reads it.
        const std::string converted = ReadFile(data() / file);
        ASSERT_GT(converted.size(), 7u);
        // The explicit length is needed because the prefix contains a zero byte; without it the
        // string would end after the five characters QX011.
        ASSERT_EQ(converted.substr(0, 7), std::string("QX011\0\2", 7));
        WriteFile(root_ / "image.bmp", converted.substr(7));
        const std::string expected = Pixels(root_ / "image.bmp");
        // Two failed readings would both be empty and compare equal.
        ASSERT_FALSE(expected.empty());
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print the raw pixel bytes.
        EXPECT_TRUE(Pixels(root_ / "before" / "images" / (file + ".png")) == expected);
        EXPECT_TRUE(Pixels(root_ / "after" / "images" / (file + ".png")) == expected);
    }
}

// The sample as the converters see it: vtlimage refuses it until vtlconv1 has converted it,
// and once both have run, running them again has nothing to do.
TEST_F(VtlExportTest, TheSampleIsConvertedInOrderAndReRunsHaveNothingToDo) {
    const std::map<std::string, std::string> sample = Tree(data());
    const std::vector<std::string> args = {"--batch", "--drive", "C=" + (root_ / "C").string(),
                                           "--", "C:\\DATA"};
    ProgramResult refused = Run(VTLIMAGE_BINARY, args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Convert it with VTLCONV1.EXE first"), std::string::npos)
        << refused.err;
    // The refusal must come before anything is written.
    EXPECT_EQ(Tree(data()), sample);
    Convert();
    // Shows that the conversion really changed files; otherwise the comparison after the second
    // runs would prove little.
    EXPECT_NE(Tree(data()), sample);
    const std::map<std::string, std::string> converted = Tree(data());
    for (const char* program : {VTLCONV1_BINARY, VTLIMAGE_BINARY}) {
        ProgramResult again = Run(program, args);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.err.find(": nothing to do: "), std::string::npos) << again.err;
    }
    EXPECT_EQ(Tree(data()), converted);
}

TEST_F(VtlExportTest, DamagedFilesAreListedWithTheirReasonAndSkipped) {
    // An image cut short, an image of a form no conversion knows, a text whose index points
    // outside its file, and an entry file that is missing.
    const std::string image = ReadFile(data() / "00000000.004");
    WriteFile(data() / "00000000.004", image.substr(0, 100));
    std::string signature = ReadFile(data() / "00100001.004");
    // Index 6 is the last byte of the seven-byte prefix, the one that is 2 in a converted image.
    // The 7 set here returns below in the reason "form 7".
    signature[6] = 7;
    WriteFile(data() / "00100001.004", signature);
    std::string med = ReadFile(data() / "E0000103.MED");
    med[6] = '\xF0';  // item 0's text lies far beyond the end
    WriteFile(data() / "E0000103.MED", med);
    fs::remove(data() / "OBJ00003.PIM");
    // Taken after the damage, so the later comparison also shows that the export repairs nothing.
    const std::map<std::string, std::string> damaged = Tree(data());

    ProgramResult list = Export({"--list", data().string()});
    EXPECT_EQ(list.status, 1);
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // output begins.
    EXPECT_EQ(list.out.rfind(data().string() + ": a data directory of format 1.0\n", 0), 0u)
        << list.out;
    EXPECT_NE(list.out.find("  item 1 \"Town House\"\n    image 00000001.004 (Picture): old, 3 "
                            "planes, 48x40\n"),
              std::string::npos)
        << list.out;

    ProgramResult r = Export({data().string(), (root_ / "out").string()});
    // Status 1 reports the skipped files, yet the catalogue and the sound files are written all
    // the same.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Tree(data()), damaged) << "the data directory was changed";
    std::map<std::string, std::string> reasons;
    const nlohmann::json catalogue = Catalogue(root_ / "out");
    for (const auto& d : catalogue["damaged"]) {
        // Appending joins the reasons of a file that is listed more than once, so the map's size
        // counts distinct files.
        reasons[d["file"]] += std::string(d["reason"]);
    }
    // Exactly four: an undamaged file reported as damaged fails too. This check comes before the
    // lookups below, because indexing the map would add a missing name.
    EXPECT_EQ(reasons.size(), 4u) << r.err;
    EXPECT_NE(reasons["00000000.004"].find("image data ends early"), std::string::npos);
    EXPECT_NE(reasons["00100001.004"].find("form 7"), std::string::npos);
    EXPECT_NE(reasons["E0000103.MED"].find("outside the file"), std::string::npos);
    EXPECT_NE(reasons["OBJ00003.PIM"].find("missing"), std::string::npos);
    for (const auto& [file, reason] : reasons) {
        EXPECT_NE(r.err.find("vtlexport: skipped " + file + ": "), std::string::npos) << r.err;
    }
    // The rest is exported.
    EXPECT_TRUE(fs::exists(root_ / "out" / "images" / "00000001.004.png"));
    EXPECT_FALSE(fs::exists(root_ / "out" / "images" / "00000000.004.png"));
    EXPECT_TRUE(fs::exists(root_ / "out" / "texts" / "E0000003-00000.txt"));
}

TEST_F(VtlExportTest, BadArgumentsAndAnOutputInsideTheDataDirectoryAreRefused) {
    const std::map<std::string, std::string> sample = Tree(data());
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for arguments refused as such, including an output equal to the data
    // directory or inside it. Status 1 is for well-formed arguments whose source turns out not to
    // be a data directory.
    const std::vector<Case> cases = {
        {{}, 2},
        {{data().string()}, 2},
        {{"--list"}, 2},
        {{data().string(), (data() / "out").string()}, 2},
        {{data().string(), data().string()}, 2},
        {{(root_ / "C").string(), (root_ / "out").string()}, 1},  // no objects.pim
    };
    for (const Case& c : cases) {
        ProgramResult r = Export(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // Checked once after all cases: even the output paths inside the data directory must leave no
    // trace there.
    EXPECT_EQ(Tree(data()), sample);
    EXPECT_FALSE(fs::exists(root_ / "out" / "catalogue.json"));
}

}  // namespace
