// Find first and find next: the entries of a directory that match a pattern and an attribute
// mask, in name order.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include "platform/dos/file_system_impl.h"

namespace dos {

struct SearchState {
    std::vector<FindData> entries;  // without their state
    std::size_t next = 0;
};

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxSize = 0xFFFFFFFFu;
constexpr int kFirstYear = 1980;  // DOS dates count years from here, 7 bits
constexpr int kLastYear = kFirstYear + 127;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// DOS packed date and time of a host time, in local time; clamped to the years DOS can hold.
void PackTime(time_t when, uint16_t& date, uint16_t& time) {
    struct tm local {};
    if (::localtime_r(&when, &local) == nullptr) {
        date = static_cast<uint16_t>((1 << 5) | 1);
        time = 0;
        return;
    }
    int year = local.tm_year + 1900;
    if (year < kFirstYear) {
        date = static_cast<uint16_t>((1 << 5) | 1);  // 1 January 1980, midnight
        time = 0;
        return;
    }
    if (year > kLastYear) {
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday);
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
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

}  // namespace

int FindFirst(std::string_view pattern, unsigned attrib, FindData& data) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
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
    std::error_code ec;
    if (!dir->exists || !fs::is_directory(dir->host, ec)) {
        detail::Fail(Error::NotFound);
        return -1;
    }
    const bool wantDirectories = (attrib & kAttrDirectory) != 0;
    const fs::path root = detail::FindDrive(impl, dir->drive)->root;

    auto state = std::make_shared<SearchState>();
    if (attrib != kAttrLabel) {  // there are no volume labels to find
        fs::directory_iterator it(dir->host, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.empty() || name.front() == '.' || !MatchesPattern(last, name)) {
                continue;
            }
            struct stat st {};
            if (::stat(it->path().c_str(), &st) != 0) {
                continue;  // a dangling link
            }
            std::error_code linkEc;
            if (it->is_symlink(linkEc)) {
                fs::path real = fs::canonical(it->path(), linkEc);
                std::string realText = real.string();
                std::string rootText = root.string();
                bool inside = !linkEc && (rootText == "/" || realText == rootText ||
                                          (realText.size() > rootText.size() &&
                                           realText.compare(0, rootText.size(), rootText) == 0 &&
                                           realText[rootText.size()] == '/'));
                if (!inside) {
                    continue;  // a link out of the drive is not there
                }
            }
            FindData entry;
            if (S_ISDIR(st.st_mode)) {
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
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
                entry.attrib |= kAttrReadOnly;
            }
            PackTime(st.st_mtime, entry.date, entry.time);
            entry.name = std::move(name);
            state->entries.push_back(std::move(entry));
        }
    }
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

int FindNext(FindData& data) {
    detail::Succeed();
    if (!Deliver(data)) {
        detail::Fail(Error::NotFound);
        return -1;
    }
    return 0;
}

}  // namespace dos
