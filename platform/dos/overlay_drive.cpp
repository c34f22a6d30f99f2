// The drive over a hard-disk drive that keeps every change in a layer of its own: the layer's
// entries and files, lookups that go through to the drive below, and what the layer holds
// against that drive.
#include "platform/dos/overlay_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>

#include "platform/dos/file_system_impl.h"
#include "platform/dos/image/dos_time.h"
#include "platform/dos/layer_files.h"

namespace dos::detail {

namespace {

// The access mode sits in these low bits of the open flags; OpenFile masks with it so that the
// other flags don't disturb the comparison with kRead.
constexpr unsigned kAccessMask = 0x0003;
// The largest size a search entry can report, since its size field has 32 bits; Search clamps a
// longer file to it.
constexpr uint32_t kMaxSize = 0xFFFFFFFFu;
// The bytes read or compared in one step.
constexpr std::size_t kChunkBytes = 64 * 1024;
// The links a lookup follows before it gives up (as the host does).
constexpr int kMaxLinks = 40;

// Upper-cases a name for use in keys, so that lookups in the layer ignore case. The spelling to
// show is kept apart, in LayerNode::name.
std::string Fold(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = ToUpper(c);
    }
    return out;
}

// The map key of a place: its components folded and joined by backslashes, so {"Docs", "a.txt"}
// gives "DOCS\A.TXT". The root gives the empty key. Two places are the same entry exactly when
// their keys are equal, which Rename and SameEntry rely on.
std::string KeyOf(const std::vector<std::string>& parts) {
    std::string key;
    for (const std::string& part : parts) {
        if (!key.empty()) {
            key += '\\';
        }
        key += Fold(part);
    }
    return key;
}

// Whether key names an entry directly inside the directory of dirKey ("" for the root).
bool DirectlyInside(std::string_view key, std::string_view dirKey) {
    // The separator is checked as well as the prefix: with dirKey "A", the key "AB\C" begins with
    // "A" but has 'B' where the backslash must be, so it is rejected. "A\B\C" passes this test,
    // leaves "B\C", and is then rejected for the backslash still in it.
    if (!dirKey.empty()) {
        if (key.size() <= dirKey.size() + 1 || key.substr(0, dirKey.size()) != dirKey ||
            key[dirKey.size()] != '\\') {
            return false;
        }
        key.remove_prefix(dirKey.size() + 1);
    }
    return !key.empty() && key.find('\\') == std::string_view::npos;
}

// The first key of the entries below the directory of dirKey (all keys sharing the prefix
// "DIRKEY\\" follow one another).
template <typename Map>
auto FirstBelow(Map& nodes, const std::string& dirKey) {
    // The search starts at "DIRKEY\" and not at "DIRKEY", because a sibling such as "DIRKEY.X"
    // sorts between the two ('.' comes before '\') and would end a loop over Below too early.
    return dirKey.empty() ? nodes.begin() : nodes.lower_bound(dirKey + '\\');
}

// Whether key lies at any depth under dirKey. The directory itself doesn't count, so loops that
// start at FirstBelow and stop when this turns false visit the contents alone.
bool Below(std::string_view key, std::string_view dirKey) {
    return dirKey.empty()
               ? !key.empty()
               : key.size() > dirKey.size() + 1 && key.substr(0, dirKey.size()) == dirKey &&
                     key[dirKey.size()] == '\\';
}

}  // namespace

// One entry of the layer: a file or a directory of its own, a directory of the drive below
// that holds entries of the layer, or the mark of an entry deleted.
struct LayerNode {
    // A new node begins as a deletion, so whoever gets one from Put must set the kind, and for a
    // file the content too, before the entry can be seen.
    enum class Kind { Deleted, Directory, File } kind = Kind::Deleted;
    std::string name;   // its spelling
    // False on a Directory means that its entries are those of the drive below merged with the
    // layer's. True cuts the drive below off, even where it has a directory of the same name.
    bool made = false;  // a directory of the layer: nothing of the drive below shows in it
    bool readOnly = false;
    uint16_t date = 0, time = 0;            // a directory of the layer's
    uint64_t id = NewLayerId();             // a directory of the layer's identity
    std::shared_ptr<LayerContent> content;  // a file's
};

// Where a lookup led.
struct OverlayDrive::Place {
    std::vector<std::string> spelled;  // the components as found (the names of links kept)
    // Keys are built from this and not from `spelled`, so that a file reached through a link and
    // directly has one entry in the layer.
    std::vector<std::string> at;       // where the entry is: links on the way followed
    // When this is set, `below` is false and `lower` is empty, even for a directory of the drive
    // below that merely holds entries of the layer. Code that needs that directory's own entry
    // must call LocateBelow on `at` again.
    LayerNode* node = nullptr;         // the layer's entry, when it has one (not a deletion)
    bool below = false;                // the drive below's entry shows through
    Resolved lower;                    // its lookup there (below)
    bool exists = false;
    // False as well when a component before the last one is missing or is a file, so a new entry
    // may be put here only when this is true.
    bool parentExists = false;
    bool parentMade = false;  // the directory holding it is one of the layer's own

    // The components of the holding directory. `at` must not be empty: the root has no parent, and
    // callers have to rule it out first.
    std::vector<std::string> parent() const { return {at.begin(), at.end() - 1}; }
};

OverlayDrive::OverlayDrive(std::unique_ptr<Drive> below, char letter,
                           const std::filesystem::path& scratch)
    : below_(std::move(below)),
      letter_(letter),
      space_(std::make_shared<LayerSpace>()),
      id_(NewLayerId()) {
    space_->scratchTemplate = scratch;
}

OverlayDrive::~OverlayDrive() = default;  // where the layer's entries are complete

// Looks a place up in the drive below alone, whatever the layer says about it. Returns false only
// when the lookup itself fails; an entry that isn't there comes back as true with r.exists false.
bool OverlayDrive::LocateBelow(const std::vector<std::string>& parts, Resolved& r) const {
    r = Resolved{};
    r.drive = letter_;
    r.medium = below_.get();
    r.isRoot = parts.empty();
    return below_->Locate(parts, r);
}

