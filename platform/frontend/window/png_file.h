// Pictures as PNG files (libpng): written at the fastest compression, read back for checks.
#pragma once

#include <optional>
#include <string>

#include "platform/frontend/window/image.h"

namespace window {

// Writes image to a host file; false with error set when it cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string& error);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped); nullopt with error set otherwise.
std::optional<Image> ReadPng(const std::string& path, std::string& error);

}  // namespace window
