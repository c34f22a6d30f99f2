// DOS paths: parsing against the working directories, resolution to host paths without regard
// to case, and the way back from a host path to its DOS form.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

namespace fs = std::filesystem;

// Characters no component of a path may hold (besides controls). The wildcards belong only to
// the last part of a search pattern, which the search takes off before the path is parsed.
constexpr std::string_view kForbiddenInPath = "\"*:<>?|";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsPathComponent(std::string_view part) {
    for (char c : part) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kForbiddenInPath.find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Whether a host path (canonical) lies at or below a drive's root (canonical).
bool IsWithin(const fs::path& p, const fs::path& root) {
    auto pi = p.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
        if (ri->empty()) {
            continue;  // a root given with a trailing separator
        }
        if (pi == p.end() || *pi != *ri) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace detail {

std::optional<DosPath> ParsePath(const FileSystem::Impl& fs, std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        Fail(Error::Invalid);
        return std::nullopt;
    }
    DosPath out;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        if (!IsLetter(path[0])) {
            Fail(Error::Invalid);
            return std::nullopt;
        }
        out.drive = ToUpper(path[0]);
        rest = path.substr(2);
    } else {
        out.drive = fs.defaultDrive;
    }
    if (rest.empty() || !IsSeparator(rest.front())) {
        auto it = fs.drives.find(out.drive);
        if (it != fs.drives.end()) {
            out.parts = it->second.workingDir;
        }
    }
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        std::string_view part = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view{};
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!out.parts.empty()) {
                out.parts.pop_back();
            }
            continue;
        }
        if (part.find_first_not_of('.') == std::string_view::npos || !IsPathComponent(part)) {
            Fail(Error::Invalid);
            return std::nullopt;
        }
        while (part.back() == '.') {
            part.remove_suffix(1);  // "NAME." is NAME with an empty extension
        }
        out.parts.emplace_back(part);
    }
    return out;
}

std::string FormatPath(char drive, const std::vector<std::string>& parts) {
    std::string out{drive, ':', '\\'};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '\\';
        }
        out += parts[i];
    }
    return out;
}

std::optional<Resolved> Resolve(FileSystem::Impl& fs, std::string_view path) {
    std::optional<DosPath> parsed = ParsePath(fs, path);
    if (!parsed) {
        return std::nullopt;
    }
    DriveState* drive = FindDrive(fs, parsed->drive);
    if (drive == nullptr) {
        Fail(Error::BadDrive);
        return std::nullopt;
    }
    if (drive->image) {
        ImageEntry found = drive->image->Locate(parsed->parts);
        if (found.damaged) {
            Fail(Error::ReadFault);
            return std::nullopt;
        }
        Resolved r;
        r.drive = parsed->drive;
        r.imageDrive = drive->image.get();
        r.isRoot = parsed->parts.empty();
        r.parts = std::move(found.parts);
        r.exists = found.exists;
        r.parentExists = found.parentExists;
        r.imageEntry = found.entry;
        return r;
    }
    if (drive->host.empty()) {
        Fail(Error::NotFound);  // a diskette drive with no diskette in it
        return std::nullopt;
    }
    Resolved r;
    r.drive = parsed->drive;
    r.hostDrive = &drive->host;
    r.writeProtected = fs.config.writeProtected.count(parsed->drive) != 0;
    r.isRoot = parsed->parts.empty();
    // The root is looked at again (it may have been made by now, or removed and made again)
    // when the lookup found nothing in it: a removed directory holds nothing.
    bool located = drive->host.settled() && drive->host.Locate(parsed->parts, r.entry);
    if (!drive->host.settled() || (located && !r.entry.foundAtRoot)) {
        drive->host.Settle();
        located = drive->host.Locate(parsed->parts, r.entry);
    }
    if (!located) {
        FailLookup(errno);  // a directory on the way leads out of the drive
        return std::nullopt;
    }
    r.parts = r.entry.parts;
    r.host = drive->host.root();
    for (const std::string& part : r.parts) {
        r.host /= part;
    }
    r.exists = r.entry.exists;
    r.parentExists = r.entry.parentExists;
    r.isLink = r.exists && S_ISLNK(r.entry.link.st_mode);
    return r;
}

UniqueFd OpenTarget(const Resolved& r, int flags, struct stat& st) {
    if (r.imageDrive != nullptr) {
        Fail(Error::Denied);  // a file of an image has no host descriptor
        return UniqueFd();
    }
    UniqueFd fd = r.Open(flags);
    if (!fd) {
        FailLookup(errno);
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0) {
        FailHost(errno);
        return UniqueFd();
    }
    return fd;
}

}  // namespace detail

std::optional<std::string> FullPath(std::string_view path) {
    detail::Succeed();
    std::optional<detail::DosPath> parsed = detail::ParsePath(Current().impl(), path);
    if (!parsed) {
        return std::nullopt;
    }
    return detail::FormatPath(parsed->drive, parsed->parts);
}

std::optional<fs::path> HostPath(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = detail::Resolve(Current().impl(), path);
    if (!r) {
        return std::nullopt;
    }
    if (r->imageDrive != nullptr) {
        detail::Fail(Error::NotFound);  // a file of an image is no host file
        return std::nullopt;
    }
    if (r->isLink) {
        // A link out of the drive stands for nothing on it.
        struct stat st {};
        if (!detail::OpenTarget(*r, O_PATH, st) && LastError() == Error::Denied) {
            return std::nullopt;
        }
        detail::Succeed();
    }
    return r->host;
}

std::optional<std::string> DosPathOf(const fs::path& host) {
    detail::Succeed();
    std::error_code ec;
    fs::path absolute = fs::absolute(host, ec);
    if (ec) {
        detail::Fail(Error::Invalid);
        return std::nullopt;
    }
    fs::path p = fs::weakly_canonical(absolute, ec);
    if (ec) {
        p = absolute.lexically_normal();
    }
    FileSystem::Impl& impl = Current().impl();
    for (auto& entry : impl.drives) {
        entry.second.host.Settle();
    }
    const std::pair<const char, DriveState>* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : impl.drives) {
        const fs::path& root = entry.second.host.root();
        if (root.empty() || !IsWithin(p, root)) {
            continue;
        }
        std::size_t length = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
        if (best == nullptr || length > bestLength) {
            best = &entry;
            bestLength = length;
        }
    }
    if (best == nullptr) {
        detail::Fail(Error::NotFound);
        return std::nullopt;
    }
    std::vector<std::string> parts;
    auto it = p.begin();
    const fs::path& bestRoot = best->second.host.root();
    for (auto ri = bestRoot.begin(); ri != bestRoot.end(); ++ri) {
        if (!ri->empty()) {
            ++it;
        }
    }
    for (; it != p.end(); ++it) {
        std::string part = it->string();
        if (part.empty()) {
            continue;
        }
        if (!IsPathComponent(part) || part.find_first_not_of('.') == std::string::npos) {
            detail::Fail(Error::Invalid);
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    return detail::FormatPath(best->first, parts);
}

}  // namespace dos
