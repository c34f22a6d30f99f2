// Runs the real vtlimage binary in batch mode on generated data directories; converted images
// are decoded by an image program and compared pixel by pixel with the source planes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vtlimage/data_fixtures.h"
#include "tests/vtlimage/image_fixtures.h"
#include "tests/vtlimage/process_fixtures.h"

namespace vtlimage::testing {
namespace {

namespace fs = std::filesystem;

// The texts of the message boxes of a transcript, unescaped.
std::vector<std::string> BoxTexts(const fs::path& transcript) {
    std::vector<std::string> texts;
    std::ifstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"event\":\"box\"") == std::string::npos) {
            continue;
        }
        const std::string key = "\"text\":\"";
        std::size_t at = line.find(key);
        if (at == std::string::npos) {
            continue;
        }
        std::string text;
        for (at += key.size(); at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size()) {
                const char e = line[++at];
                text.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
            } else {
                text.push_back(line[at]);
            }
        }
        texts.push_back(text);
    }
    return texts;
}

// The lines of one kind of event of a transcript.
std::vector<std::string> Events(const fs::path& transcript, const std::string& event) {
    std::vector<std::string> lines;
    std::ifstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The pixels of a bitmap file as red, green, blue bytes, top row first.
Bytes DecodeBitmap(const fs::path& dir, const Bytes& bitmapFile) {
    const fs::path bmp = dir / "decoded.bmp";
    const fs::path rgb = dir / "decoded.rgb";
    WriteHostFile(bmp, bitmapFile);
    fs::remove(rgb);
    EXPECT_EQ(RunProcess({CONVERT_PROGRAM, bmp.string(), "-depth", "8", "rgb:" + rgb.string()}), 0);
    return ReadHostFile(rgb);
}

class VtlImageBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(drive() / "WINDOWS");
        fs::create_directories(data());
    }
    fs::path drive() const { return dir_.path() / "c"; }
    fs::path data() const { return drive() / "DATA"; }
    fs::path scratch() const { return dir_.path(); }
    fs::path transcript() const { return dir_.path() / "transcript.jsonl"; }

    int RunConverter(std::vector<std::string> programArgs) { return RunConverter({}, programArgs); }
    int RunConverter(std::vector<std::string> platformArgs, std::vector<std::string> programArgs) {
        std::vector<std::string> args = {VTLIMAGE_BINARY, "--batch",
                                         "--drive",       "C=" + drive().string(),
                                         "--transcript",  transcript().string()};
        args.insert(args.end(), platformArgs.begin(), platformArgs.end());
        if (!programArgs.empty()) {
            args.push_back("--");
            args.insert(args.end(), programArgs.begin(), programArgs.end());
        }
        return RunProcess(args);
    }

    void PutImage(const std::string& name, const OldImage& im) {
        sources_[name] = im;
        WriteHostFile(data() / name, Serialize(im));
    }
    void PutFile(const std::string& name, const Bytes& bytes) {
        WriteHostFile(data() / name, bytes);
    }

    // The image was converted: its bitmap part decodes to the colours of its source planes.
    void ExpectConverted(const std::string& name) {
        SCOPED_TRACE(name);
        const OldImage& im = sources_.at(name);
        const Bytes file = ReadHostFile(data() / name);
        ASSERT_GE(file.size(), 7u);
        ASSERT_EQ(std::string(file.begin(), file.begin() + 7), std::string("QX011\0\2", 7));
        const Bytes pixels = DecodeBitmap(scratch(), Bytes(file.begin() + 7, file.end()));
        ASSERT_EQ(pixels.size(), std::size_t(3) * im.width * im.height);
        for (unsigned y = 0; y < im.height; ++y) {
            for (unsigned x = 0; x < im.width; ++x) {
                const std::size_t at = 3 * (std::size_t(y) * im.width + x);
                ASSERT_EQ((Rgb{pixels[at], pixels[at + 1], pixels[at + 2]}), SourceColour(im, x, y))
                    << x << "," << y;
            }
        }
    }
    void BuildDirectory(bool cutLastRecord);
    void ExpectUnchanged(const std::string& name) {
        EXPECT_EQ(ReadHostFile(data() / name), Serialize(sources_.at(name))) << name;
    }

    TempDir dir_;
    std::map<std::string, OldImage> sources_;
};

