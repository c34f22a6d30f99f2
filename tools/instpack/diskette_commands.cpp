/*
 * Carries out the instpack commands --image, --files and --extract, and finds and reads single
 * files inside a diskette source. A source string is expanded into opened diskettes, each a volume
 * or a host directory, and listing and planning branch on whether the volume pointer is null.
 * Extraction plans its targets on all diskettes, checks that the asked-for paths were found and
 * that no target is in the way, and only then writes. Planned files point into the opened volumes,
 * so the diskettes must outlive the plan. Helpers report failure with the reason in why, which the
 * commands turn into an exit status.
 */
#include "tools/instpack/diskette_commands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include "platform/dos/image/diskette_source.h"
#include "tools/instpack/cli.h"
#include "tools/instpack/diskette_image.h"
#include "tools/instpack/dos_name.h"

namespace instpack {

namespace fs = std::filesystem;
using namespace dos::image;

namespace {

// Wrong arguments end with status 2 through this, work that fails with 1 through Failed, so a
// caller can tell them apart.
CommandResult Usage(std::string message) {
    return {kExitUsage, std::move(message)};
}
CommandResult Failed(std::string message) {
    return {kExitFailed, std::move(message)};
}

// Visits every file and directory of a volume, parents before their contents.
bool Walk(const Volume& v, std::vector<std::string>& dir,
          const std::function<bool(const std::vector<std::string>&, const VolumeEntry&)>& visit,
          std::string& why) {
    // dir holds the path of the directory being listed, empty for the root, and has that value
    // again on return, after success and failure alike.
    std::vector<VolumeEntry> entries;
    if (v.List(dir, entries) != VolumeStatus::Ok) {
        why = v.problem().empty() ? "a directory cannot be read" : v.problem();
        return false;
    }
    // visit sees dir with the entry's own name already added. When it returns false the whole walk
    // stops, and it must have set why itself. A directory whose path has 17 names is visited but
    // not entered, which ends the recursion even on a volume whose directories lead back to
    // themselves.
    for (const VolumeEntry& e : entries) {
        dir.push_back(e.name);
        bool ok =
            visit(dir, e) && (!e.isDirectory() || dir.size() > 16 || Walk(v, dir, visit, why));
        // Popped before ok is tested, so that the early return leaves dir restored too.
        dir.pop_back();
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string Joined(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (const std::string& p : parts) {
        out += out.empty() ? "" : std::string(1, sep);
        out += p;
    }
    return out;
}

// The diskettes of a source, each opened: a host directory is read into a volume of its files.
struct Diskette {
    // Kept beside the volume for its name in messages and, for a host directory, for the path to
    // read.
    DisketteMedium medium;
    // Held by pointer, so the address a PlannedFile keeps stays good when the vector of diskettes
    // grows and moves its elements.
    std::unique_ptr<Volume> volume;  // null for a host directory
};

// One diskette that cannot be opened fails the whole source, though out may then hold those opened
// before it. The reason is prefixed with the source when it cannot be expanded, else with the
// medium's name.
bool OpenSource(const std::string& source, std::vector<Diskette>& out, std::string& why) {
    std::optional<std::vector<DisketteMedium>> media = ExpandDisketteSource(source, why);
    if (!media) {
        why = source + ": " + why;
        return false;
    }
    for (DisketteMedium& m : *media) {
        // m is copied, not moved, as it is still needed to open the volume and to name it in an
        // error.
        Diskette d{m, nullptr};
        if (m.kind != DisketteMedium::Kind::Directory) {
            d.volume = OpenMedium(m, why);
            if (!d.volume) {
                why = m.Name() + ": " + why;
                return false;
            }
        }
        out.push_back(std::move(d));
    }
    return true;
}

}  // namespace

CommandResult ImageCommand(const std::vector<std::string>& args, std::ostream& out) {
    ImageRequest request;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--label") {
            if (i + 1 >= args.size()) {
                return Usage("--label needs TEXT");
            }
            // The next argument is taken as it stands, even when it begins with "--"; of several
            // labels the last one counts.
            request.label = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3) {
        return Usage("--image needs SIZE, OUTPUT and DIR");
    }
    request.size = positional[0];
    request.output = positional[1];
    request.directory = positional[2];
    std::string why;
    if (!WriteDisketteImage(request, why)) {
        // The start of the reason chooses the status: one that begins with "--" counts as wrong
        // usage, any other as a failure. The wording of WriteDisketteImage's messages therefore
        // matters.
        return why.starts_with("--") ? Usage(why) : Failed(why);
    }
    out << request.output.string() << " " << fs::file_size(request.output) << "\n";
    return {};
}

CommandResult FilesCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) {
        return Usage("--files needs one SOURCE");
    }
    std::vector<Diskette> diskettes;
    std::string why;
    // Every diskette is opened before anything is printed, so a source that cannot be opened gives
    // no partial list. A volume directory that proves unreadable later leaves the earlier lines in
    // out.
    if (!OpenSource(args[0], diskettes, why)) {
        return Failed(why);
    }
    for (std::size_t n = 0; n < diskettes.size(); ++n) {
        const Diskette& d = diskettes[n];
        out << d.medium.Name();
        if (d.volume && !d.volume->label().empty()) {
            out << " (label " << d.volume->label() << ")";
        }
        out << "\n";
        if (!d.volume) {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(d.medium.path, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                fs::path rel = fs::relative(it->path(), d.medium.path);
                // Same layout as for a volume below, except that separators inside rel are the
                // host's.
                out << "  " << rel.string() << (it->is_directory() ? "\\" : "");
                if (!it->is_directory()) {
                    out << "  " << it->file_size();
                }
                out << "\n";
            }
            continue;
        }
        std::vector<std::string> dir;
        bool ok = Walk(
            *d.volume, dir,
            [&](const std::vector<std::string>& path, const VolumeEntry& e) {
                out << "  " << Joined(path, '\\')
                    << (e.isDirectory() ? "\\" : "  " + std::to_string(e.size)) << "\n";
                return true;
            },
            why);
        if (!ok) {
            return Failed(d.medium.Name() + ": " + why);
        }
    }
    return {};
}

