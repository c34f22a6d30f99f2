// Find first and find next: the entries of a directory that match a pattern and an attribute
// mask, in name order.
#include <algorithm>

#include "platform/dos/drive.h"
#include "platform/dos/file_system_impl.h"

namespace dos {

struct SearchState {
    std::vector<FindData> entries;  // without their state
    std::size_t next = 0;
    // Where set, the entries come from here one at a time instead.
    std::function<bool(FindData&)> more;
};

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Fills the next entry of a search into data; false when none is left.
bool Deliver(FindData& data) {
    SearchState* state = data.state.get();
    if (state == nullptr || (!state->more && state->next >= state->entries.size())) {
        return false;
    }
    if (data.state.use_count() > 1) {
        // A copied search record goes on by itself, as a copy of the DOS record did.
        data.state = std::make_shared<SearchState>(*state);
        state = data.state.get();
    }
    FindData given;
    if (state->more && !state->more(given)) {
        return false;
    }
    const FindData& entry = state->more ? given : state->entries[state->next++];
    data.name = entry.name;
    data.attrib = entry.attrib;
    data.size = entry.size;
    data.time = entry.time;
    data.date = entry.date;
    return true;
}

// Sorts the entries found into name order (unless they come one at a time in it) and delivers
// the first; -1 when there is none.
int StartSearch(std::shared_ptr<SearchState> state, FindData& data) {
    if (!state->more) {
        std::sort(state->entries.begin(), state->entries.end(),
                  [](const FindData& a, const FindData& b) {
                      if (detail::LessNoCase(a.name, b.name)) {
                          return true;
                      }
                      return !detail::LessNoCase(b.name, a.name) && a.name < b.name;
                  });
    }
    data.state = std::move(state);
    if (!Deliver(data)) {
        data.state.reset();
        detail::Fail(Error::NotFound);
        return -1;
    }
    return 0;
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
    detail::Drive::FoundNames found;
    if (!dir->medium->SearchNames(*dir, last, attrib, found)) {
        return -1;
    }
    auto state = std::make_shared<SearchState>();
    state->entries = std::move(found.entries);
    state->more = std::move(found.next);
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
