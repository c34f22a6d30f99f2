// The names of one host directory by their DOS spelling (ASCII letters folded), so that a lookup
// of a name the directory does not hold as written need not read the whole directory. Read from
// the directory once, on the first lookup that needs another spelling, and kept true by the
// drive's own changes; before it is trusted, the directory's identity and its change and
// modification times are checked against what they were when the index last agreed with it,
// and a directory changed since by anyone else is read again. Private to platform/dos.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos::detail {

class NameIndex {
  public:
    // The name the directory (an open descriptor of it) holds for want in another spelling:
    // the first in byte order of the names that fold to want's form. nullopt when it holds
    // none, or when the directory cannot be read.
    std::optional<std::string> OtherSpelling(int dir, std::string_view want);

    // The names by their folded forms, each with its host spelling, in no order (name order is
    // by the folded forms, then byte by byte); "." and ".." are not among them.
    using Names = std::vector<std::pair<std::string, std::string>>;
    // The names the directory holds as they are now (read first when the index does not agree
    // with the directory), kept as they are for as long as the caller holds them. Null when
    // the directory cannot be read.
    std::shared_ptr<const Names> Snapshot(int dir);

    // Whether the index agrees with the directory as it is now (it has been read and nothing
    // changed the directory since). Taken before a change of the drive's own, so that the
    // change can be told to the index afterwards.
    bool Current(int dir) const;
    // After a change of the drive's own that Current allowed: the names it added and removed
    // (empty views for none), and the directory as it is now.
    void Changed(int dir, std::string_view added, std::string_view removed);
    // The index no longer agrees with the directory; it is read again when next needed.
    void Forget();

  private:
    // What the directory was when the index last agreed with it.
    struct Stamp {
        dev_t device = 0;
        ino_t node = 0;
        struct timespec changed {};
        struct timespec modified {};
        bool operator==(const Stamp& other) const;
    };
    static std::optional<Stamp> StampOf(int dir);
    // Current, and not read in the tick of the host's clock in which the directory last
    // changed (where change times are coarse, another change in that tick would not show).
    bool Trusted(int dir) const;
    bool Read(int dir);
    void Add(std::string_view name);
    void Remove(std::string_view name);

    // The host names that fold to one form: the first in byte order, and any others after it
    // in byte order (few directories hold any).
    struct Spellings {
        std::string first;
        std::vector<std::string> others;
    };
    std::optional<Stamp> stamp_;  // none until read (or after Forget)
    bool racy_ = false;           // read in the tick of the directory's last change
    std::unordered_map<std::string, Spellings> names_;
    // The names as a search takes them, made when one asks for them; dropped when they change.
    std::shared_ptr<const Names> snapshot_;
};

// How many times name indexes have read a whole directory (for tests of the lookups that
// must not).
uint64_t NameIndexReadings();

}  // namespace dos::detail