namespace {

// The names of a path inside a diskette: split at backslashes and slashes, empty ones left out.
std::vector<std::string> PathParts(std::string_view path) {
    // "\HELP//KEYS.TXT" gives HELP and KEYS.TXT. A path of separators alone gives an empty list,
    // which callers must handle, since Wanted lets an empty path match everything.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) {
                parts.push_back(std::move(part));
            }
            // A moved-from string has unspecified contents; clearing it makes the next name start
            // empty.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    return parts;
}

// The sizes are compared first because std::equal would read past the end of a shorter b. The
// casts matter for bytes from 0x80 up: as negative chars they would be undefined input to toupper.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Whether a file at path (its parts) is one of those asked for: every file when none is asked
// for, else the file itself or one under an asked-for directory.
bool Wanted(const std::vector<std::string>& path,
            const std::vector<std::vector<std::string>>& wanted) {
    if (wanted.empty()) {
        return true;
    }
    // Whole names are compared from the front: HELP takes HELP and HELP\KEYS.TXT but not
    // HELPER\A.TXT. The size test comes first, as std::equal reads as many names from path as w
    // has.
    for (const std::vector<std::string>& w : wanted) {
        if (w.size() <= path.size() &&
            std::equal(w.begin(), w.end(), path.begin(),
                       [](const std::string& a, const std::string& b) { return SameName(a, b); })) {
            return true;
        }
    }
    return false;
}

// The host time of a DOS date and time (local time, as DOS kept it).
std::optional<fs::file_time_type> HostTime(uint16_t date, uint16_t time) {
    if (date == 0) {
        return std::nullopt;
    }
    // Date 0x1A6A gives 13, 3 and 10, so 10 March 1993 (tm_year 93, tm_mon 2); time 0x6315 gives
    // 12, 24 and 21, so 12:24:42, as seconds are stored in units of two.
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0xF) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t));
}

// Where an entry of a volume is extracted below root: every component of its path must be a
// plain DOS name (no ".", "..", separator or control character), so that nothing is written
// outside root. nullopt with the reason, the name escaped, otherwise.
std::optional<fs::path> ExtractTarget(const fs::path& root, const std::vector<std::string>& path,
                                      std::string& why) {
    // Shown with bytes outside printable ASCII, and the backslash, as \xNN.
    auto escaped = [](const std::string& name) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (char c : name) {
            // Unsigned, so that b >> 4 stays within 0 to 15 as an index; a negative char would
            // fall outside kHex. Byte 0xE5 shows as \xE5 and a backslash inside a name as \x5C,
            // distinct from the plain separators added below.
            auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b >= 0x7F || c == '\\') {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            } else {
                out += c;
            }
        }
        return out;
    };
    fs::path target = root;
    for (const std::string& part : path) {
        // Tested before the part is appended, because /= with an absolute path replaces what
        // target holds.
        if (!IsPlainDosName(part)) {
            std::string shown;
            for (const std::string& p : path) {
                if (!shown.empty()) {
                    shown += '\\';
                }
                shown += escaped(p);
            }
            why = "\"" + shown + "\" is not a plain DOS file name: nothing of it is written";
            return std::nullopt;
        }
        target /= part;
    }
    return target;
}