// Walks the path one component at a time, asking the layer first and the drive below only where
// the layer says nothing. A link to a place inside the drive restarts the walk from the root with
// the target's components in front; a link in the last place is followed only when `follow` is
// set. A missing entry is a success with out.exists false; false is returned for lookup errors,
// too many links, and paths that pass through a link out of the drive.
bool OverlayDrive::Find(const std::vector<std::string>& parts, bool follow, Place& out) const {
    out = Place{};
    out.parentExists = true;
    std::vector<std::string> rest = parts;
    std::size_t hidden = 0;  // components of a link's target, not spelled
    int links = 0;
    std::vector<std::string> at;
    bool made = false;
    if (rest.empty()) {
        out.exists = true;
        out.below = true;
        return LocateBelow({}, out.lower);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const bool last = i + 1 == rest.size();
        const std::string& name = rest[i];
        std::vector<std::string> here = at;
        here.push_back(name);
        // Components that come from a link's target are left out of the spelled path, as the
        // link's own name already stands for them there.
        auto spell = [&](const std::string& spelling) {
            if (i >= hidden) {
                out.spelled.push_back(spelling);
            }
        };
        // Ends the walk at a component that isn't there. The remaining components are still
        // spelled, so the caller gets its whole path back, but `at` stops at the missing one. The
        // parent counts as existing only if that component was the last.
        auto missing = [&](bool parentThere) {
            spell(name);
            for (std::size_t j = i + 1; j < rest.size(); ++j) {
                if (j >= hidden) {
                    out.spelled.push_back(rest[j]);
                }
            }
            out.at = here;
            out.exists = false;
            out.parentExists = last && parentThere;
            out.parentMade = made;
            return true;
        };
        auto found = nodes_.find(KeyOf(here));
        if (found != nodes_.end() && found->second->kind != LayerNode::Kind::Deleted) {
            LayerNode& node = *found->second;
            // A file in the middle of a path can hold nothing, so what follows it is reported
            // missing with no parent.
            if (!last && node.kind != LayerNode::Kind::Directory) {
                return missing(false);
            }
            spell(node.name);
            here.back() = node.name;
            if (last) {
                out.at = here;
                out.node = &node;
                out.exists = true;
                out.parentMade = made;
                return true;
            }
            at = std::move(here);
            // Remembered for the next component: inside a directory of the layer's own, a name the
            // layer doesn't list must not be looked for in the drive below.
            made = node.made;
            continue;
        }
        // Either the layer has deleted this entry or it lies in a directory of the layer's own. In
        // both cases the drive below may still have something under the name, and it must not show
        // through. The directory itself was reached, so the parent exists if this is the last
        // component.
        if (found != nodes_.end() || made) {
            return missing(true);
        }
        Resolved lower;
        if (!LocateBelow(here, lower)) {
            return false;
        }
        if (!lower.exists) {
            return missing(lower.parentExists);
        }
        // Takes over the spelling the drive below has for the entry, whatever case the caller
        // used.
        here.back() = lower.parts.back();
        if (lower.isLink && (!last || follow)) {
            // Where the link leads inside the drive: the lookup goes on from there.
            std::error_code ec;
            std::filesystem::path root = below_->HostRoot();
            // canonical resolves the whole chain of links on the host and fails if the end of it
            // doesn't exist, so a dangling link arrives here as an error in ec.
            std::filesystem::path target = std::filesystem::canonical(lower.host, ec);
            std::filesystem::path inside =
                ec ? std::filesystem::path() : target.lexically_relative(root);
            // A relative path that begins with ".." has left the drive's root. In the middle of a
            // path such a link is denied and a dangling one counts as missing.
            if (ec || inside.empty() || *inside.begin() == "..") {
                if (!last) {
                    return ec ? missing(false) : Fail(Error::Denied);
                }
                spell(lower.parts.back());
                out.at = here;
                out.below = true;
                out.lower = std::move(lower);
                out.exists = true;
                out.parentMade = made;
                return true;  // the drive below refuses it as it does
            }
            // Each link followed starts the walk again, so this count is what guarantees that the
            // loop ends.
            if (++links > kMaxLinks) {
                return Fail(Error::NotFound);
            }
            spell(lower.parts.back());
            std::vector<std::string> next;
            for (const std::filesystem::path& part : inside) {
                // A link to the drive's root itself gives the relative path ".", which adds no
                // component.
                if (part != ".") {
                    next.push_back(part.string());
                }
            }
            // The target's components now lead the path: for a link to SUB\DEEP followed by A.TXT,
            // rest becomes SUB, DEEP, A.TXT and hidden is 2, so only A.TXT is spelled from here
            // on.
            hidden = next.size();
            next.insert(next.end(), rest.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest.end());
            rest = std::move(next);
            // The target is relative to the root, so the place reached so far is dropped and the
            // layer is asked again about every component of the target. A directory on that way
            // may have been deleted or replaced in the layer.
            at.clear();
            made = false;
            // The loop's increment wraps this to 0, which starts the new path at its first
            // component.
            i = static_cast<std::size_t>(-1);
            // The link led to the root and nothing follows it, so the loop would have no component
            // to finish on.
            if (rest.empty()) {
                out.at.clear();
                out.exists = true;
                out.below = true;
                return LocateBelow({}, out.lower);
            }
            continue;
        }
        spell(lower.parts.back());
        if (last) {
            out.at = here;
            out.below = true;
            out.lower = std::move(lower);
            out.exists = true;
            out.parentMade = made;
            return true;
        }
        at = std::move(here);
    }
    return true;
}

// Doesn't follow a link in the last place, so that removing or renaming acts on the link itself.
// The path handed back is the spelled one; the other methods run Find on it again rather than keep
// the place.
bool OverlayDrive::Locate(const std::vector<std::string>& parts, Resolved& r) {
    Place p;
    if (!Find(parts, false, p)) {
        return false;
    }
    r.parts = p.spelled;
    r.exists = p.exists;
    r.parentExists = p.parentExists;
    r.isLink = p.below && p.lower.isLink;
    return true;
}

