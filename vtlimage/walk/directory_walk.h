// The walk through a data directory's categories, items and image fields.
#pragma once

#include <string>
#include <string_view>

#include "platform/user/user.h"
#include "vtlimage/bitmap/image_batch.h"
#include "vtlimage/walk/data_layout.h"
#include "vtlimage/walk/image_state.h"

namespace vtlimage {

// Converts every image of the directory, showing the work in the window's status, category
// and item lines, and keeps how the run ends in the state. Returns true when the walk ran to its
// end without a failed conversion.
bool WalkDataDirectory(ImageConverterState& state, win::HWND window, std::string directory);

// Converts the images of one object through the batch, which it commits before it returns; 1 to
// go on, 0 when a conversion failed.
int ConvertObject(win::HWND window, std::string_view directory, ImageBatch& batch, int objectNumber,
                  const ObjectRecord& object);

}  // namespace vtlimage
