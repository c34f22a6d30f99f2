// Pictures drawn from their shapes into the colour indexes of an old image's palette, and the
// bit planes of the old image that hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vtlsample/sample_description.h"

namespace vtlsample {

// The colour names of a palette of 1 (black, white), 3 (eight colours) or 4 planes (sixteen
// colours), in index order.
const std::vector<std::string>& ColourNames(int planes);

// The colour index of every pixel, rows top first. Throws std::runtime_error for a colour the
// palette does not have or a letter the font does not have.
std::vector<uint8_t> Draw(const Picture& picture);

// Bytes per row of one plane: the width in bits raised to whole words, as the old bitmaps had.
int WidthBytes(int width);

// The planes of the old image, one after another, rows top first, bit 7 the leftmost pixel:
// bit p of a pixel's colour index is its bit in plane p.
std::vector<uint8_t> Planes(const Picture& picture, const std::vector<uint8_t>& indexes);

}  // namespace vtlsample
