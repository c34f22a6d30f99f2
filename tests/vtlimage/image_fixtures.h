// Test helpers: old planar images built from plane data, new images decoded back to pixels,
// and a drive C: in a fresh temporary directory on a machine of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "tests/support/machine/test_machine.h"

namespace vtlimage::testing {

using Bytes = std::vector<uint8_t>;

// An old image: planes of height rows of widthBytes bytes each, top row first.
struct OldImage {
    uint16_t width = 0;
    uint16_t height = 0;
    // Distance in bytes between rows of a plane. It may exceed what the pixels need, as with 64
    // pixels in 10 bytes, but less than (width + 7) / 8 would make Bit run into the next row.
    uint16_t widthBytes = 0;
    uint8_t planes = 1;
    uint8_t bitsPixel = 1;
    std::vector<Bytes> planeData;  // planes x (height x widthBytes)
    uint8_t form = 0;
    std::array<uint8_t, 2> signature{'Q', 'X'};
    uint8_t kind = 2;   // byte 7
    uint8_t byte8 = 0;  // byte 8, not examined

    // The leftmost pixel is the top bit of its byte: x = 10 lies in byte 1 at shift 7 - 2 = 5.
    // Nothing is range-checked here.
    bool Bit(unsigned plane, unsigned x, unsigned y) const {
        const uint8_t b = planeData[plane][y * widthBytes + x / 8];
        return (b >> (7 - x % 8)) & 1u;
    }
};

inline void PutWord(Bytes& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The header takes 23 bytes, so a 16 by 2 image of one plane with 2 bytes a row gives 27.
// planeData must agree with planes, height and widthBytes, because the header comes from those
// fields while the data is appended as it stands, one whole plane after another.
inline Bytes Serialize(const OldImage& im) {
    Bytes out{im.signature[0], im.signature[1], '0', '1', '0', 0, im.form, im.kind, im.byte8};
    PutWord(out, 0);  // bitmap type
    PutWord(out, im.width);
    PutWord(out, im.height);
    PutWord(out, im.widthBytes);
    out.push_back(im.planes);
    out.push_back(im.bitsPixel);
    PutWord(out, 0x1234);  // bits pointer
    PutWord(out, 0x5678);
    for (const Bytes& p : im.planeData) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// An image of random plane bits.
inline OldImage RandomImage(uint16_t width, uint16_t height, uint16_t widthBytes, uint8_t planes,
                            unsigned seed) {
    OldImage im;
    im.width = width;
    im.height = height;
    im.widthBytes = widthBytes;
    im.planes = planes;
    // For a given seed mt19937 yields the same sequence on any standard library, so a failing
    // image can be made again. Filler bits beyond the width are random too.
    std::mt19937 rng(seed);
    for (unsigned p = 0; p < planes; ++p) {
        Bytes plane(static_cast<std::size_t>(height) * widthBytes);
        for (auto& b : plane) {
            b = static_cast<uint8_t>(rng());
        }
        im.planeData.push_back(std::move(plane));
    }
    return im;
}

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
}

// The colour a pixel of an old image stands for.
inline Rgb SourceColour(const OldImage& im, unsigned x, unsigned y) {
    if (im.planes == 1) {
        return im.Bit(0, x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }
    // Plane p supplies bit p of the index, so a pixel set in planes 0 and 2 gets 1 + 4 = 5. The
    // table below has 16 entries, which limits an image to four planes.
    unsigned index = 0;
    for (unsigned p = 0; p < im.planes; ++p) {
        index |= static_cast<unsigned>(im.Bit(p, x, y)) << p;
    }
    // Three planes give full intensity, the same as table entries 9 to 15, except that index 0 is
    // black and not the grey of entry 8.
    if (im.planes == 3) {  // bit 0 red, bit 1 green, bit 2 blue
        return Rgb{static_cast<uint8_t>(index & 1 ? 255 : 0),
                   static_cast<uint8_t>(index & 2 ? 255 : 0),
                   static_cast<uint8_t>(index & 4 ? 255 : 0)};
    }
    static const Rgb sixteen[16] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},   {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {128, 128, 128}, {64, 64, 64},  {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
    };
    return sixteen[index];
}

// at() throws on a file that is too short, so a truncated image fails the test instead of yielding
// stray values.
inline uint32_t Le16(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
inline uint32_t Le32(const Bytes& b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// A new image read back through its headers.
struct NewImage {
    Bytes file;
    std::size_t fileHeader = 7;
    // The bitmap file starts after a 7-byte prefix. Its 14-byte file header puts the info header
    // at 21 and, 40 bytes on, the palette at 61. The offset read here counts from the bitmap's
    // start, so Index adds the 7 again.
    uint32_t bitsOffset() const { return Le32(file, 7 + 10); }
    uint32_t width() const { return Le32(file, 21 + 4); }
    uint32_t height() const { return Le32(file, 21 + 8); }
    uint32_t bitCount() const { return Le16(file, 21 + 14); }
    uint32_t imageSize() const { return Le32(file, 21 + 20); }
    uint32_t colours() const { return Le32(file, 21 + 32); }
    // Rows are padded to four bytes: 37 pixels of 4 bits are 148 bits, which round up to 20 bytes.
    uint32_t rowSize() const { return (bitCount() * width() + 31) / 32 * 4; }
    // Rows are stored bottom up, so y = 0 is the last row. A depth other than 1 is read as 4 bits,
    // with the left pixel of a pair in the high half.
    unsigned Index(unsigned x, unsigned y) const {
        const std::size_t row = 7 + bitsOffset() + std::size_t(height() - 1 - y) * rowSize();
        if (bitCount() == 1) {
            return (file.at(row + x / 8) >> (7 - x % 8)) & 1u;
        }
        const uint8_t b = file.at(row + x / 2);
        return x % 2 == 0 ? b >> 4 : b & 0x0F;
    }
    Rgb Colour(unsigned index) const {
        // Palette entries are four bytes, starting with blue, green and red: entry 2 starts at 69
        // and has its red at 71.
        const std::size_t at = 61 + 4 * index;
        return Rgb{file.at(at + 2), file.at(at + 1), file.at(at)};
    }
    Rgb Pixel(unsigned x, unsigned y) const { return Colour(Index(x, y)); }
};

inline Bytes ReadHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteHostFile(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh host directory, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "vtlimage-";
        if (info != nullptr) {
            name += std::string(info->test_suite_name()) + "-" + info->name();
        }
        // Names of parameterized tests contain slashes, which would make nested directories, and
        // the destructor would then remove just the innermost one.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // A test may have taken away access to the directory, so the owner's rights come back
        // before the removal. The error code keeps both calls from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Drive C: is a fresh temporary directory, on a machine of its own that is current for the
// drive's lifetime.
class DriveC {
  public:
    // Members are initialized in declaration order, so dir_ already exists when Setup takes its
    // path. Setup is static because the object is still under construction at that point.
    explicit DriveC(std::map<char, uint64_t> freeLimit = {}, win::KernelConfig kernel = {})
        : machine_(Setup(dir_.path(), std::move(freeLimit), std::move(kernel))) {}
    const std::filesystem::path& host() const { return dir_.path(); }
    vt::testing::TestMachine& machine() { return machine_; }

  private:
    static vt::testing::MachineSetup Setup(const std::filesystem::path& root,
                                           std::map<char, uint64_t> freeLimit,
                                           win::KernelConfig kernel) {
        vt::testing::MachineSetup setup;
        setup.drives.drives['C'] = root;
        setup.drives.freeLimit = std::move(freeLimit);
        setup.drives.workingDirectory = "C:\\";
        setup.kernel = std::move(kernel);
        return setup;
    }
    TempDir dir_;  // outlives the machine
    vt::testing::TestMachine machine_;
};

}  // namespace vtlimage::testing