// Categories: 0 live with image fields 3 and 7 (and fields that are not image fields), 1
// deleted, 2 live, 3 without an entry file, 4 whose entry file is shorter than its count; the
// last record is cut short.
void VtlImageBatchTest::BuildDirectory(bool cutLastRecord) {
    const std::vector<FieldSpec> people = {
        {0, "Name", 0}, {3, "Photo", 13}, {5, "Notes", 0}, {7, "Signature", 13}, {9, "", 13}};
    Bytes objects = ObjectsFile({
        {"People", 3, people},
        {"\x01old", 1, {{3, "Photo", 13}}},
        {"Places", 2, {{3, "Map", 13}}},
        {"Lost", 1, {{3, "Photo", 13}}},
        {"Short", 5, {{51, "Last", 13}}},
    });
    if (cutLastRecord) {
        const Bytes extra = ObjectsFile({{"Cut", 1, {{3, "Photo", 13}}}});
        objects.insert(objects.end(), extra.begin() + 6, extra.begin() + 6 + 2000);
    }
    PutFile("objects.pim", objects);
    PutFile(EntryFileName(0), EntryFile({"Alice", "\x01gone", "Carol"}));
    PutFile(EntryFileName(1), EntryFile({"Old"}));
    PutFile(EntryFileName(2), EntryFile({"Home", "Work"}));
    PutFile(EntryFileName(4), EntryFile({"First", "Second"}));
    PutFile(EntryFileName(5), EntryFile({"Cut"}));
}

