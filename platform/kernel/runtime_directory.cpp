#include "platform/kernel/runtime_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace win {

namespace {

constexpr std::string_view kName = "vantrel-tools";

// Makes dir (0700) unless it exists, then checks what is there without following a link.
bool MakePrivateDirectory(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;  // a link (ELOOP), not a directory (ENOTDIR), or out of reach
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                    info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<std::filesystem::path> PrivateRuntimeDirectory() {
    std::vector<std::filesystem::path> candidates;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        std::filesystem::path base(runtime);
        if (base.is_absolute()) {
            candidates.push_back(base / kName);
        }
    }
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec || !temp.is_absolute()) {
        temp = "/tmp";
    }
    // The temporary directory is shared by every user: the name says whose it is.
    std::string own(kName);
    own += '-';
    own += std::to_string(::geteuid());
    candidates.push_back(temp / own);
    for (const std::filesystem::path& dir : candidates) {
        if (MakePrivateDirectory(dir)) {
            return dir;
        }
    }
    return std::nullopt;
}

}  // namespace win
