// Converts tens of megabytes of old images and compares the time with copying the same files
// through the same file services in the same run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "vtlimage/bitmap/convert_image.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
    uint16_t width, height, widthBytes;
    uint8_t planes;
};

// The result is a header of 23 bytes and then planes * height * widthBytes random bytes. For 640
// by 480 in 4 planes that is 23 + 4 * 480 * 80 = 153,623 bytes.
std::vector<uint8_t> OldImage(const Shape& s, std::mt19937& rng) {
    std::vector<uint8_t> out = {'Q', 'X', '0', '1', '0', 0, 0, 2, 0};
    // Appends 16 bits with the low byte first: 640, or 0x0280, becomes 0x80, 0x02.
    const auto word = [&](unsigned v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(0);
    word(s.width);
    word(s.height);
    word(s.widthBytes);
    out.push_back(s.planes);
    out.push_back(1);
    word(0);
    word(0);
    // The cast comes first so that the whole product is computed as size_t; three 16-bit and 8-bit
    // factors multiplied as int could overflow for larger shapes.
    const std::size_t data = static_cast<std::size_t>(s.planes) * s.height * s.widthBytes;
    for (std::size_t i = 0; i < data; ++i) {
        out.push_back(static_cast<uint8_t>(rng()));
    }
    return out;
}

// Pads the number to the eight characters of a DOS name: 7 gives C:\00000007.013. The number must
// have at most eight digits, or the count of zeros would wrap round.
std::string Name(int i) {
    std::string n = std::to_string(i);
    return "C:\\" + std::string(8 - n.size(), '0') + n + ".013";
}

// Copies a file through the file services in pieces of 32 KB.
bool CopyFile(const std::string& from, const std::string& to) {
    dos::File in(dos::Open(from, dos::kRead));
    dos::File out(dos::Create(to));
    if (!in || !out) {
        return false;
    }
    // An image of 153,623 bytes goes through as four full pieces and one of 22,551; the read that
    // then returns 0 ends the loop. A write shorter than its piece counts as a failure.
    std::vector<std::byte> buffer(0x8000);
    for (;;) {
        const int64_t got = dos::Read(in.get(), buffer);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (dos::Write(out.get(), std::span(buffer).first(static_cast<std::size_t>(got))) != got) {
            return false;
        }
    }
    // The conversion writes its file through before it replaces the image; so does the copy.
    return dos::Flush(out.get());
}

}  // namespace

int main() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("vtlimage-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root);
    dos::Config config;
    // Files written under root by the host's own calls are thereby the ones that the file services
    // see on C:.
    config.drives['C'] = root;
    dos::FileSystem fs(config);
    dos::ScopedFileSystem scoped(fs);

    // Screen-sized pictures of every kind, about 40 MB in all.
    const std::vector<Shape> shapes = {
        {640, 480, 80, 4},   {640, 350, 80, 3}, {640, 480, 80, 1},
        {1024, 768, 128, 4}, {101, 51, 14, 4},  {720, 348, 90, 1},
    };
    std::mt19937 rng(42);
    std::vector<std::vector<uint8_t>> images;
    uint64_t total = 0;
    // Takes the shapes in turn until the total reaches 41,943,040 bytes, so it may pass it by part
    // of an image. These shapes give 358 images and 42,177,578 bytes, printed as 40.2 MB.
    while (total < 40u * 1024 * 1024) {
        images.push_back(OldImage(shapes[images.size() % shapes.size()], rng));
        total += images.back().size();
    }
    // Puts the old images back before each round, since the conversion of the round before has
    // replaced them. It runs outside both timed parts. substr(3) drops "C:\" to leave the name
    // under root.
    const auto writeImages = [&] {
        for (std::size_t i = 0; i < images.size(); ++i) {
            std::ofstream out(root / Name(static_cast<int>(i)).substr(3), std::ios::binary);
            out.write(reinterpret_cast<const char*>(images[i].data()),
                      static_cast<std::streamsize>(images[i].size()));
        }
    };

    double bestConvert = 1e30;
    double bestCopy = 1e30;
    for (int round = 0; round < 3; ++round) {
        writeImages();
        auto start = Clock::now();
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string name = Name(static_cast<int>(i));
            // Every copy goes to the same name, so the disk holds one copy at a time rather than a
            // second set of images.
            if (!CopyFile(name, "C:\\COPY.TMP")) {
                std::fprintf(stderr, "copy failed\n");
                return 1;
            }
        }
        bestCopy = std::min(bestCopy, std::chrono::duration<double>(Clock::now() - start).count());

        start = Clock::now();
        for (std::size_t i = 0; i < images.size(); ++i) {
            // Here 1 is the result for a converted image; any other ends the run, since a time
            // that includes skipped images could not be compared with the copy.
            const int result = vtlimage::ConvertImageFile(
                Name(static_cast<int>(i)), "C:\\~sheep.dib", [](int n, std::string_view text) {
                    // The length is passed along because a string_view need not end in a zero.
                    std::fprintf(stderr, "message %d %.*s\n", n, static_cast<int>(text.size()),
                                 text.data());
                });
            if (result != 1) {
                return 1;
            }
        }
        bestConvert =
            std::min(bestConvert, std::chrono::duration<double>(Clock::now() - start).count());
    }
    // With an error code the removal does not throw, so the times are still printed if the
    // directory cannot be deleted.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);

    std::printf("vtlimage conversion of %zu images, %.1f MB\n", images.size(),
                static_cast<double>(total) / (1024.0 * 1024.0));
    std::printf("  convert: %.3f s   copy: %.3f s   ratio convert/copy: %.2f\n", bestConvert,
                bestCopy, bestConvert / bestCopy);
    return 0;
}
