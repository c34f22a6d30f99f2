#include "install/transfer/partial_file.h"

#include <optional>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"

namespace install {

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), final_(std::exchange(other.final_, {})) {}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
    if (this != &other) {
        Discard();
        path_ = std::exchange(other.path_, {});
        final_ = std::exchange(other.final_, {});
    }
    return *this;
}

bool PartialFile::Begin(std::string_view finalPath) {
    Discard();
    // What would refuse the data at the end refuses it now, as opening the file would have.
    if (dos::IsDirectory(finalPath) || (dos::Exists(finalPath) && dos::IsReadOnly(finalPath))) {
        return false;
    }
    std::optional<std::string> made = win::CreatePartialFile(finalPath);
    if (!made) {
        return false;
    }
    path_ = std::move(*made);
    final_ = std::string(finalPath);
    return true;
}

bool PartialFile::Commit() {
    if (path_.empty()) {
        return false;
    }
    bool done = dos::Replace(path_, final_);
    if (!done && !dos::Exists(final_)) {
        done = dos::Rename(path_, final_);
    }
    if (!done) {
        Discard();
        return false;
    }
    path_.clear();
    return true;
}

void PartialFile::Discard() {
    // (A run that ends without its machine leaves the file to the list of temporary files.)
    if (!path_.empty() && machine::HasCurrent()) {
        dos::Remove(path_);
        path_.clear();
    }
}

}  // namespace install