TEST_F(VtlImageBatchTest, ConvertsEveryImageOfTheWalkAndNothingElse) {
    BuildDirectory(true);
    PutImage(ImageName(0, 0, 3), RandomImage(37, 11, 6, 1, 1));
    PutImage(ImageName(0, 0, 7), RandomImage(45, 13, 6, 4, 2));
    PutImage(ImageName(0, 2, 3), RandomImage(16, 1100, 2, 3, 3));
    PutImage(ImageName(0, 2, 7), RandomImage(1030, 3, 130, 4, 4));
    PutImage(ImageName(2, 0, 3), RandomImage(101, 51, 14, 4, 5));
    PutImage(ImageName(2, 1, 3), RandomImage(64, 9, 10, 1, 6));
    PutImage(ImageName(4, 1, 51), RandomImage(8, 8, 2, 3, 7));
    // Not reached by the walk: a deleted item, fields that are not image fields, a deleted
    // category, a category without an entry file, items beyond an entry file's end, a cut record.
    for (const std::string& name :
         {ImageName(0, 1, 3), ImageName(0, 1, 7), ImageName(0, 0, 5), ImageName(0, 0, 9),
          ImageName(1, 0, 3), ImageName(3, 0, 3), ImageName(4, 2, 51), ImageName(5, 0, 3)}) {
        PutImage(name, RandomImage(16, 2, 2, 4, 8));
    }
    OldImage converted = RandomImage(16, 2, 2, 1, 9);
    converted.form = 2;
    PutImage(ImageName(2, 1, 4), converted);  // not an image field either

    ASSERT_EQ(RunConverter({"C:\\DATA"}), 0);
    const std::vector<std::string> waits = Events(transcript(), "wait");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[0].find(R"("2020":"C:\\DATA")"), std::string::npos) << waits[0];
    EXPECT_NE(waits[0].find(R"("2260":"Select 'Convert' to convert directory.")"),
              std::string::npos)
        << waits[0];
    EXPECT_NE(waits[0].find(R"("2":"Cancel")"), std::string::npos) << waits[0];
    EXPECT_NE(waits[1].find(R"("2260":"Completed successfully.")"), std::string::npos) << waits[1];
    EXPECT_NE(waits[1].find(R"("2":"&Ok")"), std::string::npos) << waits[1];
    EXPECT_NE(waits[1].find(R"("2139":"")"), std::string::npos) << waits[1];
    EXPECT_NE(waits[1].find(R"("2407":"")"), std::string::npos) << waits[1];
    const std::vector<std::string> boxes = Events(transcript(), "box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(R"("caption":"VtlImage")"), std::string::npos) << boxes[0];
    EXPECT_EQ(BoxTexts(transcript()),
              std::vector<std::string>{
                  "Once converted, the images can no longer be displayed under older versions "
                  "of Windows.  Therefore, you may want to backup your data before converting.  "
                  "Select Cancel to stop the conversion."});
    for (const std::string& name :
         {ImageName(0, 0, 3), ImageName(0, 0, 7), ImageName(0, 2, 3), ImageName(0, 2, 7),
          ImageName(2, 0, 3), ImageName(2, 1, 3), ImageName(4, 1, 51)}) {
        ExpectConverted(name);
    }
    for (const std::string& name : {ImageName(0, 1, 3), ImageName(0, 1, 7), ImageName(0, 0, 5),
                                    ImageName(0, 0, 9), ImageName(1, 0, 3), ImageName(3, 0, 3),
                                    ImageName(4, 2, 51), ImageName(5, 0, 3), ImageName(2, 1, 4)}) {
        ExpectUnchanged(name);
    }
    EXPECT_FALSE(fs::exists(data() / "~sheep.dib"));

    // A second run finds every image converted and changes nothing.
    std::map<std::string, Bytes> before;
    for (const auto& entry : fs::directory_iterator(data())) {
        before[entry.path().filename().string()] = ReadHostFile(entry.path());
    }
    ASSERT_EQ(RunConverter({"C:\\DATA\\"}), 0);
    std::map<std::string, Bytes> after;
    for (const auto& entry : fs::directory_iterator(data())) {
        after[entry.path().filename().string()] = ReadHostFile(entry.path());
    }
    EXPECT_TRUE(before == after);
}

TEST_F(VtlImageBatchTest, FailedImageStopsTheWalkWithItsMessage) {
    BuildDirectory(false);
    PutImage(ImageName(0, 0, 3), RandomImage(16, 4, 2, 1, 1));
    OldImage bad = RandomImage(16, 4, 2, 4, 2);
    bad.kind = 1;
    PutImage(ImageName(0, 0, 7), bad);
    PutImage(ImageName(0, 2, 3), RandomImage(16, 4, 2, 3, 3));
    PutImage(ImageName(2, 0, 3), RandomImage(16, 4, 2, 3, 4));

    EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Input file C:\\DATA\\00000000.007 is not a valid Windows 3-plane bitmap. (INFO-4)");
    const std::vector<std::string> waits = Events(transcript(), "wait");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[1].find(R"("2260":"Completed with an error.")"), std::string::npos) << waits[1];
    ExpectConverted(ImageName(0, 0, 3));  // field 3 comes before field 7
    ExpectUnchanged(ImageName(0, 0, 7));
    ExpectUnchanged(ImageName(0, 2, 3));
    ExpectUnchanged(ImageName(2, 0, 3));
    EXPECT_FALSE(fs::exists(data() / "~sheep.dib"));
}

