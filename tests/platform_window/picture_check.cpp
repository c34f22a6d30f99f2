/*
 * Builds the path of a picture from its name and REFERENCE_PICTURES, then either writes the drawn
 * image there or reads the stored one and compares. Sizes are compared before pixels, and the
 * result is a message for the test to print.
 */
#include "tests/platform_window/picture_check.h"

#include <cstdlib>
#include <string_view>

#include "platform/frontend/window/png_file.h"

namespace window::reference {

std::string CompareWithReference(const Image& image, const std::string& name) {
    const std::string path = std::string(REFERENCE_PICTURES) + "/" + name + ".png";
    std::string error;
    const char* update = std::getenv("VT_UPDATE_PICTURES");
    // Just the exact value "1" writes; "0" or "true" still compares.
    if (update != nullptr && std::string_view(update) == "1") {
        return WritePng(path, image, error) ? std::string() : error;
    }
    std::optional<Image> reference = ReadPng(path, error);
    if (!reference) {
        return error + " (VT_UPDATE_PICTURES=1 makes it)";
    }
    // The loops below use the bounds of image to read both pictures, so the sizes must agree
    // first.
    if (reference->width() != image.width() || reference->height() != image.height()) {
        return name + ": drawn " + std::to_string(image.width()) + "x" +
               std::to_string(image.height()) + ", the reference is " +
               std::to_string(reference->width()) + "x" + std::to_string(reference->height());
    }
    int differ = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!(image.At(x, y) == reference->At(x, y))) {
                // The old count is 0 only at the first difference, so the position kept is the
                // topmost, and leftmost in its row.
                if (differ++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differ == 0) {
        return {};
    }
    return name + ": " + std::to_string(differ) + " pixels differ, the first at (" +
           std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

}  // namespace window::reference
