/*
 * Lets a program run on copies of its drives and then reports the differences. Prepare() copies
 * the drives into a scratch directory and points the drive map at the copies, and Rebase() carries
 * host paths over in the same way. Compare() takes a snapshot of each copied drive and of its copy
 * and turns what differs into a Plan, which PlanText() writes as lines. Compare() must come before
 * Remove(): with the copies gone, everything on the drives would look deleted. real_ and copy_ are
 * filled together under the same letters, and the lookups with at() depend on that.
 */
#include "platform/launch/dry_run.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "platform/ascii/ascii_case.h"
#include "platform/kernel/profile_text.h"

namespace launch {

namespace fs = std::filesystem;

namespace {

// What a path below a drive's directory is, as the comparison sees it.
struct Node {
    enum class Kind { File, Directory, Link } kind = Kind::File;
    uint64_t size = 0;
    fs::path path;  // on the host
};

using Snapshot = std::map<fs::path, Node>;

// Every entry below root, by its path relative to root (links not followed).
Snapshot Take(const fs::path& root) {
    Snapshot out;
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        fs::file_status status = it->symlink_status(ec);
        if (ec) {
            break;
        }
        Node node;
        node.path = it->path();
        if (fs::is_symlink(status)) {
            node.kind = Node::Kind::Link;
            // The size of a link is the length of its target's text: links to "a" and "../a" have
            // sizes 1 and 4 and so differ at once.
            node.size = fs::read_symlink(it->path(), ec).string().size();
        } else if (fs::is_directory(status)) {
            node.kind = Node::Kind::Directory;
        } else if (fs::is_regular_file(status)) {
            node.size = fs::file_size(it->path(), ec);
        } else {
            // CopyTree() does not copy these either, so listing them here would report each one as
            // deleted.
            continue;  // devices, pipes and sockets are no files of a drive
        }
        // Relative keys make an entry on the drive and its counterpart in the copy meet under the
        // same key in Compare().
        out[it->path().lexically_relative(root)] = std::move(node);
    }
    return out;
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameContents(const Node& a, const Node& b) {
    // A difference in size settles the matter without reading; only files of equal size are read
    // and compared byte by byte.
    if (a.kind != b.kind || a.size != b.size) {
        return false;
    }
    std::error_code ec;
    if (a.kind == Node::Kind::Link) {
        return fs::read_symlink(a.path, ec) == fs::read_symlink(b.path, ec);
    }
    // Two directories are equal whatever their modes and times; changes inside them show up under
    // their own paths.
    return a.kind == Node::Kind::Directory || Contents(a.path) == Contents(b.path);
}

// Letter C and the relative path VNOTES/README.TXT give "C:\VNOTES\README.TXT".
std::string DosPath(char letter, const fs::path& relative) {
    std::string out = std::string(1, letter) + ":";
    for (const fs::path& part : relative) {
        out += '\\';
        out += part.string();
    }
    return out;
}

// The lines that differ between two versions of a WIN.INI, read as the profile calls read them:
// changed and new keys section by section in the new file's order, then removed ones.
void CompareProfiles(const std::string& before, const std::string& after,
                     std::vector<Plan::ProfileLine>& out) {
    for (const std::string& section : win::profile::ListSections(after)) {
        std::vector<std::string> keys = win::profile::ListKeys(after, section);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Only the keys before position i are searched. With "Device" at 0 and "device" at 1,
            // the second finds the first and is skipped, so the key is reported once.
            if (std::find_if(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](const std::string& k) {
                                 return ascii::EqualNoCase(k, keys[i]);
                             }) != keys.begin() + static_cast<std::ptrdiff_t>(i)) {
                continue;  // a second line of the key: the first one counts
            }
            std::optional<std::string> value = win::profile::FindValue(after, section, keys[i]);
            std::optional<std::string> was = win::profile::FindValue(before, section, keys[i]);
            // These are optionals, so a key with an empty value still differs from a key that is
            // absent.
            if (value != was) {
                out.push_back({section, keys[i], value, was});
            }
        }
    }
    for (const std::string& section : win::profile::ListSections(before)) {
        for (const std::string& key : win::profile::ListKeys(before, section)) {
            std::optional<std::string> was = win::profile::FindValue(before, section, key);
            if (!win::profile::FindValue(after, section, key) &&
                std::none_of(out.begin(), out.end(), [&](const Plan::ProfileLine& p) {
                    return !p.value && ascii::EqualNoCase(p.section, section) &&
                           ascii::EqualNoCase(p.key, key);
                })) {
                out.push_back({section, key, std::nullopt, was});
            }
        }
    }
}