// Follows a link in the last place, unlike Locate. Entries only in the drive below are described
// there; the layer's own files and directories get their identity from the layer's ids, with this
// drive as the id space, so they can't be confused with host files.
bool OverlayDrive::Describe(const Resolved& r, EntryInfo& info) const {
    Place p;
    if (!Find(r.parts, true, p)) {
        return false;
    }
    if (!p.exists) {
        return Fail(Error::NotFound);
    }
    if (p.below) {
        return below_->Describe(p.lower, info);
    }
    const LayerNode& node = *p.node;
    // The node only marks that the layer has something inside or a read-only mark for the
    // directory; the times and identity are still those of the drive below.
    if (node.kind == LayerNode::Kind::Directory && !node.made) {
        Resolved lower;
        if (!LocateBelow(p.at, lower) || !below_->Describe(lower, info)) {
            return false;
        }
        info.readOnly = info.readOnly || node.readOnly;
        return true;
    }
    info = EntryInfo{};
    info.identified = true;
    info.space = this;
    if (node.kind == LayerNode::Kind::Directory) {
        info.kind = EntryInfo::Kind::Directory;
        info.readOnly = node.readOnly;
        info.node = node.id;
    } else {
        info.kind = EntryInfo::Kind::File;
        info.readOnly = node.content->readOnly;
        info.size = node.content->size;
        info.node = node.content->id;
    }
    return true;
}

