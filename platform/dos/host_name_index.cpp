// The index of a host directory's names by their DOS spelling.
#include "platform/dos/host_name_index.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <utility>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/host_listing.h"

namespace dos::detail {

namespace {

std::atomic<uint64_t> readings{0};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

uint64_t NameIndexReadings() {
    return readings.load();
}

bool NameIndex::Stamp::operator==(const Stamp& other) const {
    return device == other.device && node == other.node && SameTime(changed, other.changed) &&
           SameTime(modified, other.modified);
}

std::optional<NameIndex::Stamp> NameIndex::StampOf(int dir) {
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
        return std::nullopt;
    }
    return Stamp{
        .device = st.st_dev, .node = st.st_ino, .changed = st.st_ctim, .modified = st.st_mtim};
}

bool NameIndex::Trusted(int dir) const {
    return !racy_ && Current(dir);
}

bool NameIndex::Current(int dir) const {
    if (!stamp_) {
        return false;
    }
    std::optional<Stamp> now = StampOf(dir);
    return now && *now == *stamp_;
}

void NameIndex::Add(std::string_view name) {
    auto [it, made] = names_.try_emplace(ascii::Upper(name));
    Spellings& spellings = it->second;
    if (made) {
        spellings.first = name;
        return;
    }
    if (name == spellings.first) {
        return;
    }
    std::string added(name);
    if (added < spellings.first) {
        std::swap(added, spellings.first);
    }
    auto at = std::lower_bound(spellings.others.begin(), spellings.others.end(), added);
    if (at == spellings.others.end() || *at != added) {
        spellings.others.insert(at, std::move(added));
    }
}

void NameIndex::Remove(std::string_view name) {
    auto it = names_.find(ascii::Upper(name));
    if (it == names_.end()) {
        return;
    }
    Spellings& spellings = it->second;
    if (name == spellings.first) {
        if (spellings.others.empty()) {
            names_.erase(it);
            return;
        }
        spellings.first = std::move(spellings.others.front());
        spellings.others.erase(spellings.others.begin());
        return;
    }
    auto at = std::lower_bound(spellings.others.begin(), spellings.others.end(), name);
    if (at != spellings.others.end() && *at == name) {
        spellings.others.erase(at);
    }
}

bool NameIndex::Read(int dir) {
    Forget();
    // The host's clock as change times take it, before the stamp: a directory changed at or
    // after it may change again within the same tick without its times showing it.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Taken before the names are read: a change made while they are read shows as a change
    // since, and the directory is read again when next needed.
    std::optional<Stamp> stamp = StampOf(dir);
    if (!stamp) {
        return false;
    }
    readings.fetch_add(1);
    // About as many names as a directory of this size holds (a few dozen bytes each).
    struct stat st {};
    if (::fstat(dir, &st) == 0 && st.st_size > 0) {
        constexpr off_t kBytesPerName = 32;
        names_.reserve(static_cast<std::size_t>(st.st_size / kBytesPerName));
    }
    const bool read = ForEachName(dir, [this](std::string_view name) {
        if (name != "." && name != "..") {
            Add(name);
        }
    });
    if (!read) {
        Forget();
        return false;
    }
    stamp_ = stamp;
    racy_ = !Before(stamp->changed, now) || !Before(stamp->modified, now);
    return true;
}

std::shared_ptr<const NameIndex::Names> NameIndex::Snapshot(int dir) {
    if (!Trusted(dir) && !Read(dir)) {
        return nullptr;
    }
    if (!snapshot_) {
        auto names = std::make_shared<Names>();
        names->reserve(names_.size());
        for (const auto& [folded, spellings] : names_) {
            names->emplace_back(folded, spellings.first);
            for (const std::string& other : spellings.others) {
                names->emplace_back(folded, other);
            }
        }
        snapshot_ = std::move(names);
    }
    return snapshot_;
}

std::optional<std::string> NameIndex::OtherSpelling(int dir, std::string_view want) {
    if (!Trusted(dir) && !Read(dir)) {
        return std::nullopt;
    }
    auto it = names_.find(ascii::Upper(want));
    if (it == names_.end()) {
        return std::nullopt;
    }
    return it->second.first;
}

void NameIndex::Changed(int dir, std::string_view added, std::string_view removed) {
    if (!stamp_) {
        return;
    }
    snapshot_.reset();
    if (!removed.empty()) {
        Remove(removed);
    }
    if (!added.empty()) {
        Add(added);
    }
    // The drive's own change: what the directory holds now is known, whatever its times.
    stamp_ = StampOf(dir);
    racy_ = false;
    if (!stamp_) {
        Forget();
    }
}

void NameIndex::Forget() {
    stamp_.reset();
    racy_ = false;
    names_.clear();
    snapshot_.reset();
}

}  // namespace dos::detail