// Copies a drive's tree: directories, plain files (their bytes, modes and times) and links as
// they are. false (error filled) when something cannot be read or the drive holds too much.
bool CopyTree(char letter, const fs::path& from, const fs::path& to, std::string& error) {
    std::string drive = "drive " + std::string(1, letter) + ": (" + from.string() + ")";
    // The pair for the drive's own directory stands first, so the top of the copy gets its mode
    // and time as well.
    std::vector<std::pair<fs::path, fs::path>> directories = {{from, to}};
    uint64_t bytes = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        fs::path target = to / it->path().lexically_relative(from);
        fs::file_status status = it->symlink_status(ec);
        if (ec) {
            break;
        }
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, ec);
        } else if (fs::is_directory(status)) {
            // The copy of a read-only directory must still take its contents, so the original mode
            // is not set here; the pair is kept for the loop at the end.
            fs::create_directory(target, ec);
            directories.emplace_back(it->path(), target);
        } else if (fs::is_regular_file(status)) {
            bytes += fs::file_size(it->path(), ec);
            // Checked before the file is copied, with a count that starts at zero for each drive.
            // After 200 MB, a file of 60 MB makes 260, over the limit of 256, and is refused
            // without being written.
            if (!ec && bytes > DryRun::kMaxDriveBytes) {
                error = "--dry-run: " + drive + " holds more than " +
                        std::to_string(DryRun::kMaxDriveBytes / (1024 * 1024)) +
                        " MB, more than a dry run copies";
                return false;
            }
            if (!ec) {
                fs::copy_file(it->path(), target, ec);
            }
            if (!ec) {
                fs::last_write_time(target, fs::last_write_time(it->path(), ec), ec);
            }
        }
        if (ec) {
            error = "--dry-run: " + drive + ": " + it->path().string() +
                    " cannot be copied: " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "--dry-run: " + drive + " cannot be read: " + ec.message();
        return false;
    }
    // The directories' modes and times last, innermost first (a read-only one is filled first).
    for (auto d = directories.rbegin(); d != directories.rend(); ++d) {
        fs::permissions(d->second, fs::status(d->first, ec).permissions(), ec);
        fs::last_write_time(d->second, fs::last_write_time(d->first, ec), ec);
    }
    return true;
}

// Gives the owner every right on the directories below dir, so that all of it can be removed.
void MakeRemovable(const fs::path& dir) {
    std::error_code ec;
    // This comes before the listing, since a directory without read and search permission cannot
    // be walked, and one without write permission does not let its entries go.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory() follows links, so links are ruled out separately; otherwise the change of
        // rights would reach directories outside the copy.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            MakeRemovable(it->path());
        }
    }
}

constexpr std::string_view kScratchPrefix = "vantrel-dry-run-";

// Removes the copies that dry runs of this user left when they were killed: those named after a
// process that no longer runs.
void RemoveLeftoverCopies(const fs::path& temp) {
    std::error_code ec;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) {
            continue;
        }
        std::string_view rest = std::string_view(name).substr(kScratchPrefix.size());
        pid_t pid = 0;
        // From "1234-abcdef" this reads 1234 and leaves end_ at the "-", which must follow the
        // number directly.
        auto [end_, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        struct stat st {};
        // Each condition keeps the entry. A pid of zero or less would make kill() address process
        // groups. lstat() does not follow a link, so only a real directory of this user goes on.
        // Signal 0 merely asks whether the process exists: only ESRCH means it is gone, while
        // EPERM means it runs under another user. errno is read right after the failed kill(),
        // before another call can change it.
        if (error != std::errc() || end_ == rest.data() || *end_ != '-' || pid <= 0 ||
            ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid() || ::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        MakeRemovable(it->path());
        // A separate error code, so that one copy that cannot be removed does not end the loop
        // over the others.
        std::error_code removed;
        fs::remove_all(it->path(), removed);
    }
}

}  // namespace

std::vector<std::string> PlanText(const Plan& plan) {
    std::vector<std::string> lines;
    for (const Plan::Entry& e : plan.entries) {
        std::string line = e.action + ' ' + e.path;
        if (e.size) {
            line += ' ';
            line += std::to_string(*e.size);
        }
        lines.push_back(std::move(line));
    }
    for (const Plan::ProfileLine& p : plan.profileLines) {
        std::string line = "WIN.INI [" + p.section + "] " + p.key;
        line += p.value ? "=" + *p.value : " removed";
        line += p.was ? " (was: " + *p.was + ")" : " (new)";
        lines.push_back(line);
    }
    return lines;
}

DryRun::~DryRun() {
    Remove();
}

