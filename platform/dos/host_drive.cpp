// The host-directory drive itself: its root descriptor, and lookups of entries below it that
// find each name in its host spelling.
#include "platform/dos/host_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace dos::detail {

// Path parts are resolved to host entries below one root descriptor, the exact spelling being
// tried before the name index. Settle has to have opened the root before Locate can find anything.
// Locate then walks part by part and leaves the last directory's descriptor in the HostEntry, so
// that OpenEntry can open a single name there instead of walking the path again. Failed opens
// leave their reason in errno.
std::optional<FoundName> FindEntry(const OpenedDirectory& dir, const std::string& want) {
    FoundName found;
    if (::fstatat(dir.get(), want.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0) {
        found.name = want;
        found.described = true;
        return found;
    }
    std::optional<std::string> other = dir.names.OtherSpelling(dir.get(), want);
    if (!other) {
        return std::nullopt;
    }
    found.name = std::move(*other);
    // The index may name an entry that has just been removed. The host spelling is still returned,
    // but undescribed, which Locate takes as not existing.
    found.described = ::fstatat(dir.get(), found.name.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found.described) {
        dir.names.Forget();  // it went meanwhile
    }
    return found;
}

HostDrive::HostDrive(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    root_ = ec ? dir.lexically_normal() : absolute.lexically_normal();
    Settle();
}

bool HostDrive::Settle() {
    if (root_.empty()) {
        return false;
    }
    if (fd_) {
        struct stat st {};
        // An open descriptor outlives its directory and fstat on it still succeeds, so only the
        // link count shows the removal.
        if (::fstat(fd_->get(), &st) == 0 && st.st_nlink > 0) {
            return true;
        }
        fd_.reset();  // the directory was removed: a new one may stand in its place
        // The kept directories belong to the removed tree, and their relative paths would now be
        // looked up under a new root.
        entered_.Clear();
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(root_, ec);
    if (ec) {
        return false;
    }
    UniqueFd fd(::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory that may be searched but not read still opens with O_PATH, which is enough for
    // lookups by exact name.
    if (!fd && errno == EACCES) {
        fd.reset(::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd) {
        return false;
    }
    // From here on the resolved path is the root, so settling again does not follow the links of
    // the path first given.
    root_ = std::move(canonical);
    fd_ = std::make_shared<const OpenedDirectory>(std::move(fd));
    return true;
}

UniqueFd HostDrive::OpenEntry(const HostEntry& entry, int flags, mode_t mode) const {
    // An O_PATH open of a link that appeared meanwhile would give the link itself: those go
    // below the root.
    const bool byName = entry.parent && entry.name != "." &&
                        (!entry.exists || !S_ISLNK(entry.link.st_mode)) && (flags & O_PATH) == 0;
    if (byName) {
        const bool creates = (flags & O_CREAT) != 0;
        std::optional<NamesChange> change;
        if (creates) {
            // Has to be constructed before openat creates the name, since it samples the index's
            // state then.
            change.emplace(entry.parent);
        }
        UniqueFd fd(::openat(entry.parent->get(), entry.name.c_str(),
                             flags | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd && change) {
            change->Made(entry.name, {});
        }
        // With O_NOFOLLOW, ELOOP is how a link in the last place shows itself. Other failures go
        // back to the caller as they are.
        if (fd || errno != ELOOP) {
            return fd;
        }
        // It became a link meanwhile: followed as every lookup follows one.
    }
    return OpenBeneath(entry.relative, flags, mode);
}

SharedDir HostDrive::OpenParent(const HostEntry& entry) const {
    if (entry.parent) {
        return entry.parent;
    }
    // Reached when the lookup kept no parent, as for the root itself. The directory opened here
    // has an index of its own, apart from any cached one for the same path.
    UniqueFd dir = OpenBeneath(entry.parentRelative, O_PATH | O_DIRECTORY);
    if (!dir) {
        return nullptr;
    }
    return std::make_shared<const OpenedDirectory>(std::move(dir));
}

bool HostDrive::Locate(const std::vector<std::string>& parts, HostEntry& out) const {
    // Built whole, not assigned piece by piece: GCC 12 takes literal assignments to a string just
    // emptied for overlapping copies (-Wrestrict) in optimised builds.
    out = HostEntry{.parts = {},
                    .relative = ".",
                    .parentRelative = ".",
                    .name = ".",
                    .link = {},
                    .parent = {},
                    .foundAtRoot = false};
    SharedDir dir = fd_;
    bool present = dir != nullptr;
    if (parts.empty()) {
        out.exists = out.parentExists = out.foundAtRoot = present;
        if (present) {
            ::fstat(dir->get(), &out.link);
        }
        return true;
    }
    std::string relative;
    // A missing part does not stop the walk: the rest keep the spelling asked for. With only
    // "games" on the host, GAMES, NEW, A.TXT gives "games/NEW/A.TXT" with exists and parentExists
    // both false, and still returns true.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        out.parentExists = present;
        std::optional<FoundName> found;
        if (present) {
            found = FindEntry(*dir, parts[i]);
        }
        if (i == 0) {
            out.foundAtRoot = found && found->described;
        }
        const std::string& name = found ? found->name : parts[i];
        out.parentRelative = relative.empty() ? "." : relative;
        relative += relative.empty() ? name : "/" + name;
        out.parts.push_back(name);
        if (last) {
            out.name = name;
            out.exists = found && found->described;
            if (out.exists) {
                out.link = found->st;
            }
            // Kept even when the name itself was not found, so that OpenEntry can create it in
            // this directory.
            if (present) {
                out.parent = std::move(dir);
            }
            break;
        }
        present = false;
        if (found && found->described) {
            dir = EnterDirectory(relative, found->st);
            if (dir) {
                // EXDEV alone fails the lookup; after other errors the directory counts as absent
                // and the walk goes on.
                present = true;
            } else if (errno == EXDEV) {
                return false;
            }
        }
    }
    out.relative = relative;
    return true;
}

int HostDrive::FreeBytes(uint64_t& bytes) const {
    struct statvfs info {};
    if (!fd_) {
        return ENOENT;
    }
    if (::fstatvfs(fd(), &info) != 0) {
        return errno;
    }
    // Blocks are counted in units of f_frsize: 1000 available at 4096 bytes make 4,096,000. Both
    // factors are widened first so the product is formed in 64 bits.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return 0;
}

}  // namespace dos::detail
