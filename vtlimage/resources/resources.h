// The image converter's string table and its dialog template.
#pragma once

#include "platform/user/user.h"

namespace vtlimage {

const win::Resources& ProgramResources();

}  // namespace vtlimage