// error must be empty on entry, since an empty text is what tells a failed create_directory() from
// a failed CopyTree(). After false, config may already name copies that have been removed, so the
// caller must not go on with it.
bool DryRun::Prepare(dos::Config& config, std::string& error) {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec) {
        RemoveLeftoverCopies(temp);
    }
    // RemoveLeftoverCopies() reads the process id back out of this name, so the two must change
    // together. mkdtemp() replaces the X's within base itself, which then holds the real name.
    std::string base =
        (temp / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (ec || ::mkdtemp(base.data()) == nullptr) {
        error = "--dry-run: no scratch directory can be made in the temporary directory";
        return false;
    }
    scratch_ = base;
    for (auto& [letter, host] : config.drives) {
        if (host == host.root_path()) {
            config.writeProtected.insert(letter);  // the host's root is only read
            continue;
        }
        fs::path copy = scratch_ / std::string(1, letter);
        if (!fs::create_directory(copy, ec) || !CopyTree(letter, host, copy, error)) {
            if (error.empty()) {
                error = "--dry-run: " + copy.string() + " cannot be made: " + ec.message();
            }
            Remove();
            return false;
        }
        real_[letter] = host;
        copy_[letter] = fs::canonical(copy, ec);
        // host is a reference into config, so this assignment is what moves the drive onto its
        // copy.
        host = copy_[letter];
    }
    for (const auto& [letter, floppy] : config.floppies) {
        config.writeProtected.insert(letter);
    }
    return true;
}

std::optional<fs::path> DryRun::Rebase(const fs::path& host) const {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(host, ec);
    std::size_t longest = 0;
    std::optional<fs::path> out;
    for (const auto& [letter, real] : real_) {
        fs::path root = fs::weakly_canonical(real, ec);
        fs::path relative = full.lexically_relative(root);
        std::size_t length = root.string().size();
        // Drives may lie inside one another, and the deepest one wins. With C on /d and D on
        // /d/sub, the path /d/sub/x fits both, but D's root is longer, so the result is x in D's
        // copy. A relative path that starts with ".." lies outside the drive.
        if (!relative.empty() && *relative.begin() != ".." && length > longest) {
            longest = length;
            out = relative == "." ? copy_.at(letter) : copy_.at(letter) / relative;
        }
    }
    return out;
}

Plan DryRun::Compare() const {
    Plan plan;
    for (const auto& [letter, real] : real_) {
        Snapshot before = Take(real), after = Take(copy_.at(letter));
        std::set<fs::path> paths;
        for (const auto& [path, node] : before) {
            paths.insert(path);
        }
        for (const auto& [path, node] : after) {
            paths.insert(path);
        }
        // The set is sorted, so a directory comes before its contents, also when it was removed:
        // "rmdir" stands before the "delete" lines of its files. The plan is a list to read, not
        // steps to carry out in order.
        for (const fs::path& path : paths) {
            auto old = before.find(path), now = after.find(path);
            std::string dos = DosPath(letter, path);
            if (old != before.end() && now != after.end() &&
                SameContents(old->second, now->second)) {
                continue;
            }
            // A file that became a directory is no replacement: it gives "delete" and then "mkdir"
            // for the same path. A link that became a file is one.
            bool replaced = old != before.end() && now != after.end() &&
                            old->second.kind != Node::Kind::Directory &&
                            now->second.kind != Node::Kind::Directory;
            if (replaced) {
                plan.entries.push_back({"replace", dos, now->second.size});
            } else {
                if (old != before.end()) {
                    bool dir = old->second.kind == Node::Kind::Directory;
                    plan.entries.push_back(
                        {dir ? "rmdir" : "delete", dos,
                         dir ? std::nullopt : std::optional<uint64_t>(old->second.size)});
                }
                if (now != after.end()) {
                    bool dir = now->second.kind == Node::Kind::Directory;
                    plan.entries.push_back(
                        {dir ? "mkdir" : "create", dos,
                         dir ? std::nullopt : std::optional<uint64_t>(now->second.size)});
                }
            }
            // Reached only for entries that differ. A WIN.INI that is new is compared with an
            // empty text, so its keys are reported as new; one that was deleted gets just its
            // "delete" entry.
            if (now != after.end() && now->second.kind == Node::Kind::File &&
                ascii::EqualNoCase(path.filename().string(), "WIN.INI")) {
                std::string was = old != before.end() && old->second.kind == Node::Kind::File
                                      ? Contents(old->second.path)
                                      : std::string();
                CompareProfiles(was, Contents(now->second.path), plan.profileLines);
            }
        }
    }
    return plan;
}

void DryRun::Remove() {
    if (scratch_.empty()) {
        return;
    }
    // Copied directories carry the modes of the originals, and remove_all() could not empty a
    // read-only one.
    MakeRemovable(scratch_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    // An empty path marks the work as done, so the destructor does nothing after an explicit call.
    scratch_.clear();
}

}  // namespace launch
