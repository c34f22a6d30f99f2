// DOS paths: parsing against the working directories, resolution to host paths without regard
// to case, and the way back from a host path to its DOS form.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

// An entry of a host directory: its host spelling, and whether it is a host link.
struct Entry {
    std::string name;
    bool link = false;
};

// The entry of dir named want without regard to case: the exact name when it exists, else the
// first matching name in byte order.
std::optional<Entry> FindEntry(const fs::path& dir, const std::string& want) {
    std::error_code ec;
    fs::file_status exact = fs::symlink_status(dir / want, ec);
    if (!ec && fs::exists(exact)) {
        return Entry{want, fs::is_symlink(exact)};
    }
    // The directory is read with the host's own calls: a directory of many files is read for
    // every name that is not there in the spelling asked for.
    std::optional<Entry> best;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) {
        return best;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!detail::EqualNoCase(name, want) || (best && name >= best->name)) {
            continue;
        }
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            link = ::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                   S_ISLNK(st.st_mode);
        }
        best = Entry{std::string(name), link};
    }
    ::closedir(listing);
    return best;
}

bool IsDirectoryNoThrow(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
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
    if (drive->root.empty()) {
        Fail(Error::NotFound);  // a diskette drive with no diskette in it
        return std::nullopt;
    }
    SettleRoot(*drive);
    Resolved r;
    r.drive = parsed->drive;
    r.host = drive->root;
    r.isRoot = parsed->parts.empty();
    bool present = IsDirectoryNoThrow(drive->root);
    fs::path deepest = drive->root;  // the deepest existing prefix
    bool throughLink = false;        // a component of it is a host link
    for (const std::string& want : parsed->parts) {
        r.parentExists = present;
        std::optional<Entry> found;
        if (present) {
            found = FindEntry(r.host, want);
            throughLink = throughLink || (found && found->link);
        }
        const std::string& name = found ? found->name : want;
        r.host /= name;
        r.parts.push_back(name);
        if (found) {
            deepest = r.host;
            // Below a plain file nothing exists.
            present = &want == &parsed->parts.back() || IsDirectoryNoThrow(r.host);
        } else {
            present = false;
        }
    }
    r.exists = present;
    if (r.isRoot) {
        r.parentExists = present;
    }
    // A host link must not lead out of the drive. Without one, the path lies below the drive's
    // canonical directory as it stands.
    if (!throughLink && drive->rootCanonical) {
        return r;
    }
    std::error_code ec;
    fs::path real = fs::canonical(deepest, ec);
    if (ec || !IsWithin(real, drive->root)) {
        if (!ec || deepest != drive->root) {
            Fail(Error::Denied);
            return std::nullopt;
        }
    }
    return r;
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
        detail::SettleRoot(entry.second);
    }
    const std::pair<const char, DriveState>* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : impl.drives) {
        const fs::path& root = entry.second.root;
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
    for (auto ri = best->second.root.begin(); ri != best->second.root.end(); ++ri) {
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
