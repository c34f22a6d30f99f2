/*
 * Moves decoded files from a staging directory to their names below the output directory.
 * MakeStagingDirectory puts the staging directory inside the output directory, so that links and
 * renames can stay on one file system. PlaceFiles then takes the files in order: OutputPath builds
 * a relative name, or an empty string for a refused one, StaysInside checks it with symbolic links
 * resolved, and the file gets its date before it is moved. A file that fails adds an entry to
 * contents.problems and the loop goes on with the next.
 */
#include "tools/vtlextract/placement.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/unique_fd.h"

namespace vtlextract {

namespace fs = std::filesystem;

namespace {

// The components of a DOS path below its directory, each a plain name.
std::optional<std::vector<std::string>> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= gives one more round after a trailing separator, so "A\" yields an empty last part
    // and is refused, as is an empty path.
    while (start <= path.size()) {
        std::size_t cut = path.find_first_of("\\/", start);
        if (cut == std::string_view::npos) {
            cut = path.size();
        }
        std::string part(path.substr(start, cut - start));
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) {
            return std::nullopt;
        }
        parts.push_back(std::move(part));
        start = cut + 1;
    }
    return parts;
}

// Unpacks the DOS bit fields: 0x1C21 is year 14 from 1980, month 1, day 1, so 1 January 1994;
// 0x6BC5 is hour 13, minute 30 and 5 units of two seconds, so 13:30:10. With tm_isdst at -1 mktime
// works out summer time for that local date itself.
std::time_t HostTimeOf(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

bool SetDate(const fs::path& path, uint16_t date, uint16_t time) {
    // A date of 0 has no month or day to convert; the file then keeps the times it has.
    if (date == 0) {
        return true;
    }
    const std::time_t when = HostTimeOf(date, time);
    const std::array<timespec, 2> times{timespec{when, 0}, timespec{when, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0) == 0;
}

// Whether the path, with its existing directories resolved, stays inside root.
bool StaysInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) {
        return false;
    }
    // The slash keeps a sibling out: /out2/A starts with /out but not with /out/. root has to be
    // resolved already, as it is in PlaceFiles, or the two texts would not match.
    const std::string r = root.string() + "/";
    return resolved.string().starts_with(r);
}

// "NAME.EXT" -> "NAME~1.EXT", "NAME~2.EXT", ... : the first name that is free.
fs::path FreeName(const fs::path& target) {
    const std::string stem = target.stem().string();
    const std::string ext = target.extension().string();
    for (int n = 1;; ++n) {
        fs::path candidate = target.parent_path() / (stem + "~" + std::to_string(n) + ext);
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone counts as taken
        // too.
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            return candidate;
        }
    }
}

// Renames from to `to` unless `to` exists: link then unlink, so that no existing file is
// ever replaced. false with errno set.
bool MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // A file system without hard links: check, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string OutputPath(const SetContents& contents, const SetFile& file, Layout layout) {
    std::optional<std::vector<std::string>> below = Components(file.relative);
    if (!below) {
        return {};
    }
    std::vector<std::string> parts;
    if (layout == Layout::Dos) {
        const std::string& path = file.dosPath;
        // C:\VNOTES\README.TXT gives the part C and, from the fourth character on, VNOTES and
        // README.TXT, joined below to C/VNOTES/README.TXT.
        if (path.size() < 3 || path[1] != ':') {
            return {};
        }
        std::optional<std::vector<std::string>> all = Components(path.substr(3));
        if (!all) {
            return {};
        }
        parts.push_back(std::string(1, path[0]));
        parts.insert(parts.end(), all->begin(), all->end());
    } else {
        const std::string& folder =
            contents.directories[static_cast<std::size_t>(file.directory)].folder;
        if (!Components(folder)) {
            return {};
        }
        parts.push_back(folder);
        parts.insert(parts.end(), below->begin(), below->end());
    }
    std::string out;
    for (const std::string& p : parts) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

fs::path MakeStagingDirectory(const fs::path& directory, std::string& why) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        why = directory.string() + ": " + ec.message();
        return {};
    }
    std::string pattern = (directory / ".vtlextract-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        why = directory.string() + ": " + std::strerror(errno);
        return {};
    }
    return fs::path(name.data());
}

void PlaceFiles(SetContents& contents, const Placement& placement) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(placement.directory, ec);
    std::set<fs::path> directories;
    for (SetFile& file : contents.files) {
        const std::string below = OutputPath(contents, file, placement.layout);
        fs::path target = root / below;
        // Tested before create_directories, so that no directory is made through an existing link
        // that leads out of root; the second test below sees the parents as they then are.
        if (below.empty() || !StaysInside(root, target)) {
            contents.problems.push_back(
                {file.record, -1, file.source,
                 "the name " + file.relative + " would leave " + root.string() + ": refused"});
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec || !StaysInside(root, target)) {
            contents.problems.push_back({file.record, -1, file.source,
                                         target.parent_path().string() + ": " + ec.message()});
            continue;
        }
        if (!SetDate(file.staged, file.dosDate, file.dosTime)) {
            contents.problems.push_back(
                {file.record, -1, file.source, file.staged.string() + ": " + std::strerror(errno)});
            continue;
        }
        bool moved = false;
        if (placement.collisions == Collisions::Overwrite) {
            // As the installer, a read-only file is never replaced.
            struct stat existing {};
            // rename needs write permission on the directory, not on the file it replaces, so the
            // mode has to be looked at here: 0444 is refused, 0644 replaced.
            if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
                (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
                contents.problems.push_back(
                    {file.record, -1, file.source, target.string() + ": read-only, not replaced"});
                continue;
            }
            moved = ::rename(file.staged.c_str(), target.c_str()) == 0;
        } else {
            moved = MoveWithoutReplacing(file.staged, target);
            if (!moved && errno == EEXIST && placement.collisions == Collisions::Rename) {
                target = FreeName(target);
                // The name found free may have been taken by now, so this move refuses an existing
                // file as well.
                moved = MoveWithoutReplacing(file.staged, target);
            }
        }
        if (!moved) {
            const std::string why = errno == EEXIST
                                        ? "exists and is not overwritten (--force to overwrite, "
                                          "--collisions rename to keep both)"
                                        : std::strerror(errno);
            contents.problems.push_back(
                {file.record, -1, file.source, target.string() + ": " + why});
            continue;
        }
        file.output = fs::relative(target, root).generic_string();
        directories.insert(target.parent_path());
    }
    // Syncing a directory makes the new names in it last through a crash; the set holds a
    // directory once, however many files went into it. The files' contents are not synced by this
    // step.
    if (placement.flush) {
        for (const fs::path& d : directories) {
            dos::UniqueFd fd(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (fd.valid()) {
                ::fsync(fd.get());
            }
        }
    }
}

}  // namespace vtlextract
