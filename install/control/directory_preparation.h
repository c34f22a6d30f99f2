// Preparing the installation directories before any file is copied: each directory's Rule for
// the files directly in it and its SubRule for the files in its install subdirectories (must be
// empty, may be overwritten, deleted, or saved and then deleted), with the questions the script
// asks for; then making every destination directory. Also the operations on groups of files:
// copying, saving and deleting them.
#pragma once

#include <cstdint>
#include <string_view>

#include "install/control/installer_state.h"
#include "install/control/next_step.h"

namespace install {

// GoOn, BackToEditing (focus names the directory) or EndProgram.
NextStep PrepareDirectories(InstallerState& st, win::HWND window, uint16_t& focus);

// Done when every installed directory exists, else Failed after error 66.
ScriptResult MakeDirectories(InstallerState& st, win::HWND window);

// Deletes every plain file of the directory under the busy cursor, pumping between files.
// Failed when the user cancelled.
ScriptResult EmptyDirectory(InstallerState& st, win::HWND window, std::string_view path);

// Copies one file, or every plain file a wildcard source matches into the destination
// directory (which ends with a backslash). newOnly (the destination's rule is NEW_ONLY) keeps
// existing destination files of a wildcard copy. Failed after the copy's error or a cancel.
ScriptResult CopyMatchingFiles(InstallerState& st, win::HWND window, std::string_view source,
                               std::string_view destination, bool newOnly);

// Copies every plain file of the directory into the save directory; Failed as above.
ScriptResult SaveDirectoryFiles(InstallerState& st, win::HWND window, std::string_view path,
                                std::string_view saveDir);

}  // namespace install