// Whether the host would let an entry be added to or taken from the directory holding p. The
// change itself goes to the layer and would never meet the host's permissions, so they are asked
// for here. On false the error is set.
bool OverlayDrive::ParentWritable(const Place& p) const {
    if (p.at.empty()) {
        return Fail(Error::Denied);  // the root is held by no directory
    }
    // A directory of the layer's own may have no counterpart on the host, so there is nothing to
    // ask.
    if (p.parentMade) {
        return true;
    }
    Resolved dir;
    if (!LocateBelow(p.parent(), dir)) {
        return false;
    }
    UniqueFd fd = below_->OpenToHold(dir);
    if (!fd) {
        return FailLookup(errno);
    }
    // Changing a directory needs both write and search permission on it. AT_EACCESS asks for the
    // effective user, as a real change would be judged.
    if (::faccessat(fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return FailHost(errno);
    }
    return true;
}

bool OverlayDrive::FileWritable(const Place& p, const EntryInfo& info) const {
    if (!info.isFile() || info.readOnly) {
        return Fail(Error::Denied);
    }
    UniqueFd fd = below_->OpenToHold(p.lower);
    struct statvfs vfs {};
    // A file with write permission on a file system mounted read-only would still refuse to be
    // written; since the copy goes elsewhere, the mount flag has to be looked at.
    if (fd && ::fstatvfs(fd.get(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
        return FailHost(EROFS);
    }
    return true;
}

// Finds or makes the layer's entry for a place, together with the entries of the directories above
// it. Those new parents are marked as directories of the drive below, with `made` false, so their
// other entries go on showing. An entry already there keeps its kind and content and only takes
// the new spelling. The map owns nodes through pointers, so the reference stays good when further
// entries are added.
LayerNode& OverlayDrive::Put(const std::vector<std::string>& at) {
    std::vector<std::string> prefix;
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        prefix.push_back(at[i]);
        // Having an entry for each ancestor is relied on elsewhere: RemoveDirectory need only look
        // at direct children, and Changes finds the spelling of a parent under its key.
        std::unique_ptr<LayerNode>& dir = nodes_[KeyOf(prefix)];
        if (!dir) {
            dir = std::make_unique<LayerNode>();
            dir->kind = LayerNode::Kind::Directory;
            dir->name = at[i];
        }
    }
    std::unique_ptr<LayerNode>& node = nodes_[KeyOf(at)];
    if (!node) {
        node = std::make_unique<LayerNode>();
    }
    node->name = at.back();
    return *node;
}

// Turns a place into a deletion mark, which hides whatever the drive below has there. The mark is
// left even for an entry that existed in the layer alone; Changes gives no line for that case.
void OverlayDrive::MarkDeleted(const std::vector<std::string>& at) {
    LayerNode& node = Put(at);
    node.kind = LayerNode::Kind::Deleted;
    node.made = false;
    node.readOnly = false;
    node.content.reset();
}

// Copies a file of the drive below into new content of the layer, without entering it in the map.
// Any failed read or write gives nullptr and the half-made copy goes with the last pointer to it,
// so callers should copy first and call Put after.
std::shared_ptr<LayerContent> OverlayDrive::CopyUp(const Resolved& below) const {
    std::unique_ptr<DriveFile> from = below_->OpenFile(Files(), below, kRead);
    if (!from) {
        return nullptr;
    }
    auto content = std::make_shared<LayerContent>(space_);
    std::vector<std::byte> buffer(kChunkBytes);
    for (;;) {
        int64_t n = from->Read(buffer);
        if (n < 0) {
            return nullptr;
        }
        if (n == 0) {
            break;
        }
        // Writing at the current size appends each chunk, whatever number of bytes the read gave.
        if (!content->WriteAt(content->size, std::span<const std::byte>(
                                                 buffer.data(), static_cast<std::size_t>(n)))) {
            return nullptr;
        }
    }
    from->Close();
    // The copy stands in the place of the file: it adds nothing to the drive.
    space_->added -= static_cast<int64_t>(content->size);
    return content;
}

// Reading an untouched file goes straight to the drive below; the first open for writing or
// truncation moves the file into the layer. A name that doesn't exist is created whatever the
// flags say, so a caller that wants an error for a missing file must check for it first.
std::unique_ptr<DriveFile> OverlayDrive::OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                                  unsigned flags) {
    // Truncating changes the file even when it is opened for reading, so it counts as writing.
    const bool wantWrite = (flags & kAccessMask) != kRead || (flags & kTruncate) != 0;
    Place p;
    if (!Find(r.parts, true, p)) {
        return nullptr;
    }
    std::shared_ptr<LayerContent> content;
    if (p.node != nullptr) {
        if (p.node->kind != LayerNode::Kind::File) {
            Fail(Error::Denied);  // directories are not files
            return nullptr;
        }
        content = p.node->content;
        if (wantWrite && content->readOnly) {
            Fail(Error::Denied);
            return nullptr;
        }
    } else if (p.below) {
        if (!wantWrite) {
            return below_->OpenFile(fs, p.lower, flags);
        }
        EntryInfo info;
        if (!below_->Describe(p.lower, info) || !FileWritable(p, info)) {
            return nullptr;
        }
        // A truncated file needs none of its old bytes, so it starts empty instead of being
        // copied. Either way the content is ready before Put, and a failure leaves the layer as it
        // was.
        content = (flags & kTruncate) ? std::make_shared<LayerContent>(space_) : CopyUp(p.lower);
        if (!content) {
            return nullptr;
        }
        if (flags & kTruncate) {
            // The old bytes are gone from the drive's point of view: truncating a file of 500
            // bytes lowers `added` by 500 and reports 500 bytes fewer. CopyUp settles the space
            // for the other case itself.
            space_->added -= static_cast<int64_t>(info.size);
            if (info.size > 0) {
                AccountBytes(fs, r.drive, -static_cast<int64_t>(info.size));
            }
        }
        LayerNode& node = Put(p.at);
        node.kind = LayerNode::Kind::File;
        node.content = content;
        return OpenLayerFile(std::move(content));
    } else {
        if (!p.parentExists || !ParentWritable(p)) {
            // ParentWritable sets its own error, but a missing parent skips that call, so the
            // error is filled in here.
            if (LastError() == Error::None) {
                Fail(Error::NotFound);
            }
            return nullptr;
        }
        content = std::make_shared<LayerContent>(space_);
        LayerNode& node = Put(p.at);
        node.name = r.name();
        node.kind = LayerNode::Kind::File;
        node.made = false;
        node.content = content;
        return OpenLayerFile(std::move(content));
    }
    // Only files already in the layer get this far; the other cases have returned above. The size
    // is read before Resize, which sets it to zero.
    if ((flags & kTruncate) && content->size > 0) {
        const int64_t size = static_cast<int64_t>(content->size);
        if (!content->Resize(0)) {
            return nullptr;
        }
        AccountBytes(fs, r.drive, -size);
    }
    return OpenLayerFile(std::move(content));
}

bool OverlayDrive::MakeDirectory(const Resolved& r) {
    Place p;
    if (!Find(r.parts, false, p)) {
        return false;
    }
    if (p.exists) {
        return Fail(Error::Exists);
    }
    if (!p.parentExists) {
        return Fail(Error::NotFound);
    }
    if (!ParentWritable(p)) {
        return false;
    }
    // The entry may be the mark of an earlier deletion. Setting `made` keeps the new directory
    // empty: without it, the entries of a deleted directory of the same name in the drive below
    // would show again.
    LayerNode& node = Put(p.at);
    node.name = r.name();
    node.kind = LayerNode::Kind::Directory;
    node.made = true;
    node.readOnly = false;
    node.content.reset();
    image::PackDosTime(std::time(nullptr), node.date, node.time);
    return true;
}

bool OverlayDrive::RemoveDirectory(const Resolved& r) {
    Place p;
    if (!Find(r.parts, false, p)) {
        return false;
    }
    if (!p.exists) {
        return Fail(Error::NotFound);
    }
    if (p.below && p.lower.isLink) {
        return FailHost(ENOTDIR);  // a link is removed as a file, as the host removes it
    }
    const std::string key = KeyOf(p.at);
    // Empty: nothing of the layer in it, and nothing of the drive below that the layer has not
    // deleted (names the programs cannot see count too).
    for (auto it = FirstBelow(nodes_, key); it != nodes_.end() && Below(it->first, key); ++it) {
        // Looking at direct children is enough, since a deeper entry of the layer has an entry for
        // each directory above it. Deletion marks don't count as contents.
        if (it->second->kind != LayerNode::Kind::Deleted && DirectlyInside(it->first, key)) {
            return Fail(Error::Denied);
        }
    }
    // A directory of the layer's own was fully checked by the loop above. Others also have entries
    // on the host to account for.
    if (p.node == nullptr || !p.node->made) {
        Resolved lower = p.lower;
        if (p.node != nullptr && !LocateBelow(p.at, lower)) {
            return false;
        }
        UniqueFd fd = below_->OpenToHold(lower);
        if (!fd) {
            return FailLookup(errno);
        }
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd.get()), ::closedir);
        if (!listing) {
            return FailHost(errno);
        }
        // The listing now owns the descriptor and closedir will close it; without the release it
        // would be closed twice.
        fd.release();
        while (const dirent* e = ::readdir(listing.get())) {
            std::string_view name = e->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // Each host entry must have a deletion mark in the layer. A name with any other entry,
            // or none, still shows in the directory and makes it non-empty.
            auto there = nodes_.find(key.empty() ? Fold(name) : key + '\\' + Fold(name));
            if (there == nodes_.end() || there->second->kind != LayerNode::Kind::Deleted) {
                return Fail(Error::Denied);
            }
        }
    }
    if (!ParentWritable(p)) {
        return false;
    }
    MarkDeleted(p.at);
    return true;
}

