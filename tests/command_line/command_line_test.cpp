// The command-line conventions of every program, run as real processes without a terminal:
// -h, --help and --version before anything else, --opt=value, unknown options, "--", and the
// wording of errors about a default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using Result = vt::testing::ProgramResult;

using vt::testing::ReadFile;
using vt::testing::WriteFile;

struct Program {
    const char* path;
    const char* name;      // as it names itself in messages
    const char* argument;  // what its --help says of its own arguments
};

const Program kPlatformPrograms[] = {
    {INSTALL_BINARY, "vtlinstall", "/HD"},
    {VTLCONV1_BINARY, "vtlconv1", "DATA_DIRECTORY"},
    {VTLIMAGE_BINARY, "vtlimage", "DATA_DIRECTORY"},
};

class CommandLineTest : public testing::Test {
  protected:
    void SetUp() override {
        root_ = vt::testing::FreshTestDirectory("command_line");
        fs::create_directories(root_ / "c");
        fs::create_directories(root_ / "home");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string C() const { return "C=" + (root_ / "c").string(); }
    std::string Transcript() const { return (root_ / "t.jsonl").string(); }

    // Runs a program in the test's directory, HOME inside it and XDG_DATA_HOME as given (unset
    // when empty).
    Result Run(const char* program, const std::vector<std::string>& args,
               const std::string& xdg = "") {
        std::optional<std::string> xdgValue;
        if (!xdg.empty()) {
            xdgValue = xdg;
        }
        return vt::testing::RunProgram(
            program, args, root_, root_,
            {{"HOME", (root_ / "home").string()}, {"XDG_DATA_HOME", xdgValue}});
    }

    fs::path root_;
};

std::string BaseName(const char* path) {
    return fs::path(path).filename().string();
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutputAndRunNothing) {
    struct Request {
        std::vector<std::string> args;
        bool version;  // else help
    };
    const std::vector<Request> requests = {
        {{"-h"}, false},
        {{"--help"}, false},
        {{"--batch", "-h"}, false},
        {{"/HD", "--help"}, false},
        {{"--bogus", "--drive", "nowhere", "-h"}, false},  // before the bad options are looked at
        {{"--version"}, true},
        {{"--drive", C(), "--version", "--help"}, true},  // the first request counts
    };
    for (const Program& p : kPlatformPrograms) {
        for (const auto& [args, version] : requests) {
            SCOPED_TRACE(std::string(p.name) + " " + args[0] + " ... " + args.back());
            Result r = Run(p.path, args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            if (version) {
                EXPECT_EQ(r.out, BaseName(p.path) + " (Vantrel disk tools) " PROJECT_VERSION "\n");
                continue;
            }
            EXPECT_EQ(
                r.out.rfind(
                    "Usage: " + BaseName(p.path) + " [OPTION...] [--] [" + p.argument + "]\n", 0),
                0u)
                << r.out;
            for (const std::string& part :
                 {std::string("(Vantrel disk tools) ") + PROJECT_VERSION,
                  std::string("\nArguments:\n  ") + p.argument, std::string("\nOptions:\n"),
                  std::string("--floppy X=SRC[,SRC...]"), std::string("\nExamples:\n"),
                  std::string("\n    ") + BaseName(p.path) + " --",
                  std::string("\nExit status:\n")}) {
                EXPECT_NE(r.out.find(part), std::string::npos) << part;
            }
        }
    }
    // No box was shown and nothing was made: the default drive C: is not there.
    EXPECT_FALSE(fs::exists(root_ / "home" / ".local"));
}

TEST_F(CommandLineTest, InstpackHelpAndVersion) {
    for (const char* request : {"-h", "--help", "--version"}) {
        Result r = Run(INSTPACK_BINARY, {"--list", "x", request});
        EXPECT_EQ(r.status, 0) << request;
        EXPECT_EQ(r.err, "") << request;
        EXPECT_NE(r.out.find(std::string("instpack (Vantrel disk tools) ") + PROJECT_VERSION),
                  std::string::npos)
            << request;
    }
}

TEST_F(CommandLineTest, UnknownOptionsAreErrorsUnlessAfterTheDoubleDash) {
    for (const Program& p : kPlatformPrograms) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"-x"}, {"-batch"}, {"--drive", C(), "/HD", "-x"}, {"--x=1"}}) {
            Result r = Run(p.path, args);
            EXPECT_EQ(r.status, 2) << p.name << " " << args.back();
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      std::string(p.name) + ": " + args.back() + ": unknown option (see --help)\n");
        }
    }
    Result r = Run(INSTPACK_BINARY, {"--list", "-x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option \"-x\""), std::string::npos) << r.err;

    // After "--" the argument is the program's: the image converter shows it as its directory.
    r = Run(VTLIMAGE_BINARY, {"--batch", "--drive", C(), "--transcript", Transcript(), "--", "-x"});
    EXPECT_NE(r.status, 2) << r.err;
    EXPECT_NE(ReadFile(Transcript()).find("\"2020\":\"-x\""), std::string::npos)
        << ReadFile(Transcript());
}