// One file an extraction writes: where, its bytes' origin, and its time.
struct PlannedFile {
    fs::path target;
    std::string name;  // as messages name it: the path inside the diskette
    // Not owned: it points into a Diskette. Null means the bytes come from host.
    const Volume* volume = nullptr;
    VolumeEntry entry;  // from a volume
    fs::path host;      // from a host directory
    // Without a value the written file keeps the time of its writing.
    std::optional<fs::file_time_type> time;
    bool directory = false;  // a directory of the diskette: made, even when empty
};

// Reads a planned file's bytes.
bool ReadPlanned(const PlannedFile& p, std::vector<char>& data, std::string& why) {
    if (p.volume == nullptr) {
        std::ifstream in(p.host, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that did not open has failed without reaching its end, so it is reported and not
        // taken for an empty one.
        if (!in && !in.eof()) {
            why = p.host.string() + ": cannot be read";
            return false;
        }
        return true;
    }
    VolumeFile file = p.volume->OpenFile(p.entry);
    std::vector<std::byte> bytes(p.entry.size);
    auto got = p.volume->Read(file, 0, bytes);
    // The buffer has the size the directory entry gives, and a shorter read is an error, so no
    // cut-off file is passed on.
    if (!got || *got != p.entry.size) {
        why = p.name + ": cannot be read";
        return false;
    }
    data.resize(bytes.size());
    std::memcpy(data.data(), bytes.data(), bytes.size());
    return true;
}

// The files of one diskette to extract below root (its directories made as they come).
bool PlanDiskette(const Diskette& d, const fs::path& root,
                  const std::vector<std::vector<std::string>>& wanted,
                  std::vector<PlannedFile>& plan, std::set<std::string>& found, std::string& why) {
    // Records which asked-for paths have matched, in the caller's spelling: "help/keys.txt" is
    // noted as help\keys.txt even when the diskette has HELP\KEYS.TXT. ExtractCommand builds the
    // same key to look it up.
    auto note = [&](const std::vector<std::string>& path) {
        for (const std::vector<std::string>& w : wanted) {
            if (Wanted(path, {w})) {
                found.insert(Joined(w, '\\'));
            }
        }
    };
    if (!d.volume) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(d.medium.path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const bool directory = it->is_directory(ec);
            // Entries that are neither directories nor regular files, such as sockets and devices,
            // are left out.
            if (!directory && !it->is_regular_file(ec)) {
                continue;
            }
            const fs::path rel = fs::relative(it->path(), d.medium.path, ec);
            std::vector<std::string> parts;
            for (const fs::path& part : rel) {
                parts.push_back(part.string());
            }
            if (!Wanted(parts, wanted)) {
                continue;
            }
            note(parts);
            PlannedFile p;
            p.target = root / rel;
            p.name = rel.string();
            p.host = it->path();
            p.time = fs::last_write_time(it->path(), ec);
            p.directory = directory;
            plan.push_back(std::move(p));
        }
        // An error from increment ends the loop early, so it is tested here, lest a partial plan
        // pass for a whole one.
        if (ec) {
            why = d.medium.Name() + ": " + ec.message();
            return false;
        }
        return true;
    }
    std::vector<std::string> dir;
    return Walk(
        *d.volume, dir,
        [&](const std::vector<std::string>& path, const VolumeEntry& e) {
            // True keeps the walk going: HELP itself is not wanted when only HELP\KEYS.TXT is
            // asked for, yet it must be entered. Coming before ExtractTarget, this also keeps an
            // odd name outside the asked-for paths from failing the extraction.
            if (!Wanted(path, wanted)) {
                return true;
            }
            std::optional<fs::path> target = ExtractTarget(root, path, why);
            if (!target) {
                return false;
            }
            note(path);
            PlannedFile p;
            p.target = *target;
            p.name = Joined(path, '\\');
            p.volume = d.volume.get();
            p.entry = e;
            p.time = HostTime(e.date, e.time);
            p.directory = e.isDirectory();
            plan.push_back(std::move(p));
            return true;
        },
        why);
}

}  // namespace

bool IsDisketteImageOrArchive(const std::string& path) {
    std::string why;
    std::error_code ec;
    // Directories are turned away here although ExpandDisketteSource takes them; a block device
    // may be a diskette drive.
    if (!fs::is_regular_file(path, ec) && !fs::is_block_file(path, ec)) {
        return false;
    }
    return ExpandDisketteSource(path, why).has_value();
}

std::optional<std::pair<std::string, std::string>> SplitSourcePath(const std::string& spec) {
    std::error_code ec;
    // An existing file wins, even when its name holds a colon.
    if (fs::exists(spec, ec)) {
        return std::nullopt;
    }
    // Tried from the right, so the source may hold colons itself: "a:b.img:X.TXT" gives "a:b.img"
    // and "X.TXT" if a:b.img exists. The test colon > 0 keeps the source from being empty and
    // colon - 1 from wrapping around.
    for (std::size_t colon = spec.rfind(':'); colon != std::string::npos && colon > 0;
         colon = spec.rfind(':', colon - 1)) {
        const std::string source = spec.substr(0, colon);
        if (colon + 1 < spec.size() && fs::exists(source, ec)) {
            return std::pair{source, spec.substr(colon + 1)};
        }
    }
    return std::nullopt;
}

