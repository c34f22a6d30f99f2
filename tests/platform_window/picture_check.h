// Pictures compared pixel for pixel with the reference pictures kept beside the tests.
// With VT_UPDATE_PICTURES=1 in the environment, the references are written anew from what
// the renderer draws (and the check passes): look at every changed picture before committing.
#pragma once

#include <string>

#include "platform/frontend/window/image.h"

namespace window::reference {

// Empty when image equals the reference pictures/NAME.png; else what differs.
std::string CompareWithReference(const Image& image, const std::string& name);

}  // namespace window::reference
