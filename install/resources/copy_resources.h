// Resources of the directory preparation and the file-by-file installation: the save-directory
// dialog and the messages the installer adds for the save directory and for
// directory-to-directory copies.
#pragma once

#include "platform/user/user.h"

namespace install {

inline constexpr char kSaveTemplateName[] = "INSTALLSAVEDIR";
inline constexpr int ID_SAVEFROM = 209;
inline constexpr int ID_SAVETO = 210;

// A save directory that is the directory being saved or lies inside it (both paths).
inline constexpr win::UINT MSG_SAVE_INSIDE = 406;
// A DIR2DIR record whose source directory is not in the script (the number, the source).
inline constexpr win::UINT MSG_NO_SOURCE_DIRECTORY = 408;

void AddCopyResources(win::Resources& resources);

}  // namespace install
