// The index of a host directory's names by their DOS spelling.
#include "platform/dos/host_name_index.h"

#include <atomic>
#include <utility>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/host_listing.h"

namespace dos::detail {

namespace {

std::atomic<uint64_t> readings{0};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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

bool NameIndex::Current(int dir) const {
    if (!stamp_) {
        return false;
    }
    std::optional<Stamp> now = StampOf(dir);
    return now && *now == *stamp_;
}

bool NameIndex::Read(int dir) {
    Forget();
    // Taken before the names are read: a change made while they are read shows as a change
    // since, and the directory is read again when next needed.
    std::optional<Stamp> stamp = StampOf(dir);
    if (!stamp) {
        return false;
    }
    readings.fetch_add(1);
    const bool read = ForEachName(dir, [this](std::string_view name) {
        if (name != "." && name != "..") {
            names_[ascii::Upper(name)].emplace(name);
        }
    });
    if (!read) {
        names_.clear();
        return false;
    }
    stamp_ = stamp;
    return true;
}

std::optional<std::string> NameIndex::OtherSpelling(int dir, std::string_view want) {
    if (!Current(dir) && !Read(dir)) {
        return std::nullopt;
    }
    auto it = names_.find(ascii::Upper(want));
    if (it == names_.end()) {
        return std::nullopt;
    }
    return *it->second.begin();
}

void NameIndex::Changed(int dir, std::string_view added, std::string_view removed) {
    if (!stamp_) {
        return;
    }
    if (!removed.empty()) {
        auto it = names_.find(ascii::Upper(removed));
        if (it != names_.end()) {
            it->second.erase(std::string(removed));
            if (it->second.empty()) {
                names_.erase(it);
            }
        }
    }
    if (!added.empty()) {
        names_[ascii::Upper(added)].emplace(added);
    }
    stamp_ = StampOf(dir);
    if (!stamp_) {
        Forget();
    }
}

void NameIndex::Forget() {
    stamp_.reset();
    names_.clear();
}

}  // namespace dos::detail
