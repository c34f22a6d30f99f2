/*
 * Runs the image conversion on files placed on a simulated C drive and checks the bytes that come
 * out. A test builds an OldImage, serializes it to the host directory behind the drive, calls
 * ConvertImageFile with DOS paths and reads the same file back as a NewImage. The return value is
 * 1 for converted, 0 for nothing to do and -1 for failure, and messages arrive through a callback
 * that collects them. Apart from one test whose temporary name is a directory, the tests that
 * convert or fail also expect the temporary file to be gone and a refused image to be unchanged
 * byte for byte.
 */
#include "vtlimage/bitmap/convert_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/vtlimage/image_fixtures.h"
#include "vtlimage/resources/string_ids.h"

namespace vtlimage {
namespace {

using testing::Bytes;
using testing::DriveC;
using testing::NewImage;
using testing::OldImage;
using testing::RandomImage;
using testing::ReadHostFile;
using testing::Rgb;
using testing::Serialize;
using testing::WriteHostFile;

// The DOS names of the files that Image() and Temp() find on the host side; the two pairs must be
// kept in step.
constexpr char kImagePath[] = "C:\\00000001.003";
constexpr char kTempPath[] = "C:\\~sheep.dib";

// One call of the message callback. Equality lets a test compare the whole list, so an extra
// message fails it as surely as a wrong one.
struct Shown {
    int n;
    std::string text;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Lets a failed expectation print the message instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "message " << s.n << " \"" << s.text << "\"";
}

class VtlImageConvertTest : public ::testing::Test {
  protected:
    std::filesystem::path Image() const { return drive_.host() / "00000001.003"; }
    std::filesystem::path Temp() const { return drive_.host() / "~sheep.dib"; }

    int Convert() {
        // Messages are added to shown_ and never cleared here, so a test that converts several
        // times must clear the list itself whenever messages are expected.
        return ConvertImageFile(kImagePath, kTempPath, [this](int n, std::string_view text) {
            shown_.push_back(Shown{n, std::string(text)});
        });
    }
    // Converts and reads the result back; the conversion must succeed silently.
    NewImage ConvertOk(const OldImage& im) {
        WriteHostFile(Image(), Serialize(im));
        EXPECT_EQ(Convert(), 1);
        // The streamed part is evaluated only when the expectation fails, and then the list has a
        // first element.
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        EXPECT_FALSE(std::filesystem::exists(Temp()));
        return NewImage{ReadHostFile(Image())};
    }
    // The conversion must fail with exactly this message and change nothing.
    void ExpectRefused(const Bytes& file, Shown message) {
        // Needs an empty shown_ on entry, since the comparison covers the whole list.
        WriteHostFile(Image(), file);
        EXPECT_EQ(Convert(), -1);
        EXPECT_EQ(shown_, std::vector<Shown>{message});
        EXPECT_EQ(ReadHostFile(Image()), file);
        EXPECT_FALSE(std::filesystem::exists(Temp()));
    }