// --set takes NAME=VALUE, and only the installer takes values by name or --describe.
TEST_F(CommandLineTest, ValuesByNameAndDescribeOnlyWhereTheProgramTakesThem) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {INSTALL_BINARY,
         {"--set", "Initials"},
         "vtlinstall: --set Initials: expected NAME=VALUE\n"},
        {INSTALL_BINARY, {"--set", "=ABC"}, "vtlinstall: --set =ABC: expected NAME=VALUE\n"},
        {VTLCONV1_BINARY,
         {"--set", "Data=C:\\X"},
         "vtlconv1: --set Data: vtlconv1 takes no values by name\n"},
        {VTLIMAGE_BINARY,
         {"--describe"},
         "vtlimage: --describe: vtlimage has nothing to describe\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--batch", "--drive", C()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(c.program, args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_EQ(r.err, c.said);
    }
}

TEST_F(CommandLineTest, ValuesMayBeJoinedWithAnEqualsSign) {
    // The diskette's script is read from A:, so its error shows that --floppy=A=DIR was taken.
    WriteFile(root_ / "disk1" / "INSTALL.INF", "nonsense\n");
    Result r = Run(INSTALL_BINARY, {"--batch", "--floppy=A=" + (root_ / "disk1").string(),
                                    "--drive=" + C(), "--transcript=" + Transcript()});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string transcript = ReadFile(Transcript());
    EXPECT_NE(transcript.find("Error in input file at line 1 - nonsense"), std::string::npos)
        << transcript;
}

TEST_F(CommandLineTest, ErrorsAboutADefaultNameItAndGiveTheReason) {
    // A file where the default Windows directory should be: the installer, which writes
    // WIN.INI there, cannot run; the converters, which only read it, go on without it.
    WriteFile(root_ / "c" / "WINDOWS", "not a directory");
    for (const Program& p : kPlatformPrograms) {
        Result r = Run(p.path, {"--batch", "--drive", C()});
        std::string said = std::string(p.name) +
                           ": the default Windows directory C:\\WINDOWS cannot be made: File "
                           "exists (give --windows DOSPATH)\n";
        if (std::string(p.name) == "vtlinstall") {
            EXPECT_EQ(r.status, 2) << p.name;
            EXPECT_EQ(r.err, said);
        } else {
            EXPECT_EQ(r.err.find("cannot be made"), std::string::npos) << r.err;
        }
    }
    // The option given: named as given.
    Result r = Run(INSTALL_BINARY, {"--batch", "--drive", C(), "--windows", "C:\\WINDOWS"});
    EXPECT_EQ(r.err,
              "vtlinstall: --windows C:\\WINDOWS: the directory cannot be made: File exists "
              "(--windows DOSPATH puts it elsewhere)\n");
    // The default drive C: where its per-user directory cannot be made.
    WriteFile(root_ / "data", "a file, not a directory");
    r = Run(VTLCONV1_BINARY, {"--batch"}, (root_ / "data").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vtlconv1: the default drive C: " + (root_ / "data").string() +
                         "/vantrel-tools/C cannot be made: Not a directory (give --drive "
                         "C=DIR)\n");
}

}  // namespace
