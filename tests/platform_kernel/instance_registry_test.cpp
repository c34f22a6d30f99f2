// The instance files' names and the text of published data.
#include "platform/kernel/instance_registry.h"

#include <gtest/gtest.h>

namespace win {
namespace {

TEST(InstanceFiles, ProgramNamesBecomeSafeUpperCaseStems) {
    EXPECT_EQ(InstanceRegistry::FileStem("vtlconv1"), "VTLCONV1");
    EXPECT_EQ(InstanceRegistry::FileStem("Install"), InstanceRegistry::FileStem("INSTALL"));
    EXPECT_EQ(InstanceRegistry::FileStem("../x"), "%2E%2E%2FX");
    EXPECT_EQ(InstanceRegistry::FileStem("a b"), "A%20B");
    EXPECT_EQ(InstanceRegistry::FileStem(""), "%");
    EXPECT_NE(InstanceRegistry::FileStem("%"), InstanceRegistry::FileStem(""));
}

TEST(InstanceFiles, DataRoundTripsAnyVariableName) {
    const std::map<std::string, uint16_t> values = {{"dialog", 0x1234},
                                                    {"a=b", 0},
                                                    {"line\nend", 65535},
                                                    {"100%", 7},
                                                    {std::string("\0z", 2), 1}};
    EXPECT_EQ(InstanceRegistry::ParseData(InstanceRegistry::FormatData(values)), values);
}

TEST(InstanceFiles, DamagedLinesAreSkipped) {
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

}  // namespace
}  // namespace win
