// Find first and find next: the entries of a directory that match a pattern and an attribute
// mask, in name order.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/dos/file_system_impl.h"
#include "platform/dos/image/dos_time.h"

namespace dos {

struct SearchState {
    std::vector<FindData> entries;  // without their state
    std::size_t next = 0;
};

namespace {

constexpr uint32_t kMaxSize = 0xFFFFFFFFu;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Fills the next entry of a search into data; false when none is left.
bool Deliver(FindData& data) {
    SearchState* state = data.state.get();
    if (state == nullptr || state->next >= state->entries.size()) {
        return false;
    }
    if (data.state.use_count() > 1) {
        // A copied search record goes on by itself, as a copy of the DOS record did.
        data.state = std::make_shared<SearchState>(*state);
        state = data.state.get();
    }
    const FindData& entry = state->entries[state->next++];
    data.name = entry.name;
    data.attrib = entry.attrib;
    data.size = entry.size;
    data.time = entry.time;
    data.date = entry.date;
    return true;
}

// Sorts the entries found into name order and delivers the first; -1 when there is none.
int StartSearch(std::shared_ptr<SearchState> state, FindData& data) {
    std::sort(state->entries.begin(), state->entries.end(),
              [](const FindData& a, const FindData& b) {
                  if (detail::LessNoCase(a.name, b.name)) {
                      return true;
                  }
                  return !detail::LessNoCase(b.name, a.name) && a.name < b.name;
              });
    data.state = std::move(state);
    if (!Deliver(data)) {
        data.state.reset();
        detail::Fail(Error::NotFound);
        return -1;
    }
    return 0;
}

// A search on a diskette image: the entries of the volume's directory. Hidden and system files
// are listed only when asked for, as DOS lists them.
int FindOnImage(const detail::Resolved& dir, std::string_view last, unsigned attrib,
                FindData& data) {
    if (!dir.exists || !(dir.isRoot || dir.imageEntry.isDirectory())) {
        detail::Fail(Error::NotFound);
        return -1;
    }
    std::vector<image::VolumeEntry> listed;
    if (dir.imageDrive->volume().List(dir.parts, listed) != image::VolumeStatus::Ok) {
        detail::Fail(Error::ReadFault);
        return -1;
    }
    auto state = std::make_shared<SearchState>();
    constexpr uint8_t kShown =
        kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;
    for (const image::VolumeEntry& e : listed) {
        if (attrib == kAttrLabel || !IsValidName83(e.name) || !MatchesPattern(last, e.name)) {
            continue;
        }
        if ((e.isDirectory() && (attrib & kAttrDirectory) == 0) ||
            (e.attrib & (kAttrHidden | kAttrSystem) & ~attrib) != 0) {
            continue;
        }
        FindData entry;
        entry.name = e.name;
        entry.attrib = static_cast<uint8_t>(e.attrib & kShown);
        entry.size = e.size;
        entry.time = e.time;
        entry.date = e.date;
        state->entries.push_back(std::move(entry));
    }
    return StartSearch(std::move(state), data);
}

}  // namespace

int FindFirst(std::string_view pattern, unsigned attrib, FindData& data) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    data.state.reset();

    // Take the last part off: the directory is resolved, the last part is the wildcard pattern.
    std::size_t start = 0;
    if (pattern.size() >= 2 && pattern[1] == ':') {
        start = 2;
    }
    std::size_t cut = pattern.size();
    while (cut > start && !IsSeparator(pattern[cut - 1])) {
        --cut;
    }
    std::string_view last = pattern.substr(cut);
    std::string directory(pattern.substr(0, cut));
    if (directory.size() == start) {
        directory += '.';  // "", "C:": the working directory
    }
    if (last.empty() || last.find('\0') != std::string_view::npos) {
        detail::Fail(last.empty() ? Error::NotFound : Error::Invalid);
        return -1;
    }
    std::optional<detail::Resolved> dir = detail::Resolve(impl, directory);
    if (!dir) {
        return -1;
    }
    if (dir->imageDrive != nullptr) {
        return FindOnImage(*dir, last, attrib, data);
    }
    struct stat dirStat {};
    UniqueFd listed;
    if (dir->exists) {
        listed = detail::OpenTarget(*dir, O_RDONLY | O_DIRECTORY, dirStat);
    }
    if (!listed) {
        // A link out of the drive stays refused; anything else is no directory to search.
        detail::Fail(dir->isLink && LastError() == Error::Denied ? Error::Denied : Error::NotFound);
        return -1;
    }
    const bool wantDirectories = (attrib & kAttrDirectory) != 0;

    auto state = std::make_shared<SearchState>();
    std::vector<detail::HostListed> found;
    if (attrib != kAttrLabel) {  // there are no volume labels to find
        dir->hostDrive->List(
            listed.get(), dir->entry.relative,
            [last](std::string_view name) {
                return !name.empty() && name.front() != '.' && MatchesPattern(last, name);
            },
            found);
    }
    for (detail::HostListed& listedEntry : found) {
        const struct stat& st = listedEntry.st;
        FindData entry;
        if (listedEntry.leaves) {
            // A link out of the drive is listed as a file that cannot be opened: the program
            // sees it and reports it when it is refused.
            entry.attrib = kAttrNormal;
        } else if (S_ISDIR(st.st_mode)) {
            if (!wantDirectories) {
                continue;
            }
            entry.attrib = kAttrDirectory;
        } else if (S_ISREG(st.st_mode)) {
            entry.attrib = kAttrNormal;
            uint64_t size = static_cast<uint64_t>(st.st_size);
            entry.size = size > kMaxSize ? kMaxSize : static_cast<uint32_t>(size);
        } else {
            continue;  // devices, pipes and sockets
        }
        if (!listedEntry.leaves && detail::ModeReadOnly(st.st_mode)) {
            entry.attrib |= kAttrReadOnly;
        }
        image::PackDosTime(st.st_mtime, entry.date, entry.time);
        entry.name = std::move(listedEntry.name);
        state->entries.push_back(std::move(entry));
    }
    return StartSearch(std::move(state), data);
}

int FindNext(FindData& data) {
    detail::Succeed();
    if (!Deliver(data)) {
        detail::Fail(Error::NotFound);
        return -1;
    }
    return 0;
}

}  // namespace dos