// Takes the entry out by marking it deleted. `freed` gets the size the file had: the content's
// size for a file of the layer, the host's for a file still below, and 0 for a link, since its
// target stays.
bool OverlayDrive::Remove(const Resolved& r, int64_t& freed) {
    Place p;
    if (!Find(r.parts, false, p)) {
        return false;
    }
    if (!p.exists) {
        return Fail(Error::NotFound);
    }
    if (!ParentWritable(p)) {
        return false;
    }
    freed = 0;
    if (p.node != nullptr && p.node->content) {
        freed = static_cast<int64_t>(p.node->content->size);
    } else if (p.below && !p.lower.isLink) {
        EntryInfo info;
        if (below_->Describe(p.lower, info) && info.isFile()) {
            freed = static_cast<int64_t>(info.size);
        }
    }
    // Deleting a file of 1000 bytes that only the drive below has brings `added` from 0 to -1000,
    // so FreeBytes reports 1000 more although the host file is untouched.
    space_->added -= freed;
    MarkDeleted(p.at);
    return true;
}

bool OverlayDrive::Rename(const Resolved& from, const Resolved& to, const std::string& name,
                          bool replace, int64_t& replaced) {
    replaced = 0;
    Place source, target;
    if (!Find(from.parts, false, source) || !Find(to.parts, false, target)) {
        return false;
    }
    if (!source.exists) {
        return Fail(Error::NotFound);
    }
    // The destination is looked up again under `name`, in the directory the target lookup reached,
    // because `name` is the spelling the entry is to have.
    std::vector<std::string> dest = target.parent();
    dest.push_back(name);
    Place there;
    if (!Find(dest, false, there)) {
        return false;
    }
    if (!there.parentExists && !there.exists) {
        return Fail(Error::NotFound);
    }
    if (!ParentWritable(source) || !ParentWritable(there)) {
        return false;
    }
    const std::string fromKey = KeyOf(source.at), toKey = KeyOf(there.at);
    // True for a rename that changes only the case: readme.txt and README.TXT fold to one key.
    // Such a rename must not be refused as an existing target nor counted as replacing a file.
    const bool sameEntry = fromKey == toKey;
    const bool directory =
        source.node != nullptr ? source.node->kind == LayerNode::Kind::Directory : [&] {
            // A link counts as a file here, even when it leads to a directory.
            EntryInfo info;
            return !source.lower.isLink && below_->Describe(source.lower, info) &&
                   info.isDirectory();
        }();
    // An existing target is replaced only on request, and a directory never is. Its size goes to
    // `replaced` while the old entry can still be described.
    if (there.exists && !sameEntry) {
        if (!replace) {
            return Fail(Error::Exists);
        }
        EntryInfo info;
        Resolved shown = to;
        shown.parts = there.spelled;
        if (Describe(shown, info) && info.isDirectory()) {
            return Fail(Error::Denied);
        }
        replaced = static_cast<int64_t>(info.size);
    }
    if (directory) {
        // A directory can't move into itself: from "A" to "A\B" would put it under a parent that
        // the move takes away.
        if (Below(toKey, fromKey)) {
            return Fail(Error::Invalid);
        }
        if ((source.node == nullptr || !source.node->made) && sameEntry) {
            return true;  // a directory of the drive below keeps its spelling
        }
        if (source.node == nullptr || !source.node->made) {
            // A directory of the drive below: what it shows is copied into a new directory of
            // the layer, and its entries are deleted.
            std::vector<std::string> at = there.at;
            at.back() = name;
            // The deletion runs only after the whole copy succeeded, so a copy that fails leaves
            // the source complete.
            return CopyDirectory(source.spelled, source.at, at) &&
                   DeleteDirectory(source.spelled, source.at);
        }
        // A directory of the layer moves with what it holds.
        std::vector<std::pair<std::string, std::unique_ptr<LayerNode>>> moved;
        for (auto it = FirstBelow(nodes_, fromKey);
             it != nodes_.end() && Below(it->first, fromKey);) {
            // Deletion marks stay behind. They speak about names of the drive below at the old
            // place and would mean nothing at the new one.
            if (it->second->kind == LayerNode::Kind::Deleted) {
                ++it;
                continue;
            }
            // The tail of the key, with its leading backslash, is set behind the new key: from
            // "A\OLD" to "B\NEW", the entry "A\OLD\F.TXT" becomes "B\NEW\F.TXT". The nodes wait in
            // a list because putting them back into the map now could bring them into this same
            // walk.
            moved.emplace_back(toKey + it->first.substr(fromKey.size()), std::move(it->second));
            it = nodes_.erase(it);
        }
        // The node is taken out before MarkDeleted, which would otherwise turn it into the
        // deletion and lose it.
        std::unique_ptr<LayerNode> node = std::move(nodes_[fromKey]);
        nodes_.erase(fromKey);
        if (!sameEntry) {
            MarkDeleted(source.at);
        }
        std::vector<std::string> at = there.at;
        at.back() = name;
        // Called for the parents it makes; the node it leaves at the destination is overwritten
        // just below.
        Put(at);
        node->name = name;
        nodes_[toKey] = std::move(node);
        for (auto& [key, child] : moved) {
            nodes_[key] = std::move(child);
        }
        return true;
    }
    std::shared_ptr<LayerContent> content;
    if (source.node != nullptr) {
        // The content is shared here before MarkDeleted drops the source's hold on it.
        content = source.node->content;
    } else {
        content = CopyUp(source.lower);
        if (!content) {
            return false;
        }
        EntryInfo info;
        // The copy carries bytes only, so the read-only attribute has to be brought over
        // separately.
        content->readOnly = below_->Describe(source.lower, info) && info.readOnly;
    }
    if (there.exists && !sameEntry) {
        space_->added -= replaced;
    }
    // The source is marked first and the destination entered after. When only the case changes
    // both are the same key, and the other order would delete the file just renamed.
    MarkDeleted(source.at);
    std::vector<std::string> at = there.at;
    at.back() = name;
    LayerNode& node = Put(at);
    node.kind = LayerNode::Kind::File;
    node.made = false;
    node.content = std::move(content);
    return true;
}