bool ReadSourceFile(const std::string& source, const std::string& path, std::vector<uint8_t>& bytes,
                    std::string& why) {
    std::vector<Diskette> diskettes;
    if (!OpenSource(source, diskettes, why)) {
        return false;
    }
    const std::vector<std::string> wanted = PathParts(path);
    std::vector<PlannedFile> plan;
    std::set<std::string> found;
    for (const Diskette& d : diskettes) {
        // The root is empty because the targets are not used here; only the plan's names and
        // origins are.
        if (!PlanDiskette(d, {}, {wanted}, plan, found, why)) {
            why = d.medium.Name() + ": " + why;
            return false;
        }
        // The file itself (not a directory of that name), on the first diskette that has it.
        for (const PlannedFile& p : plan) {
            // Each planned path begins with the wanted names, so an equal count means the file
            // itself: for HELP, HELP\KEYS.TXT has two names and is passed over.
            if (!p.directory && PathParts(p.name).size() == wanted.size()) {
                std::vector<char> data;
                if (!ReadPlanned(p, data, why)) {
                    return false;
                }
                bytes.assign(data.begin(), data.end());
                return true;
            }
        }
        // Keeps this diskette's entries out of the search of the next.
        plan.clear();
    }
    why = source + ": has no file " + Joined(wanted, '\\');
    return false;
}

CommandResult ExtractCommand(const std::vector<std::string>& args, std::ostream& out) {
    bool force = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--force") {
            force = true;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) {
        return Usage("--extract needs SOURCE and DEST (and the PATHs of its files to extract)");
    }
    std::vector<Diskette> diskettes;
    std::string why;
    if (!OpenSource(positional[0], diskettes, why)) {
        return Failed(why);
    }
    const fs::path dest = positional[1];
    std::vector<std::vector<std::string>> wanted;
    for (std::size_t i = 2; i < positional.size(); ++i) {
        wanted.push_back(PathParts(positional[i]));
        // An empty path would match every file, so it is refused.
        if (wanted.back().empty()) {
            return Usage("--extract: \"" + positional[i] + "\" is not a path inside the source");
        }
    }
    // First what would be written: nothing is written when a file is missing or in the way.
    std::vector<PlannedFile> plan;
    std::set<std::string> found;
    for (std::size_t n = 0; n < diskettes.size(); ++n) {
        // Several diskettes go to DEST/DISK1, DEST/DISK2, ...
        const fs::path root =
            diskettes.size() == 1 ? dest : dest / ("DISK" + std::to_string(n + 1));
        if (!PlanDiskette(diskettes[n], root, wanted, plan, found, why)) {
            return Failed(diskettes[n].medium.Name() + ": " + why);
        }
    }
    // found is shared by all diskettes, so a path need only be on one of them.
    for (const std::vector<std::string>& w : wanted) {
        if (found.count(Joined(w, '\\')) == 0) {
            return Failed(positional[0] + ": has no file " + Joined(w, '\\'));
        }
    }
    std::error_code ec;
    if (!force) {
        for (const PlannedFile& p : plan) {
            // symlink_status does not follow links, so a link that leads nowhere also counts as
            // being in the way. Directories that exist already are no obstacle.
            if (!p.directory && fs::exists(fs::symlink_status(p.target, ec))) {
                return Failed(p.target.string() + ": exists (--force overwrites it)");
            }
        }
    }
    for (const PlannedFile& p : plan) {
        // A file's parent is made as well, since the plan lacks it when only HELP\KEYS.TXT was
        // asked for.
        const fs::path made = p.directory ? p.target : p.target.parent_path();
        fs::create_directories(made, ec);
        if (ec) {
            return Failed(made.string() + ": " + ec.message());
        }
        if (p.directory) {
            continue;
        }
        std::vector<char> data;
        // Read before the target is opened, as opening truncates it: with --force, an unreadable
        // source file leaves the old one whole. Files written earlier stay in place after a
        // failure.
        if (!ReadPlanned(p, data, why)) {
            return Failed(why);
        }
        std::ofstream f(p.target, std::ios::binary | std::ios::trunc);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing flushes the buffer, so a late write error shows in f, and no later write can
        // change the time set below.
        f.close();
        if (!f) {
            return Failed(p.target.string() + ": cannot be written");
        }
        // ec is not tested afterwards: a file whose date cannot be set still counts as extracted.
        if (p.time) {
            fs::last_write_time(p.target, *p.time, ec);  // the diskette's date, where it has one
        }
        out << p.target.string() << " " << data.size() << "\n";
    }
    return {};
}

}  // namespace instpack
