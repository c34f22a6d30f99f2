// Kills the real vtlimage binary at moments spread over a conversion of many images: every
// image is then either its old bytes or the bytes of a whole conversion, and a run again
// converts the rest and leaves no temporary file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/vtlimage/data_fixtures.h"
#include "tests/vtlimage/image_fixtures.h"
#include "tests/vtlimage/process_fixtures.h"

namespace vtlimage::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 45;  // two image fields each: more images than one batch holds
constexpr int kKills = 10;

class VtlImageKillTest : public ::testing::Test {
  protected:
    fs::path drive(const std::string& which) const { return dir_.path() / which; }
    fs::path data(const std::string& which) const { return drive(which) / "DATA"; }

    // A data directory of one category with image fields 2 and 5 and kItems items.
    void BuildDirectory(const std::string& which) {
        fs::create_directories(drive(which) / "WINDOWS");
        fs::create_directories(data(which));
        WriteHostFile(data(which) / "objects.pim",
                      ObjectsFile({{"Photos", kItems, {{2, "Photo", 13}, {5, "Plan", 13}}}}));
        std::vector<std::string> items;
        for (int i = 0; i < kItems; ++i) {
            items.push_back("Item " + std::to_string(i));
        }
        WriteHostFile(data(which) / EntryFileName(0), EntryFile(items));
        PutOldImages(which);
    }
    void PutOldImages(const std::string& which) {
        for (const auto& [name, bytes] : old_) {
            WriteHostFile(data(which) / name, bytes);
        }
    }
    std::vector<std::string> Converter(const std::string& which) const {
        return {VTLIMAGE_BINARY, "--batch", "--drive", "C=" + drive(which).string(), "--",
                "C:\\DATA"};
    }
    // The names in the data directory that are neither data files nor images.
    std::vector<std::string> Strays(const std::string& which) const {
        std::vector<std::string> strays;
        for (const auto& entry : fs::directory_iterator(data(which))) {
            const std::string name = entry.path().filename().string();
            if (name != "objects.pim" && name != EntryFileName(0) && old_.count(name) == 0) {
                strays.push_back(name);
            }
        }
        return strays;
    }

    TempDir dir_;
    std::map<std::string, Bytes> old_;
    std::map<std::string, Bytes> converted_;
};

TEST_F(VtlImageKillTest, EveryImageIsOldOrNewAfterAKillAndARunAgainConverges) {
    const uint8_t planes[] = {1, 3, 4};
    for (int i = 0; i < kItems; ++i) {
        for (int f : {2, 5}) {
            const unsigned seed = static_cast<unsigned>(10 * i + f);
            old_[ImageName(0, i, f)] = Serialize(RandomImage(640, 200, 80, planes[seed % 3], seed));
        }
    }
    // What a whole run makes of every image, and how long it takes.
    BuildDirectory("reference");
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(RunProcess(Converter("reference")), 0);
    const auto whole = Clock::now() - start;
    for (const auto& [name, bytes] : old_) {
        converted_[name] = ReadHostFile(data("reference") / name);
        ASSERT_NE(converted_[name], bytes) << name;
    }

    BuildDirectory("killed");
    std::mt19937 rng(7);
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        PutOldImages("killed");
        // Moments spread over the whole run, from its start-up to its end.
        const auto delay = whole * (k + std::uniform_real_distribution<double>(0, 1)(rng)) / kKills;
        const pid_t pid = StartProcess(Converter("killed"));
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        WaitProcess(pid);

        for (const auto& [name, bytes] : old_) {
            const Bytes now = ReadHostFile(data("killed") / name);
            EXPECT_TRUE(now == bytes || now == converted_[name]) << name;
        }
        for (const std::string& stray : Strays("killed")) {
            EXPECT_EQ(stray.rfind("~sheep", 0), 0u) << stray;
        }

        ASSERT_EQ(RunProcess(Converter("killed")), 0);
        for (const auto& [name, bytes] : converted_) {
            EXPECT_TRUE(ReadHostFile(data("killed") / name) == bytes) << name;
        }
        EXPECT_TRUE(Strays("killed").empty());
    }
}

}  // namespace
}  // namespace vtlimage::testing
