// GetTempFileName: the name's form, a new file each time, the directory it goes to.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "kernel_machine.h"
#include "platform/kernel/kernel.h"

namespace win {
namespace {

using testing_support::KernelMachine;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Checks the names and files that GetTempFileName gives. With a last argument of 0 the call makes
// a new empty file and returns its DOS path; with any other number it only builds the name. The
// tests turn the returned path back into a host path and look at the file there. A derived fixture
// adds drives and starts the kernel itself, to show how the drive letter decides the directory.
class TempFiles : public KernelMachine {
  protected:
    // The host file a DOS path on C: stands for.
    std::filesystem::path Host(const std::string& dosPath) const {
        std::optional<std::filesystem::path> host = dos::HostPath(dosPath);
        // An ASSERT cannot be used in a function that returns a value, so a failed mapping is
        // noted here and the fallback path lets the caller go on.
        EXPECT_TRUE(host) << dosPath;
        return host.value_or(c_ / "missing");
    }
};

TEST_F(TempFiles, MakesTheDirectoryAndAnEmptyFileOfTheForm) {
    ASSERT_FALSE(std::filesystem::exists(c_ / "TEMP"));
    std::optional<std::string> name = GetTempFileName(0, "vtl", 0);
    ASSERT_TRUE(name);
    // The tilde, three letters and four hex digits fill the eight characters that a DOS name
    // allows.
    EXPECT_TRUE(std::regex_match(*name, std::regex(R"(C:\\TEMP\\~VTL[0-9A-F]{4}\.TMP)"))) << *name;
    EXPECT_TRUE(std::filesystem::is_directory(c_ / "TEMP"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Host(*name)));
    EXPECT_EQ(std::filesystem::file_size(Host(*name)), 0u);
}

TEST_F(TempFiles, PrefixIsCutToThreeAndUpperCased) {
    std::optional<std::string> longer = GetTempFileName(0, "abcdef", 0);
    std::optional<std::string> shorter = GetTempFileName(0, "q", 0);
    ASSERT_TRUE(longer && shorter);
    EXPECT_TRUE(std::regex_match(*longer, std::regex(R"(C:\\TEMP\\~ABC[0-9A-F]{4}\.TMP)")));
    // A short prefix is not padded, so the name is simply shorter.
    EXPECT_TRUE(std::regex_match(*shorter, std::regex(R"(C:\\TEMP\\~Q[0-9A-F]{4}\.TMP)")));
}

TEST_F(TempFiles, EveryNameIsNew) {
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        std::optional<std::string> name = GetTempFileName(0, "CNV", 0);
        ASSERT_TRUE(name);
        // second is false if the set already holds the name.
        EXPECT_TRUE(names.insert(*name).second) << *name;
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(std::filesystem::exists(Host(name))) << name;
    }
}

// Counts from the end, so the prefix may have any length: the last eight characters of
// C:\TEMP\~VTL1A2B.TMP are 1A2B.TMP, which gives 0x1A2B.
unsigned NumberOf(const std::string& name) {
    return static_cast<unsigned>(std::stoul(name.substr(name.size() - 8, 4), nullptr, 16));
}

std::string HostName(const char* prefix, unsigned number) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string name = prefix;
    // Goes from the highest four bits to the lowest and so keeps leading zeros: 0x2B becomes 002b.
    for (int shift = 12; shift >= 0; shift -= 4) {
        name += kHex[(number >> shift) & 0xF];
    }
    return name + ".tmp";
}

TEST_F(TempFiles, AnExistingFileIsNeverTaken) {
    std::optional<std::string> first = GetTempFileName(0, "VTL", 0);
    ASSERT_TRUE(first);
    const unsigned n = NumberOf(*first);
    // The numbers after it are taken by files of another process (spelled in lower case).
    std::vector<std::filesystem::path> taken;
    unsigned next = n;
    for (int i = 0; i < 3; ++i) {
        // After FFFF comes 1, not 0, since 0 as an argument asks for a new file.
        next = next == 0xFFFF ? 1 : next + 1;
        // In lower case these differ from the name the call would make, so a plain host lookup of
        // the upper-case name would miss them.
        taken.push_back(c_ / "TEMP" / HostName("~vtl", next));
        WriteHostFile(taken.back(), "someone else's");
    }
    // If the call counts on from the first number, it meets the three taken names one after the
    // other and has to pass them all.
    std::optional<std::string> second = GetTempFileName(0, "VTL", 0);
    ASSERT_TRUE(second);
    for (const auto& path : taken) {
        EXPECT_EQ(ReadHostFile(path), "someone else's");
        EXPECT_NE(Host(*second), path);
    }
    EXPECT_NE(*second, *first);
    EXPECT_EQ(std::filesystem::file_size(Host(*second)), 0u);
}

TEST_F(TempFiles, NonzeroUniqueNamesWithoutMakingAFile) {
    std::optional<std::string> name = GetTempFileName(0, "VTL", 0x1A2B);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "C:\\TEMP\\~VTL1A2B.TMP");
    EXPECT_FALSE(std::filesystem::exists(c_ / "TEMP" / "~VTL1A2B.TMP"));
}

class TempFilesOtherDrives : public TempFiles {
  protected:
    TempFilesOtherDrives() {
        // The drives and the temporary directory have to be set before the kernel starts, so the
        // test calls Start itself.
        startInSetUp_ = false;
        d_ = AddDrive('D');
        e_ = AddDrive('E');
        // D: gets a temp directory, spelled in lower case, while E: gets none; the test relies on
        // that difference.
        std::filesystem::create_directories(d_ / "temp");
        config_.tempDirectory = "C:\\TMP\\WORK";
    }
    std::filesystem::path d_;
    std::filesystem::path e_;
};

TEST_F(TempFilesOtherDrives, TheDriveChoosesTheDirectory) {
    Start();
    std::optional<std::string> onC = GetTempFileName('c', "VTL", 0);
    ASSERT_TRUE(onC);
    // The configured directory with its closing backslash is exactly 12 characters long.
    EXPECT_EQ(onC->substr(0, 12), "C:\\TMP\\WORK\\");
    EXPECT_TRUE(std::filesystem::is_directory(c_ / "TMP" / "WORK"));

    std::optional<std::string> onD = GetTempFileName('D', "VTL", 0);
    ASSERT_TRUE(onD);
    // The directory exists in lower case on the host, so the match ignores case.
    EXPECT_TRUE(
        std::regex_match(*onD, std::regex(R"(D:\\temp\\~VTL[0-9A-F]{4}\.TMP)", std::regex::icase)))
        << *onD;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d_ / "temp"),
                            std::filesystem::directory_iterator()),
              1);

    std::optional<std::string> onE = GetTempFileName('E', "VTL", 0);
    ASSERT_TRUE(onE);
    // Without a TEMP directory on the drive the file goes to its root, and the directory is not
    // made.
    EXPECT_TRUE(std::regex_match(*onE, std::regex(R"(E:\\~VTL[0-9A-F]{4}\.TMP)"))) << *onE;
    EXPECT_FALSE(std::filesystem::exists(e_ / "TEMP"));

    // No drive Q: was added, so there is no name to give.
    EXPECT_FALSE(GetTempFileName('Q', "VTL", 0));
}

}  // namespace
}  // namespace win
