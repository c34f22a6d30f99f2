// Turning the platform options into the machine a program runs on: the drive map with its
// defaults, the working, Windows and temporary directories, and the program's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/launch/launch.h"
#include "platform/launch/options.h"

namespace launch {

// The per-user directory of the default drive C: ($XDG_DATA_HOME/vantrel-tools/C, else
// ~/.local/share/vantrel-tools/C), made with WINDOWS and TEMP in it when missing. nullopt
// (error filled) when there is no such place or it cannot be made.
std::optional<std::filesystem::path> DefaultDriveC(std::string& error);

// The drive map of the options with the defaults filled in (C: and Z: when not given).
std::optional<dos::Config> DriveConfig(const Options& options, std::string& error);

// With the file system installed as current: selects the working directory (the option, or
// the default), makes the Windows and temporary directories when missing, and fills the
// kernel's configuration. false (error filled, naming the option) when an option names
// something the drives do not have, or a directory the program writes into cannot be made
// (the message says which, the host's reason, and the option that moves it).
bool PrepareMachine(const Options& options, const Program& program, win::KernelConfig& kernel,
                    std::string& error);

// The program's command line: its arguments joined with single spaces; for a program whose
// argument is a path, an argument without a drive letter that names an existing host path is
// put in DOS form through the drive map (needs the file system installed).
std::string CommandLine(const Options& options, const Program& program);

}  // namespace launch
