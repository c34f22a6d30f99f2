// The installer's file-system services shared by the checks, the directory preparation and
// the transfer: free space, making a directory path, directory search, emptiness, counting
// matching files and whether installing would overwrite files.
#pragma once

#include <cstdint>
#include <string_view>

#include "install/control/installer_state.h"
#include "install/transfer/copy_engine.h"
#include "platform/dos/dos.h"

namespace install {

// Search attribute masks: plain files (read-only and archived ones included), and plain files
// with subdirectories. Hidden and system files are never found.
inline constexpr unsigned kSearchFiles = 0;
inline constexpr unsigned kSearchFilesAndDirectories = dos::kAttrDirectory;

// 0 with the drive's free bytes (saturated at 0xFFFFFFFF) written, or -1 when the drive cannot
// be queried (nothing written).
int QueryFreeSpace(char letter, uint32_t& freeBytes);

// Done when every directory of the path exists afterwards, else Failed after error 66.
ScriptResult MakeDirectoryPath(ScriptState& s, std::string_view path);

// 0 when an entry was found.
int DirFindFirst(std::string_view pattern, unsigned mask, dos::FindData& record);
int DirFindNext(dos::FindData& record);
// Ends a search.
void DirFindClose(dos::FindData& record);

// True when the directory holds no entry of the mask, or does not exist.
bool IsDirectoryEmpty(std::string_view path, unsigned mask);
// The number of plain files that match the pattern.
int CountMatches(std::string_view pattern);
// True when a file record installed into directory `index` already has a file of its name in the
// directory: records placed directly in it (subdirectories 0) or in its subdirectories (1).
bool WouldOverwriteFiles(InstallerState& st, std::string_view path, int index, int subdirectories);

// The transfer's view of the program: its messages, its buffer, and the pump of the window.
TransferContext MakeTransferContext(InstallerState& st, win::HWND window);

}  // namespace install
