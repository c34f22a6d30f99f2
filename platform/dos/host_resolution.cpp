// Resolution below a host drive's root: a path opened in one step that cannot leave the root
// (openat2 with RESOLVE_BENEATH), or component by component with links read and followed by
// hand, never above the root, where the host has no openat2.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/host_drive.h"

namespace dos::detail {

namespace {

// As many links as the host follows in one lookup.
constexpr int kMaxLinks = 40;
// openat2 may ask for a retry when a rename raced with the lookup.
constexpr int kBeneathAttempts = 8;

std::atomic<bool> stepwiseOnly{false};

// The components of a host path, empty ones dropped.
std::deque<std::string> Split(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return parts;
}

// The target of the link an O_PATH descriptor stands for.
std::optional<std::string> ReadLink(int link) {
    std::array<char, PATH_MAX> buffer{};
    ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(n) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

void UseStepwiseResolution(bool stepwise) {
    stepwiseOnly.store(stepwise);
}

UniqueFd HostDrive::OpenBeneath(std::string_view relative, int flags, mode_t mode) const {
    if (!fd_) {
        errno = ENOENT;
        return UniqueFd();
    }
    if (relative.empty()) {
        relative = ".";
    }
    if (!stepwiseOnly.load()) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        std::string path(relative);
        for (int attempt = 0; attempt < kBeneathAttempts; ++attempt) {
            long opened = ::syscall(SYS_openat2, fd(), path.c_str(), &how, sizeof how);
            if (opened >= 0) {
                return UniqueFd(static_cast<int>(opened));
            }
            if (errno != EAGAIN) {
                break;
            }
        }
        if (errno == ENOSYS) {
            stepwiseOnly.store(true);
        } else if (errno != EXDEV && errno != EAGAIN) {
            return UniqueFd();
        }
        // EXDEV: the path left the root, or took an absolute link, which the host refuses
        // even when it points inside the drive: the stepwise way tells the two apart.
    }
    return OpenStepwise(relative, flags, mode);
}

std::optional<std::string> HostDrive::BelowRoot(std::string_view target) const {
    const std::string& root = root_.native();
    if (root == "/") {
        return std::string(target.substr(1));
    }
    if (target == root) {
        return std::string(".");
    }
    if (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
        target[root.size()] == '/') {
        return std::string(target.substr(root.size() + 1));
    }
    return std::nullopt;
}

UniqueFd HostDrive::OpenStepwise(std::string_view relative, int flags, mode_t mode) const {
    // The directories entered below the root, each opened from the one before by a single
    // name that is not followed; ".." leaves the last one, never the root.
    std::vector<UniqueFd> entered;
    auto here = [&]() { return entered.empty() ? fd() : entered.back().get(); };
    std::deque<std::string> pending = Split(relative);
    int links = 0;
    flags |= O_CLOEXEC;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (entered.empty()) {
                errno = EXDEV;
                return UniqueFd();
            }
            entered.pop_back();
            continue;
        }
        const bool last = pending.empty();
        UniqueFd node(::openat(here(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node) {
            if (last && errno == ENOENT && (flags & O_CREAT) != 0) {
                return UniqueFd(::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode));
            }
            return UniqueFd();
        }
        struct stat st {};
        if (::fstat(node.get(), &st) != 0) {
            return UniqueFd();
        }
        if (S_ISLNK(st.st_mode)) {
            if (last && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
                errno = EEXIST;  // an exclusive create never follows a link
                return UniqueFd();
            }
            if (last && (flags & O_NOFOLLOW) != 0) {
                if ((flags & O_PATH) != 0) {
                    return node;
                }
                errno = ELOOP;
                return UniqueFd();
            }
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return UniqueFd();
            }
            std::optional<std::string> target = ReadLink(node.get());
            if (!target) {
                return UniqueFd();
            }
            if (target->empty()) {
                errno = ENOENT;
                return UniqueFd();
            }
            if (target->front() == '/') {
                std::optional<std::string> below = BelowRoot(*target);
                if (!below) {
                    errno = EXDEV;
                    return UniqueFd();
                }
                entered.clear();
                *target = std::move(*below);
            }
            std::deque<std::string> expanded = Split(*target);
            if (expanded.empty()) {
                expanded.emplace_back(".");
            }
            pending.insert(pending.begin(), expanded.begin(), expanded.end());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return UniqueFd();
            }
            entered.push_back(std::move(node));
            continue;
        }
        if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
            errno = EEXIST;
            return UniqueFd();
        }
        if ((flags & O_PATH) != 0) {
            if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return UniqueFd();
            }
            return node;
        }
        UniqueFd fd(::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode));
        if (!fd && errno == ELOOP && ++links <= kMaxLinks) {
            pending.push_front(std::move(part));  // it became a link meanwhile: read it
            continue;
        }
        return fd;
    }
    // The path ends at a directory: the root, or one reached through ".." or a link.
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        errno = EEXIST;
        return UniqueFd();
    }
    return UniqueFd(::openat(here(), ".", flags & ~O_CREAT, mode));
}

UniqueFd HostDrive::OpenDirectory(std::string_view relative) const {
    UniqueFd dir = OpenBeneath(relative, O_RDONLY | O_DIRECTORY);
    if (!dir && errno == EACCES) {
        dir = OpenBeneath(relative, O_PATH | O_DIRECTORY);
    }
    return dir;
}

}  // namespace dos::detail
