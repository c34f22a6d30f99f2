#include "platform/kernel/runtime_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace win {

namespace {

constexpr mode_t kPrivate = 0700;

// Makes the directory (its parent must exist) unless it exists, then checks what is there
// without following a link: a directory of this user that no one else may use.
bool MakePrivateDirectory(const std::filesystem::path& dir, std::string& reason) {
    if (::mkdir(dir.c_str(), kPrivate) != 0 && errno != EEXIST) {
        reason = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A link (ELOOP), not a directory (ENOTDIR), or out of reach.
        reason = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool described = ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    if (!described) {
        reason = dir.string() + ": " + std::strerror(error);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        reason = dir.string() + ": not a private directory of this user";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> RuntimeDirectory(std::string& reason) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::filesystem::path dir = std::filesystem::path(runtime) / "vantrel-tools";
        if (MakePrivateDirectory(dir, reason)) {
            return dir;
        }
        // A runtime directory that cannot take ours: the temporary directory, as without one.
    }
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error || !temp.is_absolute()) {
        temp = "/tmp";
    }
    // The temporary directory is shared by every user: the name says whose it is.
    const std::filesystem::path dir = temp / ("vantrel-tools-" + std::to_string(::geteuid()));
    if (!MakePrivateDirectory(dir, reason)) {
        return std::nullopt;
    }
    return dir;
}

std::optional<std::filesystem::path> PrivateRuntimeDirectory() {
    std::string reason;
    return RuntimeDirectory(reason);
}

std::optional<std::filesystem::path> RuntimeSubdirectory(const char* name, std::string& reason) {
    std::optional<std::filesystem::path> base = RuntimeDirectory(reason);
    if (!base) {
        return std::nullopt;
    }
    std::filesystem::path dir = *base / name;
    if (!MakePrivateDirectory(dir, reason)) {
        return std::nullopt;
    }
    return dir;
}

}  // namespace win