// A category of many items: more images than are written through together at once.
class VtlImageManyImagesTest : public VtlImageBatchTest {
  protected:
    static constexpr int kItems = 40;
    void BuildMany(int count = kItems) {
        PutFile("objects.pim",
                ObjectsFile({{"Many", static_cast<int16_t>(count), {{3, "Photo", 13}}}}));
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i) {
            items.push_back("Item " + std::to_string(i));
            PutImage(ImageName(0, i, 3),
                     RandomImage(40, 20, 6, static_cast<uint8_t>(i % 2 == 0 ? 4 : 1),
                                 static_cast<unsigned>(100 + i)));
        }
        PutFile(EntryFileName(0), EntryFile(items));
    }
    // Only the data files and the images are left in the directory.
    void ExpectNoTemporaryFiles() {
        for (const auto& entry : fs::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "objects.pim" || name == EntryFileName(0) ||
                        sources_.count(name) != 0)
                << name;
        }
    }
};

// Two converters started together on one directory, each with a runtime directory of its own
// and through a drive of its own: every image ends converted from its own planes, nothing
// temporary is left, and a run that did not convert is told why.
TEST_F(VtlImageManyImagesTest, TwoConvertersOnOneDirectoryConvertEachImageOnce) {
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        BuildMany();
        std::array<pid_t, 2> runs{};
        for (int i = 0; i < 2; ++i) {
            const fs::path runtime = dir_.path() / ("runtime" + std::to_string(i));
            fs::create_directories(runtime);
            runs[static_cast<std::size_t>(i)] = StartProcess(
                {"/usr/bin/env", "XDG_RUNTIME_DIR=" + runtime.string(), VTLIMAGE_BINARY, "--batch",
                 "--drive", "C=" + drive().string(), "--drive", "E=" + data().string(),
                 "--transcript", (dir_.path() / ("run" + std::to_string(i) + ".jsonl")).string(),
                 "--", i == 0 ? "C:\\DATA" : "E:\\"});
        }
        int converted = 0;
        for (int i = 0; i < 2; ++i) {
            const int status = WaitProcess(runs[static_cast<std::size_t>(i)]);
            const fs::path run = dir_.path() / ("run" + std::to_string(i) + ".jsonl");
            if (status == 0) {
                ++converted;
                continue;
            }
            EXPECT_EQ(status, 1);
            const std::vector<std::string> boxes = BoxTexts(run);
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1], "VtlImage is already running. (INFO-14)");
        }
        EXPECT_GE(converted, 1);
        for (int i = 0; i < kItems; ++i) {
            ExpectConverted(ImageName(0, i, 3));
        }
        ExpectNoTemporaryFiles();
    }
}

TEST_F(VtlImageManyImagesTest, AFailureLateInTheWalkLeavesTheImagesBeforeItConverted) {
    BuildMany();
    OldImage bad = RandomImage(16, 4, 2, 4, 2);
    bad.kind = 1;
    PutImage(ImageName(0, 35, 3), bad);

    EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Input file C:\\DATA\\00000035.003 is not a valid Windows 3-plane bitmap. (INFO-4)");
    for (int i = 0; i < kItems; ++i) {
        if (i < 35) {
            ExpectConverted(ImageName(0, i, 3));
        } else {
            ExpectUnchanged(ImageName(0, i, 3));
        }
    }
    ExpectNoTemporaryFiles();
}

TEST_F(VtlImageManyImagesTest, AFailureWhileEarlierImagesAreWrittenThroughStopsAfterThem) {
    // Failures in every part of a long walk: the first images, while a group of images before
    // them is still being written through, and after several groups have been.
    constexpr int kLong = 100;
    for (const int failing : {0, 45, 95}) {
        SCOPED_TRACE(failing);
        sources_.clear();
        BuildMany(kLong);
        OldImage bad = RandomImage(16, 4, 2, 4, 2);
        bad.kind = 1;
        PutImage(ImageName(0, failing, 3), bad);

        EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
        const std::vector<std::string> boxes = BoxTexts(transcript());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], "Input file C:\\DATA\\" + ImageName(0, failing, 3) +
                                " is not a valid Windows 3-plane bitmap. (INFO-4)");
        for (int i = 0; i < kLong; ++i) {
            if (i < failing) {
                ExpectConverted(ImageName(0, i, 3));
            } else {
                ExpectUnchanged(ImageName(0, i, 3));
            }
        }
        ExpectNoTemporaryFiles();
    }
}

