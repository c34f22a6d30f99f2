// Installs by the install program in batch mode while another process of the user swaps the
// data directory on drive C: for a link to a directory outside the drive, as fast as it can:
// nothing is ever written outside the drive.
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr int kInstalls = 50;
// Each installation writes this many files one after another, which gives the exchange many
// moments to fall between two steps of the installer.
constexpr int kFiles = 20;

// Exchanges two names as fast as it can while it lives.
class Swapper {
  public:
    Swapper(const fs::path& a, const fs::path& b)
        : a_(a.string()), b_(b.string()), thread_([this] { Run(); }) {}
    ~Swapper() {
        // The flag has to be set before the join, since Run leaves its loop only when it sees it.
        stop_ = true;
        thread_.join();
    }
    // The thread works on this very object through its captured pointer, so a copy would have no
    // thread of its own.
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;
    long swaps() const { return swaps_.load(); }

  private:
    void Run() {
        while (!stop_.load()) {
            // The exchange is atomic: both names exist at each moment, and only what they stand
            // for changes. A failed attempt is not counted and is simply tried again.
            if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps_;
            }
        }
    }
    std::string a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    // Must stay the last member. Members are initialised in the order of declaration, and the
    // thread uses the names, the flag and the counter as soon as it starts.
    std::thread thread_;
};

class LinkSwapRaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test processes running at the same time apart, and the removal
        // below clears what an earlier run with the same number left.
        root_ = fs::path(::testing::TempDir()) / ("vt_link_swap_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* d : {"C/WORK/DATA", "d1", "outside"}) {
            fs::create_directories(root_ / d);
        }
        // The link lies beside DATA in the same parent, so the two names can be exchanged within
        // one file system.
        fs::create_directory_symlink(root_ / "outside", swap());
        std::string files;
        for (int i = 0; i < kFiles; ++i) {
            std::string name(1, 'F');
            name += std::to_string(i);
            name += ".DAT";
            files += "(0, 1, \"" + name + "\", \"" + name + "\", NONE)\n";
            std::ofstream(root_ / "d1" / name, std::ios::binary) << std::string(1000, 'p');
        }
        std::ofstream(root_ / "d1" / "INSTALL.INF", std::ios::binary)
            << "[application]\n"
               "(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1 Installation\", \"F1\", \"F2\", "
               "\"Press Install.\", \"\", NONE)\n\n[directory]\n"
               "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"Copying...\", \"\", 10, "
               "10, 0, 0, NONE)\n"
               "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\WORK\\DATA\", \"Copying...\", \"\", 0, "
               "0, 0, 0, NONE)\n"
               "\n[diskette]\n(\"Vantrel Disk 1\")\n\n[file]\n"
            << files;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path data() const { return root_ / "C" / "WORK" / "DATA"; }
    fs::path swap() const { return root_ / "C" / "WORK" / "SWAP"; }

    // Puts the directory back under its name, empty, and the program directory away.
    void Reset() {
        // After an odd number of exchanges DATA is the link. It must be turned back before the
        // loop below, which would otherwise follow it and delete the files in outside that the
        // test is looking for.
        if (fs::is_symlink(data())) {
            ASSERT_EQ(
                ::renameat2(AT_FDCWD, data().c_str(), AT_FDCWD, swap().c_str(), RENAME_EXCHANGE),
                0);
        }
        fs::remove_all(root_ / "C" / "VANTREL");
        for (const auto& e : fs::directory_iterator(data())) {
            fs::remove_all(e.path());
        }
    }

    int Install() {
        std::string command = std::string("'") + INSTALL_BINARY +
                              "' --batch --floppy 'A=" + (root_ / "d1").string() +
                              "' --drive 'C=" + (root_ / "C").string() + "' --transcript '" +
                              (root_ / "transcript.jsonl").string() + "' >/dev/null 2>&1";
        int rc = std::system(command.c_str());
        // Gives the exit code of the installer, or -1 if the command did not end normally, which
        // the test then reports as a failure.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    fs::path root_;
};

TEST_F(LinkSwapRaceTest, NothingIsWrittenOutsideTheDrive) {
    long swaps = 0;
    for (int i = 0; i < kInstalls; ++i) {
        Reset();
        int status = 0;
        {
            // The inner block ends the exchanging thread before the next Reset, which needs both
            // names to hold still.
            Swapper swapper(data(), swap());
            status = Install();
            swaps += swapper.swaps();
        }
        EXPECT_TRUE(status == 0 || status == 1) << status;  // installed, or stopped by a box
    }
    // Without a single successful exchange the test would pass without having tried anything.
    EXPECT_GT(swaps, 0);
    std::vector<std::string> written;
    // Reset never clears outside, so one look at the end covers all 50 installations,
    // subdirectories included.
    for (const auto& e : fs::recursive_directory_iterator(root_ / "outside")) {
        written.push_back(e.path().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{});
}

}  // namespace
