/*
 * Converts between Image and PNG files through libpng's simplified png_image interface. Both
 * directions use packed RGB, three bytes a pixel, so the image's byte buffer must hold exactly
 * width times height pixels.
 */
#include "platform/frontend/window/png_file.h"

#include <png.h>

namespace window {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    png_image picture{};
    picture.version = PNG_IMAGE_VERSION;
    picture.width = static_cast<png_uint_32>(image.width());
    picture.height = static_cast<png_uint_32>(image.height());
    picture.format = PNG_FORMAT_RGB;
    picture.flags = PNG_IMAGE_FLAG_FAST;
    // The zero row stride tells libpng that rows follow each other without padding.
    if (png_image_write_to_file(&picture, path.c_str(), 0, image.bytes().data(), 0, nullptr) == 0) {
        error = path + " cannot be written: " + picture.message;
        png_image_free(&picture);
        return false;
    }
    return true;
}

std::optional<Image> ReadPng(const std::string& path, std::string& error) {
    png_image picture{};
    picture.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&picture, path.c_str()) == 0) {
        error = path + " is not a PNG picture that can be read";
        return std::nullopt;
    }
    // Set after the header is read and before the pixels are, so libpng converts whatever the file
    // holds to RGB.
    picture.format = PNG_FORMAT_RGB;
    // The size is known only from the header, and the buffer must exist before the pixels are read
    // into it.
    Image image(static_cast<int>(picture.width), static_cast<int>(picture.height));
    if (png_image_finish_read(&picture, nullptr, image.bytes().data(), 0, nullptr) == 0) {
        png_image_free(&picture);
        error = path + " is damaged";
        return std::nullopt;
    }
    return image;
}

}  // namespace window
