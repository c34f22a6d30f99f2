// Host directories listed: their names read straight through a descriptor, and their entries
// described for directory searches.
#include "platform/dos/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos/host_drive.h"

namespace dos::detail {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The directory a descriptor stands for, opened anew: reading it moves no position that
// another process shares (descriptors inherited by forked processes share theirs). Invalid
// when it cannot be opened for reading.
UniqueFd OpenForReading(int dir) {
    return UniqueFd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A directory listing through a descriptor of its own, from the start.
std::unique_ptr<DIR, DirCloser> ReadDirectory(int dir) {
    UniqueFd own = OpenForReading(dir);
    if (!own) {
        return nullptr;
    }
    std::unique_ptr<DIR, DirCloser> d(::fdopendir(own.get()));
    if (!d) {
        return nullptr;
    }
    own.release();  // the listing owns it now
    return d;
}

}  // namespace

bool ForEachName(int dir, const std::function<void(std::string_view)>& each) {
    const UniqueFd own = OpenForReading(dir);
    if (!own) {
        return false;
    }
    alignas(dirent64) std::array<char, 32768> buffer{};
    while (true) {
        const ssize_t got = ::getdents64(own.get(), buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            dirent64 entry{};
            std::memcpy(&entry, buffer.data() + at,
                        std::min(sizeof entry, static_cast<std::size_t>(got) - at));
            if (entry.d_reclen == 0) {
                return false;
            }
            const std::size_t nameAt = at + offsetof(dirent64, d_name);
            const std::size_t end = std::min(at + entry.d_reclen, static_cast<std::size_t>(got));
            if (nameAt < end) {
                const std::string_view record(buffer.data() + nameAt, end - nameAt);
                each(record.substr(0, record.find('\0')));
            }
            at += entry.d_reclen;
        }
    }
}

bool HostDrive::DescribeListed(int dir, std::string_view relative, const std::string& name,
                               HostListed& out) const {
    out.name = name;
    out.leaves = false;
    if (::fstatat(dir, name.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;  // gone meanwhile
    }
    if (!S_ISLNK(out.st.st_mode)) {
        return true;
    }
    std::string path =
        relative.empty() || relative == "." ? name : std::string(relative) + "/" + name;
    UniqueFd target = OpenBeneath(path, O_PATH);
    if (target) {
        return ::fstat(target.get(), &out.st) == 0;
    }
    if (errno == EXDEV) {
        out.leaves = true;
        return true;
    }
    return false;  // a link that leads nowhere
}

bool HostDrive::List(int dir, std::string_view relative,
                     const std::function<bool(std::string_view)>& wanted,
                     std::vector<HostListed>& out) const {
    std::unique_ptr<DIR, DirCloser> d = ReadDirectory(dir);
    if (!d) {
        return false;
    }
    while (const dirent* e = ::readdir(d.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !wanted(name)) {
            continue;
        }
        HostListed entry;
        if (DescribeListed(dir, relative, std::string(name), entry)) {
            out.push_back(std::move(entry));
        }
    }
    return true;
}

}  // namespace dos::detail
