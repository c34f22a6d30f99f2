#include "platform/dos/image_drive.h"

namespace dos::detail {

ImageEntry ImageDrive::Locate(const std::vector<std::string>& parts) const {
    ImageEntry out;
    out.parts = parts;
    std::vector<std::string> prefix;
    image::VolumeEntry current;
    image::VolumeStatus status = volume_->Find(prefix, current);  // the root
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (status != image::VolumeStatus::Ok || !current.isDirectory()) {
            out.damaged = status == image::VolumeStatus::ReadError;
            return out;
        }
        if (i + 1 == parts.size()) {
            out.parentExists = true;
        }
        prefix.push_back(parts[i]);
        status = volume_->Find(prefix, current);
        if (status == image::VolumeStatus::Ok) {
            out.parts[i] = current.name;  // the stored spelling
            prefix.back() = current.name;
        }
    }
    if (parts.empty()) {
        out.parentExists = true;
    }
    if (status == image::VolumeStatus::Ok) {
        out.exists = true;
        out.entry = current;
    } else {
        out.damaged = status == image::VolumeStatus::ReadError;
    }
    return out;
}

}  // namespace dos::detail
