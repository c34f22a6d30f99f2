// The pictures the window front end draws itself: the four message box icons (32 by 32) and
// the busy cursor (an hourglass, 16 by 24).
#pragma once

#include "platform/frontend/window/font.h"
#include "platform/frontend/window/image.h"
#include "platform/user/user.h"

namespace window {

// The icon of a box style's MB_ICON* bits, with its top-left corner at (x, y); nothing for a
// style without one.
void DrawBoxIcon(Image& image, int x, int y, win::UINT style, const Font& font);

// The hourglass with its top-left corner at (x, y).
void DrawHourglass(Image& image, int x, int y);

}  // namespace window
