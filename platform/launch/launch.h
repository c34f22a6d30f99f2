// Starting a program under the platform: reading the platform options, building the machine
// (drives, Windows directory, modules, heap, front end), calling the program's entry point
// and turning the outcome it returns into the exit status.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/run_outcome.h"
#include "platform/usage/usage_page.h"
#include "platform/user/user.h"

namespace launch {

// The run of a program: its entry point with the instance, previous instance, command line and
// show flag, returning how the run ended.
using EntryPoint = platform::Outcome (*)(win::HINSTANCE instance, win::HINSTANCE previous,
                                         std::string_view commandLine, int show);

struct Program {
    std::string name;  // "install", "vtlconv1", "vtlimage"
    EntryPoint run = nullptr;
    const win::Resources* resources = nullptr;
    // The command-line argument is a directory: an argument without a drive letter that names
    // an existing host path is put in DOS form through the drive map.
    bool argumentIsPath = false;
    // install: the working directory defaults to A:\ when A: is a diskette drive.
    bool startOnDisketteA = false;
    // The program writes WIN.INI (install): its Windows directory must exist. A program that
    // only reads it also runs where a missing Windows directory cannot be made (read-only C:).
    bool writesSettings = false;
    // The program makes temporary files (install): the same for the temporary directory.
    bool writesTempFiles = false;
    // The program's own part of its --help and manual page (see HelpPage); none: the
    // platform's part alone.
    usage::Page (*help)(std::string_view name) = nullptr;
    // The program takes values by name (--set NAME=VALUE; it reads them with ValuesByName).
    bool takesValues = false;
    // --describe: what the program's input asks for, as text for standard output, in place of
    // the run (none: the program has no --describe).
    platform::Outcome (*describe)(win::HINSTANCE instance, std::string& text) = nullptr;
};

// Exit statuses of the process.
inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadOptions = 2;
inline constexpr int kExitGaveUp = 3;

// The exit status of an outcome: 0 succeeded, 1 failed or cancelled, 3 gave up.
int ExitStatus(const platform::Outcome& outcome);

// Parses the options, runs the program, returns the exit status.
int Main(const Program& program, int argc, char** argv);

}  // namespace launch
