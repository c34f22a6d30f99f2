// The example product of the documentation, made and installed as the documentation says: the
// script is the example of install.inf(5), the diskettes are made by the commands of
// instpack's --help, and the installer installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using vt::testing::ReadFile;
using vt::testing::WriteFile;

// The first example (between .nf and .fi) after ".SH EXAMPLE" of a manual page, as the reader
// sees it.
std::string ManualExample(const std::string& page) {
    // A missing heading gives npos, and a search starting at npos finds nothing, so the later
    // searches fail too and the single check below covers all three.
    std::size_t section = page.find("\n.SH EXAMPLE\n");
    std::size_t start = page.find("\n.nf\n", section);
    std::size_t end = page.find("\n.fi\n", start);
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) {
        return {};
    }
    // "\n.nf\n" is 5 characters long, so the text starts at start + 5. The length end - start - 4
    // keeps the newline that begins "\n.fi\n", so the last script line stays terminated; an empty
    // example gives length 0.
    std::string text = page.substr(start + 5, end - start - 4);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the very last character has nothing to escape and is copied as it
        // stands.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            // \e becomes a backslash, \- a hyphen and \& nothing; before any other character only
            // the backslash is dropped. So "C:\eX" reads "C:\X".
            out += next == 'e' ? "\\" : next == '-' ? "-" : next == '&' ? "" : std::string(1, next);
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first example of a --help text under "Examples:" (its lines indented by four spaces),
// as shell commands.
std::vector<std::string> HelpExample(const std::string& help) {
    std::vector<std::string> lines;
    // Without the heading, find gives npos and substr throws, so the test cannot go on with an
    // empty command list.
    std::istringstream in(help.substr(help.find("\nExamples:\n")));
    std::string line;
    while (std::getline(in, line)) {
        // Less indented lines before the example are skipped; the first one after it ends the
        // example. Only four spaces are cut, so deeper indentation survives.
        if (line.rfind("    ", 0) == 0) {
            lines.push_back(line.substr(4));
        } else if (!lines.empty()) {
            break;
        }
    }
    return lines;
}

// Repeatable filler text: the same size and seed give the same bytes. Seed 1 first steps to
// 1103527590; shifted right by 16 that is 16838, and 16838 % 11 = 8 picks the space.
std::string Some(std::size_t size, unsigned seed) {
    std::string s(size, ' ');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = "abcdefgh \r\n"[(seed >> 16) % 11];
    }
    return s;
}

TEST(DocumentedExample, TheScriptAndTheDiskettesOfTheDocumentationInstall) {
    const fs::path root = vt::testing::FreshTestDirectory("documented_example");
    const std::string script = ManualExample(ReadFile(INSTALL_INF_PAGE));
    // ManualExample returns an empty string when it finds no example, which stops the test here.
    ASSERT_NE(script.find("[application]"), std::string::npos) << script;
    WriteFile(root / "install.inf", script);
    const std::map<std::string, std::string> sources = {
        {"app/SAMPLE.EXE", Some(20000, 1)},  {"help/START.TXT", Some(900, 2)},
        {"help/KEYS.TXT", Some(700, 3)},     {"data/BIG.DAT", Some(500000, 4)},
        {"README.TXT", "Read me.\r\n"},      {"examples/LETTER.TXT", Some(300, 5)},
        {"examples/TODO.TXT", Some(200, 6)},
    };
    for (const auto& [name, text] : sources) {
        WriteFile(root / name, text);
    }

    vt::testing::ProgramResult help =
        vt::testing::RunProgram(INSTPACK_BINARY, {"--help"}, root, root);
    // With set -e the first failing command ends the shell with its status; otherwise only the
    // last command's status would be seen.
    std::string commands = "set -e\n";
    for (const std::string& line : HelpExample(help.out)) {
        // "instpack" has 8 letters, so substr(8) keeps the space before the arguments. Other lines
        // pass unchanged.
        commands += (line.rfind("instpack ", 0) == 0 ? std::string(INSTPACK_BINARY) + line.substr(8)
                                                     : line) +
                    "\n";
    }
    vt::testing::ProgramResult made =
        vt::testing::RunProgram("/bin/bash", {"-c", commands}, root, root);
    ASSERT_EQ(made.status, 0) << commands << made.err;
    EXPECT_NE(made.out.find("disk1/INSTALL.INF: plain file"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("disk2/BIG.S1: split file (type 16)"), std::string::npos) << made.out;

    // The prompt answered by its key, without an answers file.
    fs::create_directories(root / "c");
    // Both diskettes are given to drive A: as one comma-separated list.
    vt::testing::ProgramResult run = vt::testing::RunProgram(
        INSTALL_BINARY,
        {"--batch", "--floppy", "A=" + (root / "disk1").string() + "," + (root / "disk2").string(),
         "--drive", "C=" + (root / "c").string(), "--set", "Initials=abc", "--strict-answers"},
        root, root, {{"HOME", root.string()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("INFO 301"), std::string::npos) << run.err;
    const fs::path installed = root / "c" / "SAMPLE";
    EXPECT_EQ(ReadFile(installed / "SAMPLE.EXE"), sources.at("app/SAMPLE.EXE"));
    EXPECT_EQ(ReadFile(installed / "HELP" / "START.TXT"), sources.at("help/START.TXT"));
    EXPECT_EQ(ReadFile(installed / "HELP" / "KEYS.TXT"), sources.at("help/KEYS.TXT"));
    // This file was split when packed, so equality shows that its parts were joined again
    // completely and in order.
    EXPECT_EQ(ReadFile(installed / "BIG.DAT"), sources.at("data/BIG.DAT"));
    EXPECT_EQ(ReadFile(installed / "README.TXT"), sources.at("README.TXT"));
    EXPECT_EQ(ReadFile(installed / "EXAMPLES" / "LETTER.TXT"), sources.at("examples/LETTER.TXT"));
    const std::string winIni = ReadFile(root / "c" / "WINDOWS" / "WIN.INI");
    EXPECT_NE(winIni.find("[Sample]"), std::string::npos) << winIni;
    EXPECT_NE(winIni.find("ProgramDir=C:\\SAMPLE"), std::string::npos) << winIni;
    // The answer was given as "abc"; the installed value is in capitals.
    EXPECT_NE(winIni.find("Initials=ABC"), std::string::npos) << winIni;
    fs::remove_all(root);
}

}  // namespace
