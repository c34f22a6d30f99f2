// The instance files' names and the text of published data.
#include "platform/kernel/instance_registry.h"

#include <gtest/gtest.h>

namespace win {
namespace {

// Characters such as a dot, slash or space become a percent sign and two hex digits, so "../x"
// cannot lead out of a directory. Names that differ only in case share a stem and count as one
// program.
TEST(InstanceFiles, ProgramNamesBecomeSafeUpperCaseStems) {
    EXPECT_EQ(InstanceRegistry::FileStem("vtlconv1"), "VTLCONV1");
    EXPECT_EQ(InstanceRegistry::FileStem("Install"), InstanceRegistry::FileStem("INSTALL"));
    EXPECT_EQ(InstanceRegistry::FileStem("../x"), "%2E%2E%2FX");
    EXPECT_EQ(InstanceRegistry::FileStem("a b"), "A%20B");
    EXPECT_EQ(InstanceRegistry::FileStem(""), "%");
    // The empty name has a lone percent sign as its stem, so a program really named "%" must get
    // another one.
    EXPECT_NE(InstanceRegistry::FileStem("%"), InstanceRegistry::FileStem(""));
}

TEST(InstanceFiles, DataRoundTripsAnyVariableName) {
    // The names hold the characters the text format itself uses, and 0 and 65535 are the ends of
    // the value range. The last name needs its explicit length, since a plain literal would end at
    // its leading NUL.
    const std::map<std::string, uint16_t> values = {{"dialog", 0x1234},
                                                    {"a=b", 0},
                                                    {"line\nend", 65535},
                                                    {"100%", 7},
                                                    {std::string("\0z", 2), 1}};
    EXPECT_EQ(InstanceRegistry::ParseData(InstanceRegistry::FormatData(values)), values);
}

TEST(InstanceFiles, DamagedLinesAreSkipped) {
    // In order: no equals sign, a value above 65535, a negative one, a letter after the digits, no
    // digits, an escape that is not hex and an escape cut short. The last line counts although no
    // newline ends it.
    const std::string text =
        "good=1\n"
        "noequals\n"
        "big=65536\n"
        "neg=-1\n"
        "word=12x\n"
        "empty=\n"
        "bad%G1=3\n"
        "cut%4=3\n"
        "also=2";
    const std::map<std::string, uint16_t> expected = {{"good", 1}, {"also", 2}};
    EXPECT_EQ(InstanceRegistry::ParseData(text), expected);
}

TEST(InstanceFiles, EachMachineHasADirectoryNamedAfterItsWholePath) {
    const std::string a = InstanceRegistry::MachineKey("/home/ann/C");
    EXPECT_EQ(a.rfind("C-", 0), 0u);
    // The key is the last part of the path, a dash and 16 more characters. Those 16 must tell
    // apart paths that end alike, such as ann's and bob's C.
    EXPECT_EQ(a.size(), 2u + 16u);
    EXPECT_EQ(InstanceRegistry::MachineKey("/home/ann/C"), a);
    EXPECT_NE(InstanceRegistry::MachineKey("/home/bob/C"), a);
    EXPECT_NE(InstanceRegistry::MachineKey("/home/ann/c"), a);
    // Any name becomes a short, host-safe one that is neither hidden nor a path.
    for (const char* path : {"/", "/srv/..x", "/srv/a b/été", "/srv/.hidden",
                             "/srv/a-very-long-directory-name-that-goes-on-and-on-and-on"}) {
        SCOPED_TRACE(path);
        const std::string key = InstanceRegistry::MachineKey(path);
        // The readable part is cut to at most 33 characters, so a long directory name cannot make
        // the key too long.
        EXPECT_LE(key.size(), 33u + 1u + 16u);
        EXPECT_NE(key.front(), '.');
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789_-."),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace win
