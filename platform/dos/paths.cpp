// DOS paths: parsing against the working directories, resolution to host paths without regard
// to case, and the way back from a host path to its DOS form.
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
    if (!drive->medium) {
        Fail(Error::NotFound);  // a diskette drive with no diskette in it
        return std::nullopt;
    }
    Resolved r;
    r.drive = parsed->drive;
    r.medium = drive->medium.get();
    r.writeProtected = fs.config.writeProtected.count(parsed->drive) != 0;
    r.isRoot = parsed->parts.empty();
    if (!drive->medium->Locate(parsed->parts, r)) {
        return std::nullopt;
    }
    return r;
}

bool IsExistingDirectory(const Resolved& r) {
    EntryInfo info;
    return r.exists && Describe(r, info) && info.isDirectory();
}

}  // namespace detail

std::optional<std::string> FullPath(std::string_view path) {
    detail::Succeed();
    std::optional<detail::DosPath> parsed = detail::ParsePath(detail::Files(), path);
    if (!parsed) {
        return std::nullopt;
    }
    return detail::FormatPath(parsed->drive, parsed->parts);
}

std::optional<fs::path> HostPath(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = detail::Resolve(detail::Files(), path);
    if (!r) {
        return std::nullopt;
    }
    return r->medium->HostPath(*r);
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
    FileSystem::Impl& impl = detail::Files();
    char best = 0;
    fs::path bestRoot;
    std::size_t bestLength = 0;
    for (const auto& [letter, drive] : impl.drives) {
        fs::path root = drive.medium ? drive.medium->HostRoot() : fs::path();
        if (root.empty() || !IsWithin(p, root)) {
            continue;
        }
        std::size_t length = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
        if (best == 0 || length > bestLength) {
            best = letter;
            bestRoot = std::move(root);
            bestLength = length;
        }
    }
    if (best == 0) {
        detail::Fail(Error::NotFound);
        return std::nullopt;
    }
    std::vector<std::string> parts;
    auto it = p.begin();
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
    return detail::FormatPath(best, parts);
}

}  // namespace dos
