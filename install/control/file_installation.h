// Installing the file records one by one: whether a record applies to this installation, the
// diskette it needs, its source on the diskette, its destination's subdirectories, and the copy
// (or the copy from one installation directory into another).
#pragma once

#include "install/control/installer_state.h"

namespace install {

// Done when the record is installed or does not apply, Failed when the installation must end (the
// user cancelled, or a failure was reported).
ScriptResult InstallFileRecord(InstallerState& st, win::HWND window, const FileRecord& f);

// Copies the files a DIR2DIR record names from its source directory (the record's Disk) into
// the target directory. Done or Failed as above.
ScriptResult CopyDirToDir(InstallerState& st, win::HWND window, const DirectoryRecord& target,
                          const FileRecord& f);

}  // namespace install
