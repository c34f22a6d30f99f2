// Converting a data directory of tens of MB, against copying the same directory, in one run.
// The conversion flushes each converted file through to the disk before it takes the old one's
// place; the copy is measured both plain (the stricter peer, which the ratio is taken against)
// and with every copied file flushed. Prints the times and the ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/machine/test_machine.h"
#include "vtlconv1/formats/calendar_conversion.h"
#include "vtlconv1/formats/conversion_frame.h"
#include "vtlconv1/formats/import_conversion.h"
#include "vtlconv1/formats/link_repair.h"
#include "vtlconv1/formats/objects_conversion.h"
#include "vtlconv1/formats/reports_conversion.h"
#include "vtlconv1/formats/stamping.h"
#include "vtlconv1/formats/text_check.h"
#include "vtlconv1/formats/transfer_conversion.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds a file as six bytes of header, "QX010" and a zero, then the records back to back with no
// padding. For objects.pim that is 6 + 100 * 2215 = 221,506 bytes.
void WriteFile(const fs::path& path, std::size_t records, std::size_t recordSize,
               std::mt19937& random) {
    std::vector<char> bytes(6 + records * recordSize);
    std::copy_n("QX010", 5, bytes.begin());
    bytes[5] = 0;
    // Starts at 1, so no record byte is zero: past the header, a file holds no zero byte at all.
    std::uniform_int_distribution<int> byte(1, 255);
    for (std::size_t i = 6; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(byte(random));
    }
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empties the directory first, so that a leftover file is neither counted nor converted. The sizes
// add up to 34,848,530 bytes, nearly half of them in reports.pim.
void MakeDirectory(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The fixed seed gives each run the same bytes. The generator is shared by the calls below, so
    // changing their order or a size changes the contents of the files after it.
    std::mt19937 random(42);
    WriteFile(dir / "objects.pim", 100, 2215, random);
    WriteFile(dir / "calendar.vtl", 100, 24, random);
    WriteFile(dir / "reports.pim", 20000, 816, random);
    WriteFile(dir / "import.vtl", 3000, 3388, random);
    WriteFile(dir / "transfer.vtl", 200000, 40, random);
    for (int n = 0; n < 100; ++n) {
        // "OBJ00007.PIM" takes 12 characters and the terminator, which fits in 16.
        char name[16];
        std::snprintf(name, sizeof name, "OBJ%05d.PIM", n);
        WriteFile(dir / name, 50, 28, random);
    }
}

// Looks at one level only, which suffices because MakeDirectory makes no subdirectories.
std::size_t DirectoryBytes(const fs::path& dir) {
    std::size_t total = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        total += fs::file_size(e.path());
    }
    return total;
}

// Works through one buffer of 64 KB: reports.pim, of 16,320,006 bytes, takes 249 full reads and
// one of 1,542 bytes before the read that returns 0. With flush set, each file is flushed before
// the next is opened, so the waits add up.
void CopyDirectory(const fs::path& from, const fs::path& to, bool flush) {
    fs::create_directories(to);
    std::vector<char> buffer(64 * 1024);
    for (const auto& e : fs::directory_iterator(from)) {
        int in = ::open(e.path().c_str(), O_RDONLY);
        int out = ::open((to / e.path().filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t got = 0;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
                std::perror("write");
                break;
            }
        }
        if (flush) {
            ::fsync(out);
        }
        ::close(out);
        ::close(in);
    }
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {
    // The process number keeps runs going on at the same time out of each other's directories.
    fs::path root = fs::temp_directory_path() / ("vtlconv1_bench_" + std::to_string(::getpid()));
    fs::path original = root / "ORIGINAL";
    MakeDirectory(original);
    std::size_t bytes = DirectoryBytes(original);

    dos::Config config;
    config.drives['C'] = root;
    vt::testing::TestMachine machine({.drives = config});

    // Each starts above any real time, so the first round always replaces it; the least of three
    // rounds is kept, which leaves out delays from other work on the host.
    double bestCopy = 1e9, bestFlushedCopy = 1e9, bestConvert = 1e9;
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(root / "COPY");
        auto t0 = Clock::now();
        CopyDirectory(original, root / "COPY", false);
        bestCopy = std::min(bestCopy, Seconds(Clock::now() - t0));
        fs::remove_all(root / "COPY");
        // The clock is restarted only after the previous copy is deleted, so deletion counts in
        // neither copy's time.
        t0 = Clock::now();
        CopyDirectory(original, root / "COPY", true);
        bestFlushedCopy = std::min(bestFlushedCopy, Seconds(Clock::now() - t0));

        fs::remove_all(root / "DATA");
        // The conversion changes its directory in place, so each round needs a fresh copy of the
        // originals, made before the clock starts.
        fs::copy(original, root / "DATA");
        const std::string dir = "C:\\DATA\\";
        // One context serves a whole round: it goes to the calendar conversion and then to the
        // stamping, link and text steps, so it must not be carried over from the round before.
        vtlconv1::StepContext context;
        auto t1 = Clock::now();
        vtlconv1::RemoveStaleTemporaryFile(dir);
        int failures = 0;
        // The comparison is made before the addition, so a step adds 1 for any nonzero result,
        // whatever its value. Seven steps are counted this way; RepairLinks and CheckTextFiles are
        // timed but not counted.
        failures += vtlconv1::ConvertCalendar(dir, dir + "calendar.vtl", context) != 0;
        failures += vtlconv1::ConvertReports(dir, dir + "reports.pim") != 0;
        failures += vtlconv1::ConvertObjects(dir, dir + "objects.pim") != 0;
        failures += vtlconv1::ConvertImport(dir, dir + "import.vtl") != 0;
        failures += vtlconv1::ConvertTransfer(dir, dir + "transfer.vtl") != 0;
        failures += vtlconv1::StampDirectory(dir, context) != 0;
        vtlconv1::RepairLinks(dir, dir + "links.pim", context);
        failures += vtlconv1::StampObjectsFile(dir, context) != 0;
        vtlconv1::CheckTextFiles(dir, context);
        bestConvert = std::min(bestConvert, Seconds(Clock::now() - t1));
        if (failures != 0) {
            std::fprintf(stderr, "conversion failed (%d steps)\n", failures);
            return 1;
        }
    }
    // Megabytes here are millions of bytes. With a copy of 0.050 s and a conversion of 0.090 s the
    // first ratio is 1.80. The goal is only printed: the exit code does not depend on it.
    std::printf(
        "vtlconv1 directory of %.1f MB: copy %.3f s, flushed copy %.3f s, convert %.3f s; "
        "ratio to the copy %.2f, to the flushed copy %.2f (goal <= 2)\n",
        static_cast<double>(bytes) / 1e6, bestCopy, bestFlushedCopy, bestConvert,
        bestConvert / bestCopy, bestConvert / bestFlushedCopy);
    fs::remove_all(root);
    return 0;
}
