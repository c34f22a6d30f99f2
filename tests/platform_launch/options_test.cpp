/*
 * Checks how a command line becomes launch options, and that the help text names the options. Each
 * fixture test hands a list of words to a helper that builds an argument vector and runs the
 * parser, then looks at either the options or the error text of the result. The result holds
 * options only on success, so tests assert that before reading them and print the error when it
 * fails. Drive and floppy values name real directories, which the fixture creates before each test
 * and removes after it.
 */
#include "platform/launch/options.h"

#include "platform/launch/help.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace launch {
namespace {

// Only c, d1 and d2 exist under dir_; the names missing and nope are used by the error cases
// precisely because nothing creates them.
class OptionsTest : public testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the directory, so one test's TearDown cannot remove
        // the directories of another.
        dir_ =
            std::filesystem::path(testing::TempDir()) /
            (std::string("opts_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "c");
        std::filesystem::create_directories(dir_ / "d1");
        std::filesystem::create_directories(dir_ / "d2");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Takes the words after the program name. The list is a copy because "prog" is put in front of
    // it, and that has to happen before the pointers are gathered, since an insert can move the
    // strings. The pointers lead into args and die with it on return. No null pointer closes argv,
    // so the count alone marks its end.
    OptionsResult Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "prog");
        std::vector<const char*> argv;
        for (const auto& a : args) {
            argv.push_back(a.c_str());
        }
        return ParseOptions(static_cast<int>(argv.size()), argv.data());
    }
    std::string D(const char* name) { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(OptionsTest, EveryOption) {
    // Covers spellings that the parser changes: drive c is stored under 'C', vantrel becomes
    // VANTREL, and the repeated --module adds to the list in order. Words after "--" are kept as
    // program arguments even when they look like options.
    OptionsResult r =
        Parse({"--drive",      "c=" + D("c"),    "--floppy",  "A=" + D("d1") + "," + D("d2"),
               "--cd",         "A:\\",           "--windows", "C:\\WIN",
               "--path",       "C:\\BIN;;D:\\X", "--temp",    "C:\\T",
               "--runtime",    "--module",       "vantrel",   "--module",
               "QX",           "--free",         "C=1000",    "--memory",
               "65536",        "--batch",        "--answers", "a.txt",
               "--transcript", "t.jsonl",        "--",        "--not-an-option",
               "/HD"});
    ASSERT_TRUE(r.options) << r.error;
    const Options& o = *r.options;
    EXPECT_EQ(o.drives.at('C'), dir_ / "c");
    // The size is asserted first because the next line indexes the second diskette.
    ASSERT_EQ(o.floppies.at('A').size(), 2u);
    EXPECT_EQ(o.floppies.at('A')[1], dir_ / "d2");
    EXPECT_EQ(o.workingDirectory, "A:\\");
    EXPECT_EQ(o.windowsDirectory, "C:\\WIN");
    // The empty entry between the two semicolons is dropped, not kept as an empty directory.
    EXPECT_EQ(o.searchPath, (std::vector<std::string>{"C:\\BIN", "D:\\X"}));
    EXPECT_EQ(o.tempDirectory, "C:\\T");
    EXPECT_TRUE(o.runtime);
    EXPECT_EQ(o.modules, (std::vector<std::string>{"VANTREL", "QX"}));
    EXPECT_EQ(o.freeLimit.at('C'), 1000u);
    EXPECT_EQ(o.memoryLimit, 65536u);
    EXPECT_TRUE(o.batch);
    EXPECT_EQ(o.answers, "a.txt");
    EXPECT_EQ(o.transcript, "t.jsonl");
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.arguments, (std::vector<std::string>{"--not-an-option", "/HD"}));
}

TEST_F(OptionsTest, WhatABatchRunSays) {
    OptionsResult r =
        Parse({"--quiet", "--log", "run.log", "--strict-answers", "--unsafe-io", "/HD"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->unsafeIo);
    EXPECT_TRUE(r.options->quiet);
    EXPECT_TRUE(r.options->strictAnswers);
    EXPECT_EQ(r.options->log, "run.log");
    EXPECT_EQ(r.options->arguments, std::vector<std::string>{"/HD"});
    // Without the options the three switches are off and log is unset, which differs from a log
    // with an empty name; --log "" is an error.
    r = Parse({"/HD"});
    ASSERT_TRUE(r.options);
    EXPECT_FALSE(r.options->unsafeIo);
    EXPECT_FALSE(r.options->quiet);
    EXPECT_FALSE(r.options->strictAnswers);
    EXPECT_FALSE(r.options->log);
}

TEST_F(OptionsTest, OptionsMayStandAmongTheProgramArguments) {
    // Traced: /HD is an argument, --batch an option, a lone "-" an argument, and the first "--" is
    // swallowed. The rest, --drive and -x, passes through unparsed, so --drive does not ask for a
    // value here.
    OptionsResult r = Parse({"/HD", "--batch", "-", "--", "--drive", "-x"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->batch);
    EXPECT_EQ(r.options->arguments, (std::vector<std::string>{"/HD", "-", "--drive", "-x"}));
    EXPECT_TRUE(Parse({}).options->arguments.empty());
    // Before "--", an option after a program argument is still an option.
    EXPECT_EQ(Parse({"--batch", "/HD", "--drive", "x"}).error.rfind("--drive x: expected", 0), 0u);
}

TEST_F(OptionsTest, ValuesJoinedWithAnEqualsSign) {
    // The split is at the first equals sign only: --floppy=A=... gives the value A=..., and
    // --answers=a=b.txt gives a=b.txt.
    OptionsResult r = Parse({"--floppy=A=" + D("d1") + "," + D("d2"), "--drive=C=" + D("c"),
                             "--windows=C:\\W", "--memory=4096", "--answers=a=b.txt"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->floppies.at('A').size(), 2u);
    EXPECT_EQ(r.options->drives.at('C'), dir_ / "c");
    EXPECT_EQ(r.options->windowsDirectory, "C:\\W");
    EXPECT_EQ(r.options->memoryLimit, 4096u);
    EXPECT_EQ(r.options->answers, "a=b.txt");
    // An equals sign with nothing after it counts as an empty value, so the message differs from
    // the "a value must follow" of an option that ends the line.
    EXPECT_EQ(Parse({"--answers="}).error, "--answers: a file must be named");
    EXPECT_EQ(Parse({"--batch=yes"}).error, "--batch: takes no value");
}

TEST_F(OptionsTest, HelpAndVersionComeBeforeEverythingElse) {
    struct Case {
        std::vector<std::string> args;
        bool help;
        bool version;
    };
    // A help request wins even after an unknown option and a bad drive, which would otherwise be
    // errors. Of --version and --help the first one given counts, and the other flag stays false.
    const std::vector<Case> cases = {
        {{"-h"}, true, false},
        {{"--help"}, true, false},
        {{"--version"}, false, true},
        {{"/HD", "-h"}, true, false},
        {{"--bogus", "--drive", "nonsense", "--help"}, true, false},
        {{"--version", "--help"}, false, true},
        {{"--answers", "-h"}, false, false},        // a value, not a request
        {{"--", "-h", "--version"}, false, false},  // the program's
    };
    for (const Case& c : cases) {
        OptionsResult r = Parse(c.args);
        if (!c.help && !c.version) {
            // These rows may parse or fail; what matters is that neither flag gets set.
            EXPECT_FALSE(r.options && (r.options->help || r.options->version)) << c.args[0];
            continue;
        }
        ASSERT_TRUE(r.options) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.options->help, c.help) << c.args[0];
        EXPECT_EQ(r.options->version, c.version) << c.args[0];
    }
}

TEST_F(OptionsTest, BadOptionsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string start;  // the message begins with this
    };
    // Messages repeat the option and value as typed, so the second of two C drives is reported as
    // c=. A letter can be neither given twice nor shared by a drive and a floppy. The number
    // 18446744073709551616 is 2^64, one more than 64 bits hold, and is told apart from text that
    // is no number; -1 is refused as such, where strtoull would wrap it round.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus: unknown option"},
        {{"-x"}, "-x: unknown option (see --help)"},
        {{"-batch"}, "-batch: unknown option"},
        {{"/HD", "--bogus=1"}, "--bogus=1: unknown option"},
        {{"--drive"}, "--drive: a value must follow"},
        {{"--drive", "C"}, "--drive C: expected X=DIR"},
        {{"--drive", "CD=" + D("c")}, "--drive CD="},
        {{"--drive", "C=" + D("missing")}, "--drive C=" + D("missing") + ": "},
        {{"--floppy", "B=" + D("missing")},
         "--floppy B=" + D("missing") + ": " + D("missing") + ": No such file or directory"},
        {{"--drive", "C="}, "--drive C=: no directory given"},
        {{"--drive", "C=" + D("c"), "--drive", "c=" + D("d1")}, "--drive c=" + D("d1")},
        {{"--drive", "A=" + D("c"), "--floppy", "A=" + D("d1")}, "--floppy A="},
        {{"--floppy", "A=" + D("d1") + ",,"}, "--floppy A="},
        {{"--floppy", "A=" + D("d1") + "," + D("nope")}, "--floppy A="},
        {{"--cd", "\\DATA"}, "--cd \\DATA: expected a DOS path"},
        {{"--windows", "WINDOWS"}, "--windows WINDOWS"},
        {{"--temp", "1:\\"}, "--temp 1:\\"},
        {{"--path", "C:\\A;B"}, "--path C:\\A;B: B is not a DOS path"},
        {{"--module", ""}, "--module : expected a module name"},
        {{"--free", "C=lots"}, "--free C=lots: BYTES must be a number"},
        {{"--free", "C=99999999999999999999"},
         "--free C=99999999999999999999: BYTES is too large (at most 18446744073709551615)"},
        {{"--memory", "18446744073709551616"},
         "--memory 18446744073709551616: BYTES is too large (at most 18446744073709551615)"},
        {{"--free", "C=-1"}, "--free C=-1: BYTES must be a number"},
        {{"--free", "C=-1"}, "--free C=-1"},
        {{"--free", "=5"}, "--free =5: expected X=BYTES"},
        {{"--memory", "1e6"}, "--memory 1e6"},
        {{"--memory", "99999999999999999999999"}, "--memory 9"},
        {{"--answers", ""}, "--answers: a file must be named"},
        {{"--transcript"}, "--transcript: a value must follow"},
        {{"--log"}, "--log: a value must follow"},
        {{"--log", ""}, "--log: a file must be named"},
    };
    for (const Case& c : cases) {
        OptionsResult r = Parse(c.args);
        if (c.start.empty()) {
            EXPECT_TRUE(r.options);
            continue;
        }
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_EQ(r.error.rfind(c.start, 0), 0u) << r.error;
        // The error has to stay on one line, whatever value it quotes.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST_F(OptionsTest, RelativeHostDirectoriesBecomeAbsolute) {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    OptionsResult r = Parse({"--drive", "D=c/../d1"});
    // The working directory belongs to the whole process, so it is put back before the assertion,
    // which would leave the test early, and before TearDown removes dir_.
    std::filesystem::current_path(old);
    ASSERT_TRUE(r.options) << r.error;
    // Paths compare by their text, so this holds only if c/.. was folded away as well as the path
    // made absolute.
    EXPECT_EQ(r.options->drives.at('D'), dir_ / "d1");
}

TEST_F(OptionsTest, TheProgressLineIsAskedFor) {
    // A batch run alone does not turn the progress line on.
    EXPECT_FALSE(Parse({"--batch"}).options->progress);
    OptionsResult r = Parse({"--batch", "--progress", "--", "X"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->progress);
    EXPECT_NE(HelpText("probe").find("--progress"), std::string::npos);
}

// The list is kept by hand: an option is checked only once it is added here. "-h, --help" must
// appear in exactly that form.
TEST(HelpText, ListsEveryOption) {
    std::string help = HelpText("probe");
    for (const char* option :
         {"--drive", "--floppy", "--cd", "--windows", "--path", "--temp", "--runtime", "--module",
          "--free", "--memory", "--batch", "--answers", "--transcript", "--record", "-h, --help",
          "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace launch
