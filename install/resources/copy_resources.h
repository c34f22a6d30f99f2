// Resources of the directory preparation and the file-by-file installation: the save-directory
// dialog and the messages the installer adds for the save directory and for
// directory-to-directory copies.
#pragma once

#include "install/resources/string_ids.h"
#include "platform/user/user.h"

namespace install {

inline constexpr char kSaveTemplateName[] = "INSTALLSAVEDIR";
inline constexpr int ID_SAVEFROM = 209;
inline constexpr int ID_SAVETO = 210;

void AddCopyResources(win::Resources& resources);

}  // namespace install
