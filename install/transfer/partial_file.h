// A destination file while it is written: a temporary file beside its final name (see
// win::CreatePartialFile), renamed over the final name when complete, and deleted when the
// operation ends otherwise (a failure, a cancel, the run ending). So no incomplete file ever
// stands under a final name, and an existing file is replaced only by a complete one.
#pragma once

#include <string>
#include <string_view>

namespace install {

class PartialFile {
  public:
    PartialFile() = default;
    ~PartialFile() { Discard(); }
    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&& other) noexcept;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Makes the empty temporary file for finalPath. False, with nothing made, when the final
    // name could not be written (a directory or a read-only file stands there) or no
    // temporary file can be made beside it.
    bool Begin(std::string_view finalPath);
    // Renames the temporary file over the final name. False when that fails; the temporary
    // file is then deleted.
    bool Commit();
    // Deletes the temporary file, if one is held.
    void Discard();

    bool active() const { return !path_.empty(); }
    // Where the data is written; empty when none is held.
    const std::string& path() const { return path_; }
    const std::string& finalPath() const { return final_; }

  private:
    std::string path_;
    std::string final_;
};

}  // namespace install