TEST_F(VtlImageManyImagesTest, AnImageThatCannotBeOpenedStopsTheWalkAndLeavesNoTemporaryFile) {
    // Failures before a temporary file is chosen, while images staged before them hold theirs:
    // in the first group, and after the space of old images has been taken again.
    for (const int failing : {5, 75}) {
        SCOPED_TRACE(failing);
        fs::remove_all(data());
        fs::create_directories(data());
        sources_.clear();
        BuildMany(100);
        const std::string name = ImageName(0, failing, 3);
        fs::remove(data() / name);
        fs::create_directory(data() / name);  // there, but no file to open

        EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
        const std::vector<std::string> boxes = BoxTexts(transcript());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], "Couldn't open input file: C:\\DATA\\" + name + " (INFO-1)");
        for (int i = 0; i < 100; ++i) {
            if (i < failing) {
                ExpectConverted(ImageName(0, i, 3));
            } else if (i > failing) {
                ExpectUnchanged(ImageName(0, i, 3));
            }
        }
        fs::remove(data() / name);
        sources_.erase(name);
        ExpectNoTemporaryFiles();
    }
}

// The space of old images is reused for later new images: what it held never shows through, a
// file with another name is never written over, and every image ends up as a new file would.
TEST_F(VtlImageManyImagesTest, TheSpaceOfOldImagesIsReusedWithoutAnyTrace) {
    constexpr int kLong = 130;  // more than two groups: the space of the first ones is reused
    PutFile("objects.pim",
            ObjectsFile({{"Many", static_cast<int16_t>(kLong), {{3, "Photo", 13}}}}));
    std::vector<std::string> items;
    for (int i = 0; i < kLong; ++i) {
        items.push_back("Item " + std::to_string(i));
        // Each smaller than the one before: new images are written over larger old ones.
        const auto width = static_cast<uint16_t>(8 * (kLong + 10 - i));
        PutImage(ImageName(0, i, 3), RandomImage(width, 12, static_cast<uint16_t>(width / 8),
                                                 static_cast<uint8_t>(i % 3 == 0 ? 1 : 4),
                                                 static_cast<unsigned>(500 + i)));
    }
    PutFile(EntryFileName(0), EntryFile(items));
    // One image has a second name outside the directory, two others their own access.
    const fs::path otherName = drive() / "image.bak";
    fs::create_hard_link(data() / ImageName(0, 4, 3), otherName);
    fs::permissions(data() / ImageName(0, 5, 3), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(data() / ImageName(0, 7, 3),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path probe = scratch() / "probe";
    const int made = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    ASSERT_GE(made, 0);
    ::close(made);
    const fs::perms newFile = fs::status(probe).permissions();

    EXPECT_EQ(RunConverter({"C:\\DATA"}), 0);
    EXPECT_EQ(BoxTexts(transcript()).size(), 1u);
    for (int i = 0; i < kLong; ++i) {
        const std::string name = ImageName(0, i, 3);
        ExpectConverted(name);
        // The file ends where its bitmap says.
        const Bytes file = ReadHostFile(data() / name);
        ASSERT_GE(file.size(), 13u);
        const uint32_t bitmapSize =
            file[9] | (file[10] << 8) | (file[11] << 16) | (static_cast<uint32_t>(file[12]) << 24);
        EXPECT_EQ(file.size(), std::size_t{7} + bitmapSize) << name;
        EXPECT_EQ(fs::status(data() / name).permissions(), newFile) << name;
        EXPECT_EQ(fs::hard_link_count(data() / name), 1u) << name;
    }
    EXPECT_EQ(ReadHostFile(otherName), Serialize(sources_.at(ImageName(0, 4, 3))));
    ExpectNoTemporaryFiles();
}

TEST_F(VtlImageManyImagesTest, ADriveWithRoomForOneNewImageConvertsThemAll) {
    BuildMany();
    // The converted images are about 2.2 KB larger in all, and one conversion after another needs
    // room for one temporary file more (at most 605 bytes); many new images side by side need
    // far more.
    EXPECT_EQ(RunConverter({"--free", "C=4000"}, {"C:\\DATA"}), 0);
    EXPECT_EQ(BoxTexts(transcript()).size(), 1u);
    for (int i = 0; i < kItems; ++i) {
        ExpectConverted(ImageName(0, i, 3));
    }
    ExpectNoTemporaryFiles();
}

TEST_F(VtlImageBatchTest, DirectoryWithoutObjectsFileIsReported) {
    EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Cannot find Vantrel category information file, objects.pim, in the named "
              "directory. (INFO-13)");
    // The window stays as it was.
    const std::vector<std::string> waits = Events(transcript(), "wait");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[1].find(R"("2260":"Select 'Convert' to convert directory.")"),
              std::string::npos)
        << waits[1];
    EXPECT_NE(waits[1].find(R"("2":"Cancel")"), std::string::npos) << waits[1];
}