// Builds a directory of the layer's own at `to` with all that a search shows in the source, so
// entries the layer has deleted don't come along. `spelled` is the path used for lookups. Files
// already in the layer share their content with the source; those of the drive below are copied.
// On failure, what has been copied so far stays.
bool OverlayDrive::CopyDirectory(const std::vector<std::string>& spelled,
                                 const std::vector<std::string>& from,
                                 const std::vector<std::string>& to) {
    Resolved dir;
    dir.drive = letter_;
    dir.medium = this;
    dir.parts = spelled;
    std::vector<FindData> entries;
    if (!Search(dir, "*.*", kAttrDirectory | kAttrHidden | kAttrSystem, entries)) {
        return false;
    }
    LayerNode& made = Put(to);
    made.kind = LayerNode::Kind::Directory;
    // Everything shown is entered below, so nothing of the drive underneath may show in the copy.
    made.made = true;
    made.content.reset();
    image::PackDosTime(std::time(nullptr), made.date, made.time);
    for (const FindData& entry : entries) {
        std::vector<std::string> inside = spelled, source = from, target = to;
        inside.push_back(entry.name);
        source.push_back(entry.name);
        target.push_back(entry.name);
        if ((entry.attrib & kAttrDirectory) != 0) {
            if (!CopyDirectory(inside, source, target)) {
                return false;
            }
            continue;
        }
        Place p;
        // Follows links, so a link to a file becomes an ordinary file with the target's bytes.
        if (!Find(inside, true, p) || !p.exists) {
            return Fail(Error::NotFound);
        }
        std::shared_ptr<LayerContent> content;
        if (p.node != nullptr) {
            content = p.node->content;
        } else {
            content = CopyUp(p.lower);
            EntryInfo info;
            if (!content || !below_->Describe(p.lower, info)) {
                return false;
            }
            content->readOnly = info.readOnly;
        }
        LayerNode& node = Put(target);
        node.kind = LayerNode::Kind::File;
        node.made = false;
        node.content = std::move(content);
    }
    return true;
}

// Marks a directory and all a search shows in it as deleted, going into subdirectories before
// marking them. Lookups go by `spelled` and marks by `at`; for a link to a directory, the marks
// therefore land under the link's own name and the directory it leads to keeps its entries.
bool OverlayDrive::DeleteDirectory(const std::vector<std::string>& spelled,
                                   const std::vector<std::string>& at) {
    Resolved dir;
    dir.drive = letter_;
    dir.medium = this;
    dir.parts = spelled;
    std::vector<FindData> entries;
    // The listing is complete before the first mark is set, so changing the map doesn't disturb
    // it.
    if (!Search(dir, "*.*", kAttrDirectory | kAttrHidden | kAttrSystem, entries)) {
        return false;
    }
    for (const FindData& entry : entries) {
        std::vector<std::string> inside = spelled, there = at;
        inside.push_back(entry.name);
        there.push_back(entry.name);
        if ((entry.attrib & kAttrDirectory) != 0 && !DeleteDirectory(inside, there)) {
            return false;
        }
        MarkDeleted(there);
    }
    MarkDeleted(at);
    return true;
}

// Two paths that meet through links on the way are the same entry. A link in the last place isn't
// followed, so a link and its target differ. A missing entry or a failed lookup gives false.
bool OverlayDrive::SameEntry(const Resolved& a, const Resolved& b) const {
    Place pa, pb;
    return Find(a.parts, false, pa) && Find(b.parts, false, pb) && pa.exists && pb.exists &&
           KeyOf(pa.at) == KeyOf(pb.at);
}

bool OverlayDrive::SetReadOnly(const Resolved& r, bool readOnly) {
    Place p;
    if (!Find(r.parts, true, p)) {
        return false;
    }
    if (!p.exists) {
        return Fail(Error::NotFound);
    }
    if (p.node == nullptr) {
        EntryInfo info;
        if (!below_->Describe(p.lower, info)) {
            return false;
        }
        // Nothing to change, so the file isn't copied into the layer for nothing.
        if (info.readOnly == readOnly) {
            return true;
        }
        // A directory needs only a node that carries the mark; `made` stays false and its contents
        // go on showing from below.
        if (info.isDirectory()) {
            LayerNode& node = Put(p.at);
            node.kind = LayerNode::Kind::Directory;
            node.readOnly = readOnly;
            return true;
        }
        // A file's attribute lives in its content, so the whole file is copied up even though its
        // bytes stay the same.
        std::shared_ptr<LayerContent> content = CopyUp(p.lower);
        if (!content) {
            return false;
        }
        LayerNode& node = Put(p.at);
        node.kind = LayerNode::Kind::File;
        node.content = std::move(content);
        node.content->readOnly = readOnly;
        return true;
    }
    if (p.node->content) {
        p.node->content->readOnly = readOnly;
    } else {
        p.node->readOnly = readOnly;
    }
    return true;
}

