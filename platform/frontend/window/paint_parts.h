// The pieces every picture is drawn from: raised buttons, the dotted focus rectangle, labels
// with their "&" shortcut underlined, frames with their caption bars, scroll bars.
#pragma once

#include <string_view>

#include "platform/frontend/window/font.h"
#include "platform/frontend/window/image.h"
#include "platform/frontend/window/layout.h"

namespace window {

// A push button's face: rounded black border (two pixels for the default button), raised
// (or pressed in), its label centred.
void DrawPushButton(Image& image, const Rect& r, std::string_view label, const Font& font,
                    bool isDefault, bool pressed, bool focused, bool enabled);

// Every other pixel of a rectangle's edge.
void DrawFocusRect(Image& image, const Rect& r);

// A text with "&" marking its shortcut (unless prefixes is false); returns the rectangle the
// text covers (for the focus rectangle).
Rect DrawLabel(Image& image, int x, int y, std::string_view text, const Font& font, Colour c,
               bool prefixes = true);
int LabelWidth(std::string_view text, const Font& font, bool prefixes = true);

// The frame and caption bar of a window laid out in layout.
void DrawFrame(Image& image, const WindowLayout& layout, std::string_view caption, uint32_t style,
               bool active, const Font& font);

// A vertical scroll bar in r: arrows at both ends, the thumb at position of range.
void DrawVerticalScrollBar(Image& image, const Rect& r, int position, int range, bool enabled);

// A small triangle pointing down centred in r.
void DrawDownArrow(Image& image, const Rect& r, Colour c);

}  // namespace window