// A data directory that another converter holds (its own lock, on the host directory) is
// refused with the converter's message, and no image changes.
TEST_F(VtlImageBatchTest, ADirectoryAnotherConverterHoldsIsRefused) {
    BuildDirectory(false);
    PutImage(ImageName(0, 0, 3), RandomImage(37, 11, 6, 1, 1));
    const int held = ::open(data().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(RunConverter({"C:\\DATA"}), 1);
    ::close(held);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "VtlImage is already running. (INFO-14)");
    ExpectUnchanged(ImageName(0, 0, 3));
    // Once it is free, the walk converts it.
    EXPECT_EQ(RunConverter({"C:\\DATA"}), 0);
    ExpectConverted(ImageName(0, 0, 3));
}

TEST_F(VtlImageBatchTest, ImageLargerThanTheHeapIsReported) {
    BuildDirectory(false);
    PutImage(ImageName(0, 0, 3), RandomImage(64, 64, 8, 4, 12));
    EXPECT_EQ(RunConverter({"--memory", "3000"}, {"C:\\DATA"}), 1);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Couldn't allocate enough memory to convert the image.  Close some windows and "
              "try again. (INFO-6)");
    ExpectUnchanged(ImageName(0, 0, 3));
}

TEST_F(VtlImageBatchTest, DirectoryComesFromWinIniWithoutACommandLine) {
    BuildDirectory(false);
    PutImage(ImageName(2, 1, 3), RandomImage(24, 5, 4, 4, 11));
    {
        std::ofstream ini(drive() / "WINDOWS" / "WIN.INI");
        ini << "[windows]\r\nload=\r\n[Vantrel]\r\nData=C:\\DATA\r\n";
    }
    EXPECT_EQ(RunConverter({}), 0);
    ExpectConverted(ImageName(2, 1, 3));
}

TEST_F(VtlImageBatchTest, HostPathArgumentIsTakenThroughTheDriveMap) {
    BuildDirectory(false);
    PutImage(ImageName(0, 2, 7), RandomImage(33, 7, 6, 3, 13));
    EXPECT_EQ(RunConverter({data().string()}), 0);
    const std::vector<std::string> waits = Events(transcript(), "wait");
    ASSERT_FALSE(waits.empty());
    EXPECT_NE(waits[0].find(R"("2020":"C:\\DATA")"), std::string::npos) << waits[0];
    ExpectConverted(ImageName(0, 2, 7));
}

TEST_F(VtlImageBatchTest, EmptyDirectoryFieldAsksForOne) {
    EXPECT_EQ(RunConverter({}), 1);
    const std::vector<std::string> boxes = BoxTexts(transcript());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0],
              "Enter the path name of a Vantrel data directory in the Edit box. (INFO-8)");
}

}  // namespace
}  // namespace vtlimage::testing