    DriveC drive_;
    std::vector<Shown> shown_;
};

// Every pixel of the new image has the colour of the source planes, and the headers declare
// what the file holds.
void ExpectSamePicture(const OldImage& im, const NewImage& out) {
    // Three planes also become 4 bits per pixel with 16 colours; only a single plane stays at 1
    // bit.
    const unsigned bitCount = im.planes == 1 ? 1 : 4;
    const unsigned colours = im.planes == 1 ? 2 : 16;
    // The length of 7 is given because the text contains a zero byte, which would otherwise end it
    // after QX011. The last of the seven bytes is the form, 2 for a new image.
    ASSERT_EQ(std::string(out.file.begin(), out.file.begin() + 7), std::string("QX011\0\2", 7));
    ASSERT_EQ(out.file[7], 'B');
    ASSERT_EQ(out.file[8], 'M');
    ASSERT_EQ(out.width(), im.width);
    ASSERT_EQ(out.height(), im.height);
    ASSERT_EQ(out.bitCount(), bitCount);
    ASSERT_EQ(out.colours(), colours);
    // The headers take 14 + 40 = 54 bytes and each colour 4, so the pixels start at 62 for two
    // colours and at 118 for sixteen. These offsets count from the BM mark, which is why 7 is
    // added for positions in the file.
    ASSERT_EQ(out.bitsOffset(), 54 + 4 * colours);
    ASSERT_EQ(out.imageSize(), out.rowSize() * im.height);
    ASSERT_EQ(testing::Le32(out.file, 7 + 2), out.bitsOffset() + out.imageSize());
    ASSERT_EQ(out.file.size(), 7 + out.bitsOffset() + out.imageSize());
    // For an image without rows or columns the loop does nothing, and the header checks above are
    // the whole test.
    for (unsigned y = 0; y < im.height; ++y) {
        for (unsigned x = 0; x < im.width; ++x) {
            ASSERT_EQ(out.Pixel(x, y), testing::SourceColour(im, x, y)) << x << "," << y;
        }
    }
}

struct PictureCase {
    const char* name;
    uint16_t width, height, widthBytes;
    uint8_t planes;
};

class VtlImagePictureTest : public VtlImageConvertTest,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(VtlImagePictureTest, KeepsEveryPixel) {
    const PictureCase& c = GetParam();
    // The seed comes from the size, so a failing case repeats with the same pixels.
    const OldImage im =
        RandomImage(c.width, c.height, c.widthBytes, c.planes, c.width * 7 + c.height);
    ExpectSamePicture(im, ConvertOk(im));
}

// The sizes cover source rows shorter, longer and equal to the new ones. 101 mono pixels in 14
// bytes become rows of 16, 5 pixels in 1 byte rows of 4, and 9 pixels in 8 bytes shrink to 4.
// fourTallWide has planes of 130 * 1030 = 133900 bytes, more than 16 bits can count. The last two
// have no pixels and must still give a valid file.
INSTANTIATE_TEST_SUITE_P(
    Pictures, VtlImagePictureTest,
    ::testing::Values(
        PictureCase{"mono16", 16, 5, 2, 1}, PictureCase{"mono32", 32, 3, 4, 1},
        PictureCase{"mono101", 101, 51, 14, 1}, PictureCase{"monoPaddedWidthBytes", 64, 7, 10, 1},
        PictureCase{"monoWideWidthBytes", 9, 4, 8, 1}, PictureCase{"mono1byte", 5, 6, 1, 1},
        PictureCase{"three8", 8, 2, 2, 3}, PictureCase{"three37", 37, 9, 6, 3},
        PictureCase{"four16", 16, 4, 2, 4}, PictureCase{"four17", 17, 3, 4, 4},
        PictureCase{"fourPaddedWidthBytes", 20, 5, 6, 4}, PictureCase{"threeWide", 1040, 3, 130, 3},
        PictureCase{"fourTall", 16, 1100, 2, 4}, PictureCase{"fourTallWide", 1030, 1030, 130, 4},
        PictureCase{"empty", 0, 0, 0, 4}, PictureCase{"noRows", 8, 0, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VtlImageConvertTest, MonochromeRowsOfTwoBytesBecomeRowsOfFour) {
    OldImage im;
    im.width = 16;
    im.height = 2;
    im.widthBytes = 2;
    // Source rows run from the top down, AA 55 being the upper one; the bitmap stores them from
    // the bottom up.
    im.planeData = {{0xAA, 0x55, 0x0F, 0xF0}};
    const NewImage out = ConvertOk(im);
    // The two reserved words are half the width and half the height, 16 / 2 = 8 and 2 / 2 = 1. The
    // comparison is exact, so it also pins down the filler bytes, which are not all zero.
    const Bytes expected = {
        'Q', 'X', '0', '1', '1', 0, 2,
        // bitmap file header: type, size 62 + 8, reserved 8 and 1, bits offset 62
        'B', 'M', 70, 0, 0, 0, 8, 0, 1, 0, 62, 0, 0, 0,
        // information header
        40, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
        // black, white
        0, 0, 0, 0, 255, 255, 255, 0,
        // bottom row first; the filler of the upper row is what the widening left there
        0x0F, 0xF0, 0xAA, 0x55, 0xAA, 0x55, 0, 0};
    EXPECT_EQ(out.file, expected);
}

TEST_F(VtlImageConvertTest, MonochromeRowsOfFourBytesStayAsTheyAre) {
    OldImage im;
    im.width = 32;
    im.height = 2;
    im.widthBytes = 4;
    im.planeData = {{1, 2, 3, 4, 5, 6, 7, 8}};
    const NewImage out = ConvertOk(im);
    // 7 prefix bytes and 62 of headers and colours put the first pixel byte at 69.
    ASSERT_EQ(out.file.size(), 7u + 62 + 8);
    EXPECT_EQ(Bytes(out.file.begin() + 69, out.file.end()), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST_F(VtlImageConvertTest, MonochromeWithPaddedWidthBytesGetsRowsOfTheNewRowSize) {
    // 24 pixels in 6 bytes: new rows of 4 bytes, the bytes past them dropped.
    OldImage im;
    im.width = 24;
    im.height = 2;
    im.widthBytes = 6;
    // 24 pixels need 3 bytes, rounded up to 4. From each source row of 6 the first 4 are kept: 7
    // to 10 from the lower row, then 1 to 4 from the upper, and 5, 6, 11 and 12 disappear.
    im.planeData = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    const NewImage out = ConvertOk(im);
    ASSERT_EQ(out.file.size(), 7u + 62 + 8);
    EXPECT_EQ(Bytes(out.file.begin() + 69, out.file.end()), (Bytes{7, 8, 9, 10, 1, 2, 3, 4}));
}

TEST_F(VtlImageConvertTest, ThreePlanePixelOneZeroOneIsMagenta) {
    OldImage im;
    im.width = 8;
    im.height = 1;
    im.widthBytes = 2;
    im.planes = 3;
    // Pixel 0 is the top bit of each plane. Planes 1 and 3 give 1 + 4 = 5, and the fourth bit,
    // which is set for three-plane images, makes it 13.
    im.planeData = {{0x80, 0}, {0x00, 0}, {0x80, 0}};
    const NewImage out = ConvertOk(im);
    EXPECT_EQ(out.Index(0, 0), 13u);
    EXPECT_EQ(out.Colour(13), (Rgb{255, 0, 255}));
    EXPECT_EQ(out.Index(1, 0), 8u);  // plane 3 counts as set
    // The eight colours twice.
    for (unsigned i = 0; i < 8; ++i) {
        // With the fourth bit set in every three-plane pixel only entries 8 to 15 are used; the
        // lower half must repeat them.
        EXPECT_EQ(out.Colour(i), out.Colour(i + 8)) << i;
    }
    // Index 3 is red with green and index 4 is blue alone, which fixes the order: plane 1 red,
    // plane 2 green, plane 3 blue.
    EXPECT_EQ(out.Colour(3), (Rgb{255, 255, 0}));
    EXPECT_EQ(out.Colour(4), (Rgb{0, 0, 255}));
}

TEST_F(VtlImageConvertTest, FourPlanePixelsBlackAndDarkGrey) {
    OldImage im;
    im.width = 8;
    im.height = 1;
    im.widthBytes = 2;
    im.planes = 4;
    // 0x40 is the second bit from the left, so only pixel 1 has its fourth plane set and its index
    // is 8.
    im.planeData = {{0, 0}, {0, 0}, {0, 0}, {0x40, 0}};
    const NewImage out = ConvertOk(im);
    EXPECT_EQ(out.Index(0, 0), 0u);
    EXPECT_EQ(out.Colour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(out.Index(1, 0), 8u);
    EXPECT_EQ(out.Colour(8), (Rgb{64, 64, 64}));
    // The greys do not rise with the index: entry 7 is lighter than entry 8.
    EXPECT_EQ(out.Colour(7), (Rgb{128, 128, 128}));
    // Pixels 0 and 1 share the first byte: 0 high, 8 low.
    EXPECT_EQ(out.file[7 + out.bitsOffset()], 0x08);
}

TEST_F(VtlImageConvertTest, ReservedWordsAreHalfTheSize) {
    const NewImage out = ConvertOk(RandomImage(101, 51, 14, 1, 3));
    // Halves are rounded down: 101 gives 50 and 51 gives 25.
    EXPECT_EQ(testing::Le16(out.file, 7 + 6), 50u);
    EXPECT_EQ(testing::Le16(out.file, 7 + 8), 25u);
}

TEST_F(VtlImageConvertTest, LowerCaseSignatureAndAnyByteEightAreAccepted) {
    OldImage im = RandomImage(16, 3, 2, 4, 9);
    im.signature = {'q', 'x'};
    im.byte8 = 0xC7;
    ExpectSamePicture(im, ConvertOk(im));
}

TEST_F(VtlImageConvertTest, ConvertedAndNewFormsAreLeftAlone) {
    for (uint8_t form : {1, 2}) {
        OldImage im = RandomImage(16, 3, 2, 1, form);
        im.form = form;
        const Bytes file = Serialize(im);
        WriteHostFile(Image(), file);
        // The temporary file must be removed even when there is nothing to convert and the run
        // never needed it.
        WriteHostFile(Temp(), {1, 2, 3});  // left from an earlier run
        EXPECT_EQ(Convert(), 0);
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(ReadHostFile(Image()), file);
        EXPECT_FALSE(std::filesystem::exists(Temp()));
    }
}

TEST_F(VtlImageConvertTest, SecondConversionChangesNothing) {
    // ConvertOk leaves its result in place, so the next call meets a file of the new form and
    // answers 0.
    const NewImage first = ConvertOk(RandomImage(40, 10, 6, 3, 4));
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(ReadHostFile(Image()), first.file);
}

TEST_F(VtlImageConvertTest, ReadOnlyImageIsReplaced) {
    const OldImage im = RandomImage(16, 4, 2, 4, 5);
    WriteHostFile(Image(), Serialize(im));
    // The permissions are taken away only after the image is written, or the test could not put it
    // there.
    std::filesystem::permissions(
        Image(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ASSERT_EQ(Convert(), 1);
    EXPECT_TRUE(shown_.empty());
    ExpectSamePicture(im, NewImage{ReadHostFile(Image())});
    EXPECT_FALSE(std::filesystem::exists(Temp()));
}

TEST_F(VtlImageConvertTest, LeftoverTemporaryFileIsReused) {
    // The leftover is far longer than the 85 bytes the conversion writes. If it were not cut on
    // opening, the old tail would show in the size checked below.
    WriteHostFile(Temp(), Bytes(5000, 0xEE));
    const OldImage im = RandomImage(16, 4, 2, 1, 6);
    const NewImage out = ConvertOk(im);
    EXPECT_EQ(out.file.size(), 7u + 62 + 16);
}

TEST_F(VtlImageConvertTest, RefusedImagesStayAsTheyWere) {
    const std::string image = kImagePath;
    const OldImage good = RandomImage(16, 4, 2, 3, 8);
    struct Case {
        const char* what;
        Bytes file;
        Shown message;
    };
    std::vector<Case> cases;
    // Changes a copy of the good image, so each case differs from a valid file in one respect and
    // the cases do not affect each other.
    const auto with = [&](auto change) {
        OldImage im = good;
        change(im);
        return Serialize(im);
    };
    Bytes full = Serialize(good);
    // An empty file, too few bytes and a wrong signature share one message with the image's path.
    // An unknown form and an unsupported pixel kind carry an empty text instead.
    cases.push_back({"empty file", {}, {MSG_NOT_IMAGE, image}});
    cases.push_back(
        {"short prefix", Bytes(full.begin(), full.begin() + 6), {MSG_NOT_IMAGE, image}});
    cases.push_back({"wrong signature",
                     with([](OldImage& im) {
                         im.signature = {'Q', 'Y'};
                     }),
                     {MSG_NOT_IMAGE, image}});
    cases.push_back(
        {"unknown form", with([](OldImage& im) { im.form = 3; }), {MSG_UNKNOWN_FORM, ""}});
    cases.push_back({"no kind", Bytes(full.begin(), full.begin() + 8), {MSG_NOT_IMAGE, image}});
    cases.push_back(
        {"kind not 2", with([](OldImage& im) { im.kind = 1; }), {MSG_NOT_PLANAR, image}});
    cases.push_back(
        {"short bitmap header", Bytes(full.begin(), full.begin() + 20), {MSG_NOT_IMAGE, image}});
    // One missing byte at the end of the last plane is enough for a refusal.
    cases.push_back({"planes short", Bytes(full.begin(), full.end() - 1), {MSG_NOT_IMAGE, image}});
    // Rows of 2 bytes hold 16 pixels, so a width of 17 would read past the row.
    cases.push_back({"width beyond width bytes",
                     with([](OldImage& im) { im.width = 17; }),
                     {MSG_NOT_IMAGE, image}});
    // Pairs of planes and bits per pixel. Only 1, 3 or 4 planes of one bit are accepted; {1, 4}
    // has four bits per pixel but in a single plane, and is refused.
    for (const auto& kind : std::vector<std::pair<uint8_t, uint8_t>>{
             {2, 1}, {2, 2}, {1, 3}, {1, 4}, {3, 0}, {0, 1}, {5, 1}, {1, 0}}) {
        cases.push_back({"kind",
                         with([&](OldImage& im) {
                             im.planes = kind.first;
                             im.bitsPixel = kind.second;
                         }),
                         {MSG_BITS_PER_PIXEL, ""}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ExpectRefused compares the whole list, so the message of the case before has to go
        // first.
        shown_.clear();
        ExpectRefused(c.file, c.message);
    }
}

TEST_F(VtlImageConvertTest, BlocksBeyondTheMemoryAvailableCannotBeHad) {
    // Four planes of 512 bytes: one padded plane in the first pass, then all planes and the
    // 2048 bytes of pixels at once.
    const Bytes four = Serialize(RandomImage(64, 64, 8, 4, 1));
    // 24 pixels in rows of 6 bytes: the padded plane of 16 bytes and the new rows of 8.
    const Bytes mono = Serialize(RandomImage(24, 2, 6, 1, 2));
    struct Case {
        // A reference is enough because both files outlive the loop.
        const Bytes& file;
        uint64_t memory;
        int result;
    };
    // The limits sit on either side of what is needed. For four planes 511 is one byte short of a
    // single plane, and 4095 one short of 4 * 512 + 2048 = 4096. For mono the rows of 6 are padded
    // to 8, so 16 + 8 = 24 is the least that works.
    for (const Case& c : {Case{four, 511, -1}, Case{four, 4095, -1}, Case{four, 4096, 1},
                          Case{mono, 23, -1}, Case{mono, 24, 1}}) {
        SCOPED_TRACE(c.memory);
        shown_.clear();
        WriteHostFile(Image(), c.file);
        EXPECT_EQ(ConvertImageFile(
                      kImagePath, kTempPath,
                      [this](int n, std::string_view text) {
                          shown_.push_back(Shown{n, std::string(text)});
                      },
                      c.memory),
                  c.result);
        EXPECT_FALSE(std::filesystem::exists(Temp()));
        if (c.result < 0) {
            EXPECT_EQ(shown_, (std::vector<Shown>{{MSG_NO_MEMORY, ""}}));
            // Running out of memory in either pass must come before the image is replaced.
            EXPECT_EQ(ReadHostFile(Image()), c.file);
        } else {
            EXPECT_TRUE(shown_.empty());
        }
    }
}

TEST_F(VtlImageConvertTest, MissingImageIsReported) {
    EXPECT_EQ(Convert(), -1);
    EXPECT_EQ(shown_, (std::vector<Shown>{{MSG_OPEN_INPUT, kImagePath}}));
    EXPECT_FALSE(std::filesystem::exists(Temp()));
}

TEST_F(VtlImageConvertTest, TemporaryFileThatCannotBeOpenedIsReported) {
    const Bytes file = Serialize(RandomImage(16, 4, 2, 1, 1));
    // A directory under the temporary name makes opening it as a file fail, while the image itself
    // can still be read.
    std::filesystem::create_directory(Temp());
    WriteHostFile(Image(), file);
    EXPECT_EQ(Convert(), -1);
    EXPECT_EQ(shown_, (std::vector<Shown>{{MSG_OPEN_OUTPUT, kTempPath}}));
    EXPECT_EQ(ReadHostFile(Image()), file);
}

TEST(VtlImageDiskTest, FullDiskLeavesTheImageAndNoTemporaryFile) {
    // The image is there before the drive's free space is counted; its converted copy does not
    // fit in what is left.
    const OldImage im = RandomImage(64, 64, 8, 4, 2);
    const Bytes file = Serialize(im);
    // The converted file takes 7 + 118 + 2048 = 2173 bytes. With 0 bytes free nothing can be
    // written, 40 ends within the headers, 200 within the pixels and 2100 just before the end, so
    // a failed write is met at each stage.
    for (uint64_t room : {uint64_t{0}, uint64_t{40}, uint64_t{200}, uint64_t{2100}}) {
        SCOPED_TRACE(room);
        // A new drive for each amount, since the free space is set when the drive is made.
        DriveC drive({{'C', room}});
        WriteHostFile(drive.host() / "IMG.001", file);
        std::vector<int> shown;
        EXPECT_EQ(ConvertImageFile("C:\\IMG.001", "C:\\~SHEEP.DIB",
                                   [&](int n, std::string_view) { shown.push_back(n); }),
                  -1);
        EXPECT_EQ(shown, std::vector<int>{MSG_DISK_FULL});
        EXPECT_EQ(ReadHostFile(drive.host() / "IMG.001"), file);
        EXPECT_FALSE(std::filesystem::exists(drive.host() / "~SHEEP.DIB"));
    }
}

}  // namespace
}  // namespace vtlimage
