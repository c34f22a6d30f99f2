// The converter's string table and its CONVERT dialog template.
#pragma once

#include "platform/user/user.h"

namespace vtlconv1 {

const win::Resources& ProgramResources();

}  // namespace vtlconv1
