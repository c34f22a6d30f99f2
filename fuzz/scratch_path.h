// A place for a fuzz target's scratch files: in memory when the machine offers it (/dev/shm),
// else in the temporary directory, its name unique to the process; whatever stands there is
// removed when the target ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzzing {

class ScratchPath {
  public:
    explicit ScratchPath(std::string_view name) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path(ec);
        path_ = base / ("vt_fuzz_" + std::string(name) + "_" + std::to_string(::getpid()));
    }
    ~ScratchPath() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchPath(const ScratchPath&) = delete;
    ScratchPath& operator=(const ScratchPath&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace fuzzing
