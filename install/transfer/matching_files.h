// Copying what a plain file record's source names: one file, or every plain file that the
// wildcards of its last name match, each into the destination directory under its own name.
#pragma once

#include <string_view>

#include "install/transfer/copy_engine.h"

namespace install {

// 1 when every file was copied whole (a pattern that matches nothing copies nothing), else 0
// after the copy's error or a cancel. With newOnly a matched file whose name the destination
// directory already holds is left alone. Each file copied is told to the context.
int CopyMatchingFiles(TransferContext& c, std::string_view source, std::string_view destination,
                      bool newOnly);

}  // namespace install
