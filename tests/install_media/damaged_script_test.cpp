// A diskette image whose install.inf cannot be read to its end: the cluster chain of the script
// loops, ends early or reaches a bad cluster before its [file] section. Each run ends with the
// installer's read failure and exit status 1, nothing installed, never with a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ReadFile;
using vt::testing::WriteFile;

// A script of three clusters of a 1.44M diskette (512 bytes each) whose files come last.
std::string Script() {
    std::string s =
        "[application]\n(\"App\", \"AppIni\", \"\", \"App Installation\", \"F1\", \"F2\", "
        "\"Press Install.\", \"\", NONE)\n\n[directory]\n"
        "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\APP\", \"Copying...\", \"\", 0, 0, 0, 0, "
        "NONE)\n\n[diskette]\n(\"Disk 1\")\n\n";
    while (s.size() < 1300) {
        s += "# a comment that puts the file section in the script's third cluster\n";
    }
    return s + "[file]\n(0, 0, \"ONE.TXT\", \"ONE.TXT\", NONE)\n";
}

uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// The layout of a FAT12 image as its boot sector gives it.
struct Layout {
    std::size_t sector = 0, fatOffset = 0, fatBytes = 0, fats = 0, rootOffset = 0, rootEntries = 0;
};

Layout LayoutOf(const std::string& b) {
    Layout l;
    l.sector = U16(b, 11);
    l.fatOffset = U16(b, 14) * l.sector;
    l.fats = static_cast<uint8_t>(b[16]);
    l.rootEntries = U16(b, 17);
    l.fatBytes = U16(b, 22) * l.sector;
    l.rootOffset = l.fatOffset + l.fats * l.fatBytes;
    return l;
}

// Sets the FAT12 entry of a cluster in every FAT.
void SetFat12(std::string& b, const Layout& l, uint32_t cluster, uint32_t value) {
    for (std::size_t f = 0; f < l.fats; ++f) {
        const std::size_t at = l.fatOffset + f * l.fatBytes + cluster * 3 / 2;
        uint16_t pair = U16(b, at);
        pair = cluster % 2 == 0 ? static_cast<uint16_t>((pair & 0xF000) | value)
                                : static_cast<uint16_t>((pair & 0x000F) | (value << 4));
        b[at] = static_cast<char>(pair & 0xFF);
        b[at + 1] = static_cast<char>(pair >> 8);
    }
}

// The first cluster of a root directory entry ("INSTALL INF").
uint32_t FirstCluster(const std::string& b, const Layout& l, const std::string& name83) {
    for (std::size_t i = 0; i < l.rootEntries; ++i) {
        const std::size_t at = l.rootOffset + i * 32;
        if (b.compare(at, 11, name83) == 0) {
            return U16(b, at + 26);
        }
    }
    ADD_FAILURE() << name83 << " not found";
    return 0;
}

class DamagedScriptTest : public ::testing::Test {
  protected:
    void SetUp() override { root_ = vt::testing::FreshTestDirectory("script"); }
    void TearDown() override { fs::remove_all(root_); }

    void Tool(const std::string& program, const std::vector<std::string>& args) {
        vt::testing::ProgramResult r = vt::testing::RunProgram(program, args, root_, root_);
        ASSERT_EQ(r.status, 0) << program << ": " << r.err;
    }

    // A 1.44M image made by mtools holding the script and the file it installs.
    fs::path GoodImage() {
        WriteFile(root_ / "src" / "INSTALL.INF", Script());
        WriteFile(root_ / "src" / "ONE.TXT", "one\r\n");
        const fs::path img = root_ / "disk.img";
        Tool("/usr/bin/mformat", {"-C", "-f", "1440", "-i", img.string(), "::"});
        Tool("/usr/bin/mcopy", {"-i", img.string(), (root_ / "src" / "INSTALL.INF").string(),
                                (root_ / "src" / "ONE.TXT").string(), "::/"});
        return img;
    }

    struct Run {
        int status = -1;
        std::string err;
        bool installed = false;  // the file the script's last record installs
    };
    Run Install(const fs::path& img, const std::string& name) {
        const fs::path c = root_ / ("C-" + name);
        fs::create_directories(c);
        vt::testing::ProgramResult result = vt::testing::RunProgram(
            INSTALL_BINARY,
            {"--batch", "--floppy", "A=" + img.string(), "--drive", "C=" + c.string()}, root_,
            root_);
        return Run{result.status, result.err, fs::exists(c / "APP" / "ONE.TXT")};
    }

    fs::path root_;
};

TEST_F(DamagedScriptTest, AChainThatCannotBeReadToTheEndIsAReadFailure) {
    const fs::path good = GoodImage();
    Run intact = Install(good, "intact");
    ASSERT_EQ(intact.status, 0) << intact.err;
    ASSERT_TRUE(intact.installed);
    const std::string bytes = ReadFile(good);
    const Layout layout = LayoutOf(bytes);
    const uint32_t first = FirstCluster(bytes, layout, "INSTALL INF");
    struct Damage {
        const char* name;
        uint32_t cluster;  // whose FAT entry changes
        uint32_t value;
    };
    const Damage damages[] = {
        {"loop", first + 1, first},         // the second cluster leads back to the first
        {"ends early", first + 1, 0xFFF},   // the chain ends at two of three clusters
        {"bad cluster", first + 1, 0xFF7},  // the chain reaches a cluster marked bad
    };
    for (const Damage& d : damages) {
        std::string damaged = bytes;
        SetFat12(damaged, layout, d.cluster, d.value);
        const fs::path img = root_ / (std::string(d.name) + ".img");
        WriteFile(img, damaged);
        Run r = Install(img, d.name);
        EXPECT_EQ(r.status, 1) << d.name << ": " << r.err;
        EXPECT_NE(r.err.find("failed after INFO 43: Read failed for input file A:\\install.inf."),
                  std::string::npos)
            << d.name << ": " << r.err;
        EXPECT_EQ(r.err.find("completed successfully"), std::string::npos) << d.name;
        EXPECT_FALSE(r.installed) << d.name;
    }
}

}  // namespace
