// Diskette images written from a host directory: a FAT12 file system of a standard diskette
// format holding the directory's files and subdirectories in name order, and the volume label
// when one is given. Raw, or an ImageDisk container when the output's name ends in ".imd".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace instpack {

struct ImageRequest {
    std::string size;  // "360K", "720K", "1.2M", "1.44M" or "2.88M"
    std::filesystem::path output;
    std::filesystem::path directory;
    std::optional<std::string> label;
};

// Writes the image. Returns false with a one-line reason (and no image left behind) when the
// size is unknown, a name is not a DOS name, or the directory does not fit.
bool WriteDisketteImage(const ImageRequest& request, std::string& why);

// The sizes WriteDisketteImage takes, for messages: "360K, 720K, 1.2M, 1.44M, 2.88M".
std::string ImageSizes();

}  // namespace instpack
