#include "platform/launch/dry_run.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ascii/ascii_case.h"
#include "platform/kernel/profile_text.h"

namespace launch {

namespace fs = std::filesystem;

namespace {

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

// The most of a WIN.INI the comparison reads.
constexpr uint64_t kMaxProfileBytes = 16ull * 1024 * 1024;

// A file as the run left it (in its drive's layer), at most kMaxProfileBytes of it; empty when
// it cannot be read.
std::string ReadLayered(const std::string& path) {
    dos::File file(dos::Open(path, dos::kRead));
    std::string out;
    std::vector<std::byte> buffer(64 * 1024);
    while (file) {
        int64_t n = dos::Read(file.get(), buffer);
        if (n <= 0) {
            break;
        }
        if (out.size() + static_cast<uint64_t>(n) > kMaxProfileBytes) {
            return {};
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    return out;
}

std::string ActionName(dos::LayerChange::Action action) {
    switch (action) {
        case dos::LayerChange::Action::Create:
            return "create";
        case dos::LayerChange::Action::Replace:
            return "replace";
        case dos::LayerChange::Action::Delete:
            return "delete";
        case dos::LayerChange::Action::MakeDirectory:
            return "mkdir";
        case dos::LayerChange::Action::RemoveDirectory:
            break;
    }
    return "rmdir";
}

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

bool DryRun::Prepare(dos::Config& config, std::string& error) {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        error = "--dry-run: no scratch directory can be made in the temporary directory";
        return false;
    }
    for (const auto& [letter, host] : config.drives) {
        if (host == host.root_path()) {
            config.writeProtected.insert(letter);  // the host's root is only read
            continue;
        }
        real_[letter] = host;
    }
    for (const auto& [letter, floppy] : config.floppies) {
        config.writeProtected.insert(letter);
    }
    // The scratch directories lie on no drive with a layer, which a scratch directory there
    // would change: a temporary directory inside one is passed over for the system's, and when
    // that lies inside one too the layers keep all they hold in memory.
    fs::path parent;
    for (const fs::path& candidate : {temp, fs::path("/tmp")}) {
        if (!Layered(candidate)) {
            parent = candidate;
            break;
        }
    }
    fs::path scratch;
    if (!parent.empty()) {
        RemoveLeftoverCopies(parent);
        scratch = parent / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX");
    }
    for (const auto& [letter, host] : real_) {
        config.layered[letter] = scratch;
    }
    return true;
}

bool DryRun::Layered(const fs::path& host) const {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(host, ec);
    return std::any_of(real_.begin(), real_.end(), [&](const auto& drive) {
        std::error_code failed;
        fs::path relative = full.lexically_relative(fs::weakly_canonical(drive.second, failed));
        return !relative.empty() && *relative.begin() != "..";
    });
}

Plan DryRun::Compare() const {
    Plan plan;
    for (const auto& [letter, real] : real_) {
        for (dos::LayerChange& change : dos::LayerChanges(letter)) {
            std::string_view name = change.path;
            name.remove_prefix(std::min(name.size(), name.rfind('\\') + 1));
            if ((change.action == dos::LayerChange::Action::Create ||
                 change.action == dos::LayerChange::Action::Replace) &&
                ascii::EqualNoCase(name, "WIN.INI")) {
                CompareProfiles(dos::ReadBelowLayer(change.path, kMaxProfileBytes).value_or(""),
                                ReadLayered(change.path), plan.profileLines);
            }
            plan.entries.push_back(
                {ActionName(change.action), std::move(change.path), change.size});
        }
    }
    return plan;
}

}  // namespace launch
