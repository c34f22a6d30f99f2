// vtlextract's own command line: --help and --version win over everything else, and an
// unknown option is an error that points at --help.
#include "tests/vtlextract/set_fixture.h"

namespace vtlextract::testing {
namespace {

class CliTest : public SetTest {};

TEST_F(CliTest, HelpAndVersionWin) {
    for (const char* request : {"-h", "--help", "--version"}) {
        const vt::testing::ProgramResult r = Extract({"--list", "--jobs", "0", request});
        EXPECT_EQ(r.status, 0) << request;
        EXPECT_EQ(r.err, "") << request;
        EXPECT_NE(r.out.find("vtlextract (Vantrel disk tools) "), std::string::npos) << request;
    }
    const vt::testing::ProgramResult help = Extract({"--help"});
    for (const char* part : {"Usage: vtlextract [--list | --test | --extract DIR]", "\nActions:\n",
                             "\nOptions:\n", "\nJSON:\n", "\nExit status:\n", "sbatch --array"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

TEST_F(CliTest, AnUnknownOptionIsAnError) {
    const vt::testing::ProgramResult r = Extract({"--lst", "disk1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vtlextract: --lst: unknown option\nTry 'vtlextract --help'.\n");
    // After "--" it is a source.
    const vt::testing::ProgramResult source = Extract({"--list", "--", "--lst"});
    EXPECT_EQ(source.status, 1);
    EXPECT_NE(source.out.find("--lst"), std::string::npos) << source.out;
}

}  // namespace
}  // namespace vtlextract::testing
