#include "platform/kernel/runtime_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace win {

namespace {

constexpr mode_t kPrivate = 0700;

// Makes the directory (its parent must exist) and checks that it is this user's own.
bool MakePrivateDirectory(const std::filesystem::path& dir, std::string& reason) {
    if (::mkdir(dir.c_str(), kPrivate) != 0 && errno != EEXIST) {
        reason = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        reason = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        reason = dir.string() + ": not a directory of this user";
        return false;
    }
    if ((st.st_mode & 07777) != kPrivate && ::chmod(dir.c_str(), kPrivate) != 0) {
        reason = dir.string() + ": " + std::strerror(errno);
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
    if (error) {
        temp = "/tmp";
    }
    const std::filesystem::path dir = temp / ("vantrel-tools-" + std::to_string(::geteuid()));
    if (!MakePrivateDirectory(dir, reason)) {
        return std::nullopt;
    }
    return dir;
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