// Lists the drive below first, leaving out what the layer covers, then adds the layer's own
// entries. The results are appended to `out`. A directory of the drive below with entries in the
// layer is listed by the first part alone, so no name comes twice.
bool OverlayDrive::Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                          std::vector<FindData>& out) const {
    Place p;
    if (!Find(dir.parts, true, p)) {
        return false;
    }
    if (!p.exists || (p.node != nullptr && p.node->kind != LayerNode::Kind::Directory)) {
        return Fail(Error::NotFound);
    }
    const std::string key = KeyOf(p.at);
    auto layered = [&](const std::string& name) {
        auto it = nodes_.find(key.empty() ? Fold(name) : key + '\\' + Fold(name));
        return it == nodes_.end() ? nullptr : it->second.get();
    };
    if (p.node == nullptr || !p.node->made) {
        Resolved lower = p.lower;
        if (p.node != nullptr && !LocateBelow(p.at, lower)) {
            return false;
        }
        std::vector<FindData> found;
        if (!below_->Search(lower, pattern, attrib, found)) {
            return false;
        }
        for (FindData& entry : found) {
            const LayerNode* node = layered(entry.name);
            // An entry of the drive below shows if the layer has nothing for its name, or only a
            // directory node that lets it through. A deletion, a file or a directory of the
            // layer's own takes its place.
            if (node == nullptr || (node->kind == LayerNode::Kind::Directory && !node->made)) {
                if (node != nullptr && node->readOnly) {
                    entry.attrib |= kAttrReadOnly;
                }
                out.push_back(std::move(entry));
            }
        }
    }
    if (attrib == kAttrLabel) {
        return true;  // there are no volume labels to find
    }
    for (auto it = FirstBelow(nodes_, key); it != nodes_.end() && Below(it->first, key); ++it) {
        const LayerNode& node = *it->second;
        // The walk also passes deeper entries, which are skipped, as are deletions and the
        // directories the first part has listed.
        if (!DirectlyInside(it->first, key) || node.kind == LayerNode::Kind::Deleted ||
            (node.kind == LayerNode::Kind::Directory && !node.made) ||
            !MatchesPattern(pattern, node.name)) {
            continue;
        }
        FindData entry;
        entry.name = node.name;
        if (node.kind == LayerNode::Kind::Directory) {
            // Directories are found only when asked for; files are found whatever attributes were
            // given.
            if ((attrib & kAttrDirectory) == 0) {
                continue;
            }
            entry.attrib = kAttrDirectory | (node.readOnly ? kAttrReadOnly : 0);
            entry.date = node.date;
            entry.time = node.time;
        } else {
            const LayerContent& content = *node.content;
            entry.attrib = content.readOnly ? kAttrReadOnly : kAttrNormal;
            // A file of 5 GiB is shown with 4294967295 bytes, where a plain cast would show 1 GiB.
            entry.size = content.size > kMaxSize ? kMaxSize : static_cast<uint32_t>(content.size);
            entry.date = content.date;
            entry.time = content.time;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

std::optional<uint64_t> OverlayDrive::FreeBytes() {
    // What the drive has free, less what the layer adds to it (more what it takes away).
    std::optional<uint64_t> free = below_->FreeBytes();
    if (!free) {
        return free;
    }
    const int64_t added = space_->added;
    if (added < 0) {
        // Negates in two steps because the lowest int64_t has no positive counterpart: for -5,
        // -(-5 + 1) is 4, and adding 1 as unsigned gives 5.
        const uint64_t back = static_cast<uint64_t>(-(added + 1)) + 1;
        // A sum smaller than what it started from has wrapped around, so it is held at the largest
        // value.
        return *free + back < *free ? UINT64_MAX : *free + back;
    }
    // With 1000 bytes free and 300 added this gives 700; once the layer has added as much as the
    // host has free, it stays at 0.
    return static_cast<uint64_t>(added) < *free ? *free - static_cast<uint64_t>(added) : 0;
}

// Looks the path up twice, first stopping at the link and then following it. If the second lookup
// fails or still ends on a link, the link is dangling or leads out of the drive, and `leaves` is
// set. Otherwise `to` is the place reached, which may be one the layer has deleted. A path that
// isn't a link gives nullopt.
std::optional<OverlayDrive::LinkLead> OverlayDrive::LinkTarget(
    const std::vector<std::string>& parts) const {
    Place link, target;
    const bool found = Find(parts, false, link) && link.below && link.lower.isLink;
    if (found && Find(parts, true, target) && !(target.below && target.lower.isLink)) {
        return LinkLead{false, target.at};
    }
    // The second lookup may have set an error, which is an answer here and not a failure for the
    // caller to see.
    Succeed();
    return found ? std::optional<LinkLead>(LinkLead{true, {}}) : std::nullopt;
}

// Reads a file as the drive below has it, even if the layer has changed or deleted it. Links,
// directories and missing files give nullopt, as does a file longer than maxBytes; one of exactly
// maxBytes is read.
std::optional<std::string> OverlayDrive::ReadBelow(const std::vector<std::string>& parts,
                                                   uint64_t maxBytes) const {
    Resolved lower;
    EntryInfo info;
    if (!LocateBelow(parts, lower) || !lower.exists || lower.isLink ||
        !below_->Describe(lower, info) || !info.isFile() || info.size > maxBytes) {
        return std::nullopt;
    }
    std::unique_ptr<DriveFile> file = below_->OpenFile(Files(), lower, kRead);
    if (!file) {
        return std::nullopt;
    }
    std::string out;
    std::vector<std::byte> buffer(kChunkBytes);
    for (;;) {
        int64_t n = file->Read(buffer);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        // Checked before the append, so the string never grows past the limit.
        if (out.size() + static_cast<uint64_t>(n) > maxBytes) {
            return std::nullopt;  // it grew meanwhile
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    file->Close();
    return out;
}

namespace {

// What an entry of the drive below is, as the changes count it.
struct BelowEntry {
    // None also stands for an entry that is neither a file nor a directory, and for one that
    // couldn't be described.
    enum class Kind { None, File, Link, Directory } kind = Kind::None;
    uint64_t size = 0;
};

// Whether a file of the layer holds what the open file of the drive below holds, read a
// chunk at a time from each.
bool SameBytes(const LayerContent& content, DriveFile& file) {
    // The file must be freshly opened, since its reads go on from its own position while the
    // content is read from offset 0. A failed read, or reads of different length, count as a
    // difference, so in doubt the file is reported as changed.
    std::vector<std::byte> mine(kChunkBytes), theirs(kChunkBytes);
    uint64_t at = 0;
    for (;;) {
        int64_t a = content.ReadAt(at, mine);
        int64_t b = file.Read(theirs);
        if (a < 0 || b < 0 || a != b) {
            return false;
        }
        if (a == 0) {
            return true;
        }
        if (!std::equal(mine.begin(), mine.begin() + a, theirs.begin())) {
            return false;
        }
        at += static_cast<uint64_t>(a);
    }
}

}  // namespace

// Compares each entry of the layer with what the drive below has now at the same place and lists
// the differences. It reports results, not steps: a file made and deleted again gives no line, nor
// does one whose bytes are the same as below, even if its read-only attribute differs.
std::vector<LayerChange> OverlayDrive::Changes() const {
    struct Line {
        std::filesystem::path path;
        LayerChange change;
    };
    std::vector<Line> lines;
    std::map<std::string, std::vector<std::string>> spelled;  // key -> components
    for (const auto& [key, node] : nodes_) {
        std::vector<std::string> at;
        std::size_t cut = key.rfind('\\');
        if (cut != std::string::npos) {
            // A parent's key is a prefix of its children's and sorts before them, so its spelling
            // is already in the map: for "A\B.TXT" the cut gives "A". Every node must be recorded,
            // even those that give no line, or their children would lose the start of their path.
            at = spelled[key.substr(0, cut)];
        }
        at.push_back(node->name);
        spelled[key] = at;
        if (node->kind == LayerNode::Kind::Directory && !node->made) {
            continue;  // a directory of the drive below, which holds changes
        }
        BelowEntry before;
        Resolved lower;
        EntryInfo info;
        if (LocateBelow(at, lower) && lower.exists) {
            if (lower.isLink) {
                before.kind = BelowEntry::Kind::Link;
                // The size of the link itself, not that of the file it leads to.
                before.size = static_cast<uint64_t>(lower.entry.link.st_size);
            } else if (below_->Describe(lower, info)) {
                before.kind = info.isFile()        ? BelowEntry::Kind::File
                              : info.isDirectory() ? BelowEntry::Kind::Directory
                                                   : BelowEntry::Kind::None;
                before.size = info.size;
            }
        }
        // A failed lookup below only means that nothing was there before; its error must not
        // outlast the comparison.
        Succeed();
        std::filesystem::path path;
        for (const std::string& part : at) {
            path /= part;
        }
        const std::string dos = FormatPath(letter_, at);
        auto add = [&](LayerChange::Action action, std::optional<uint64_t> size) {
            lines.push_back({path, LayerChange{action, dos, size}});
        };
        auto removeBefore = [&] {
            if (before.kind == BelowEntry::Kind::Directory) {
                add(LayerChange::Action::RemoveDirectory, std::nullopt);
            } else if (before.kind != BelowEntry::Kind::None) {
                add(LayerChange::Action::Delete, before.size);
            }
        };
        switch (node->kind) {
            case LayerNode::Kind::Deleted:
                removeBefore();
                break;
            case LayerNode::Kind::Directory:
                // A directory deleted and made again is still a directory to the drive below, so
                // only the changes inside it have lines.
                if (before.kind != BelowEntry::Kind::Directory) {
                    removeBefore();
                    add(LayerChange::Action::MakeDirectory, std::nullopt);
                }
                break;
            case LayerNode::Kind::File: {
                const LayerContent& content = *node->content;
                if (before.kind == BelowEntry::Kind::File) {
                    std::unique_ptr<DriveFile> file;
                    // Files of different size differ without being read, so only those of equal
                    // size are opened. The length is checked again on the open file, as it may
                    // have changed since it was described.
                    if (before.size == content.size) {
                        file = below_->OpenFile(Files(), lower, kRead);
                    }
                    if (!file || file->Length() != static_cast<int64_t>(content.size) ||
                        !SameBytes(content, *file)) {
                        add(LayerChange::Action::Replace, content.size);
                    }
                    Succeed();
                } else if (before.kind == BelowEntry::Kind::Link) {
                    add(LayerChange::Action::Replace, content.size);
                } else {
                    // Where a directory stood before, its removal is listed ahead of the new file;
                    // where nothing stood, only the creation is added.
                    removeBefore();
                    add(LayerChange::Action::Create, content.size);
                }
                break;
            }
        }
    }
    // Puts a directory ahead of what it holds. The sort must be stable: a directory replaced by a
    // file has two lines with the same path, and the removal has to stay before the creation.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.path < b.path; });
    std::vector<LayerChange> out;
    for (Line& line : lines) {
        out.push_back(std::move(line.change));
    }
    return out;
}

}  // namespace dos::detail

namespace dos {

namespace {

// The layer on a drive letter, or nullptr when there is no such drive or its medium is of another
// kind. The callers treat both alike, as having no layer.
const detail::OverlayDrive* OverlayOf(char letter) {
    const DriveState* drive = detail::FindDrive(detail::Files(), letter);
    return drive == nullptr ? nullptr
                            : dynamic_cast<const detail::OverlayDrive*>(drive->medium.get());
}

}  // namespace

std::vector<LayerChange> LayerChanges(char drive) {
    const detail::OverlayDrive* overlay = OverlayOf(drive);
    return overlay != nullptr ? overlay->Changes() : std::vector<LayerChange>{};
}

// Gives nullopt when the path can't be parsed, the drive has no layer or the entry isn't a link. A
// link that can't be followed inside the drive gives a string with no path in it, so the caller
// can tell it from no link at all.
std::optional<std::string> LayeredLinkTarget(std::string_view path) {
    std::optional<detail::DosPath> parsed = detail::ParsePath(detail::Files(), path);
    const detail::OverlayDrive* overlay = parsed ? OverlayOf(parsed->drive) : nullptr;
    if (overlay == nullptr) {
        return std::nullopt;
    }
    std::optional<detail::OverlayDrive::LinkLead> lead = overlay->LinkTarget(parsed->parts);
    if (!lead) {
        return std::nullopt;
    }
    return lead->leaves ? std::string() : detail::FormatPath(parsed->drive, lead->to);
}

// The parsed components go straight to the drive below, without Find, so a link in the last place
// isn't followed.
std::optional<std::string> ReadBelowLayer(std::string_view path, uint64_t maxBytes) {
    std::optional<detail::DosPath> parsed = detail::ParsePath(detail::Files(), path);
    const detail::OverlayDrive* overlay = parsed ? OverlayOf(parsed->drive) : nullptr;
    if (overlay == nullptr) {
        return std::nullopt;
    }
    return overlay->ReadBelow(parsed->parts, maxBytes);
}

}  // namespace dos
