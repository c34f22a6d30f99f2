// The drive held in memory: its tree, its files and the space they use.
#include "platform/dos/memory_drive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/dos/file_system_impl.h"
#include "platform/dos/image/dos_time.h"

namespace dos::detail {

namespace {

constexpr unsigned kAccessMask = 0x0003;
// The largest size Search can report, as its size field gets a 32-bit value.
constexpr uint32_t kMaxSize = 0xFFFFFFFFu;
// The longest name a directory holds (as a host directory would).
constexpr std::size_t kMaxNameBytes = 255;
constexpr uint8_t kShown =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

std::atomic<uint64_t> nextId{1};

}  // namespace

// The bytes the drive may hold, and those its files hold now.
struct MemorySpace {
    uint64_t capacity = 0;
    // The sizes of the files whose nodes are still counted, added up. Code that changes the bytes
    // of such a node must change this by the same amount.
    uint64_t used = 0;

    uint64_t free() const { return used < capacity ? capacity - used : 0; }
};

// One file or directory of the tree. It is held by its parent's children and by the MemoryFiles
// open on it, so a node taken out of the tree lives on until the last of those is gone.
struct MemoryNode {
    std::string name;
    uint8_t attrib = kAttrNormal;  // kAttrDirectory for a directory
    uint16_t date = 0;
    uint16_t time = 0;
    std::vector<std::byte> bytes;                       // a file's
    std::vector<std::shared_ptr<MemoryNode>> children;  // a directory's
    bool counted = true;       // its bytes count against the space (not once removed)
    unsigned failingRead = 0;  // the first read of an opening that fails; 0: none

    bool isDirectory() const { return (attrib & kAttrDirectory) != 0; }
    void Touch() { image::PackDosTime(std::time(nullptr), date, time); }
    // Takes the first match without regard to case, so two children whose names differ only in
    // case would hide one another.
    std::shared_ptr<MemoryNode> Child(std::string_view want) const {
        for (const std::shared_ptr<MemoryNode>& child : children) {
            if (EqualNoCase(child->name, want)) {
                return child;
            }
        }
        return nullptr;
    }
};

namespace {

// A file of the drive; it keeps its node (and the drive's space) while it is open.
class MemoryFile final : public DriveFile {
  public:
    MemoryFile(std::shared_ptr<MemoryNode> node, std::shared_ptr<MemorySpace> space,
               std::shared_ptr<MemoryDriveLog> log, std::string path, bool flushesFail)
        : node_(std::move(node)),
          space_(std::move(space)),
          log_(std::move(log)),
          path_(std::move(path)),
          flushesFail_(flushesFail) {}

    int64_t Read(std::span<std::byte> buffer) override {
        // Counts the reads of this opening, those at the end of the file too. With failingRead 3
        // the first two pass, and the third and later ones fail without moving the position;
        // opening the file again starts over.
        ++reads_;
        if (node_->failingRead != 0 && reads_ >= node_->failingRead) {
            Fail(Error::ReadFault);
            return -1;
        }
        const std::vector<std::byte>& bytes = node_->bytes;
        if (position_ >= static_cast<int64_t>(bytes.size())) {
            return 0;
        }
        std::size_t at = static_cast<std::size_t>(position_);
        std::size_t count = std::min(buffer.size(), bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
        position_ += static_cast<int64_t>(count);
        return static_cast<int64_t>(count);
    }

    int64_t Write(std::span<const std::byte> data, bool& full) override {
        if (data.empty()) {
            return 0;
        }
        std::vector<std::byte>& bytes = node_->bytes;
        const uint64_t start = static_cast<uint64_t>(position_);
        const uint64_t size = bytes.size();
        uint64_t count = data.size();
        // Bytes past the end take room, the gap before the position too.
        const uint64_t room = Room();
        // Writes the part that fits. With size 100, room 50, position 120 and 60 bytes of data,
        // 180 is past 150, so full is set and count becomes 30; the file grows by 50, of which 20
        // are the gap that resize fills with zeros. Bytes written over existing ones need no room.
        if (start + count > size + room) {
            full = true;
            count = size + room > start ? size + room - start : 0;
        }
        if (count == 0) {
            return 0;
        }
        const uint64_t end = start + count;
        if (end > size) {
            Grow(end - size);
            bytes.resize(static_cast<std::size_t>(end));
        }
        std::copy_n(data.begin(), static_cast<std::size_t>(count),
                    bytes.begin() + static_cast<std::ptrdiff_t>(start));
        position_ = static_cast<int64_t>(end);
        node_->Touch();
        return static_cast<int64_t>(count);
    }

    int64_t Seek(int64_t offset, Whence whence) override {
        int64_t to = SeekPosition(position_, Length(), offset, whence);
        if (to >= 0) {
            position_ = to;
        }
        return to;
    }

    int64_t Position() override { return position_; }
    int64_t Length() override { return static_cast<int64_t>(node_->bytes.size()); }

    // Extending is all or nothing, unlike Write: 60 more bytes with room for 50 fail with DiskFull
    // and change nothing. The position is not moved, so it may end up past the end, where Read
    // returns 0.
    bool Truncate(int64_t length) override {
        std::vector<std::byte>& bytes = node_->bytes;
        const uint64_t wanted = static_cast<uint64_t>(length);
        if (wanted > bytes.size()) {
            if (wanted - bytes.size() > Room()) {
                return Fail(Error::DiskFull);
            }
            Grow(wanted - bytes.size());
        } else if (node_->counted) {
            // Detach has already given back the bytes of a removed file, so they must not be taken
            // off again.
            space_->used -= bytes.size() - wanted;
        }
        bytes.resize(static_cast<std::size_t>(wanted));
        node_->Touch();
        return true;
    }

    bool Flush() override {  // nothing is written anywhere
        // Logged before the result is decided, so a flush that is set to fail is on record as
        // well.
        if (log_) {
            log_->Put("flush " + path_);
        }
        return !flushesFail_ || Fail(Error::ReadFault);
    }
    bool Close() override { return true; }

  private:
    // The bytes the file may still grow by (a removed file grows within the drive's free
    // figure too, but no longer uses it up).
    uint64_t Room() const { return space_->free(); }
    void Grow(uint64_t bytes) {
        if (node_->counted) {
            space_->used += bytes;
        }
    }

    std::shared_ptr<MemoryNode> node_;
    std::shared_ptr<MemorySpace> space_;
    std::shared_ptr<MemoryDriveLog> log_;
    std::string path_;  // below the root, as opened
    bool flushesFail_ = false;
    int64_t position_ = 0;
    unsigned reads_ = 0;
};

// The path below the root that components name ("DIR\NAME.EXT"; "" for the root).
std::string JoinPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path += path.empty() ? part : "\\" + part;
    }
    return path;
}

// Splits a path below the root ("A\B\C.TXT", either separator) into its components.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        std::size_t cut = path.find_first_of("\\/");
        std::string_view part = path.substr(0, cut);
        // Empty components are dropped: "\A//B\" gives A and B, and a lone separator gives the
        // root.
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        // npos + 1 wraps to 0, so without this test the last component would be split off again
        // without end.
        path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    }
    return parts;
}

}  // namespace

// Builds the tree while the space is unlimited, then sets the capacity to what the files use plus
// freeBytes. Directories are made before files, and an entry that cannot be placed is skipped
// without an error.
MemoryDrive::MemoryDrive(const MemoryDriveConfig& config)
    : space_(std::make_shared<MemorySpace>()),
      root_(std::make_shared<MemoryNode>()),
      log_(config.log),
      flushesFail_(config.flushesFail),
      id_(nextId.fetch_add(1)) {
    root_->attrib = kAttrDirectory;
    root_->Touch();
    space_->capacity = UINT64_MAX;  // the files at start always fit
    for (const std::string& path : config.directories) {
        MakeDirectories(SplitPath(path), 0);
    }
    for (const auto& [path, bytes] : config.files) {
        std::vector<std::string> parts = SplitPath(path);
        if (parts.empty()) {
            continue;
        }
        std::shared_ptr<MemoryNode> dir = MakeDirectories(parts, 1);
        // Skips a file whose directory could not be made, or whose name is taken without regard to
        // case; the first entry stays.
        if (!dir || dir->Child(parts.back())) {
            continue;
        }
        if (std::shared_ptr<MemoryNode> file = Add(*dir, parts.back(), false)) {
            const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
            file->bytes.assign(data, data + bytes.size());
            space_->used += bytes.size();
            if (auto failing = config.failingReads.find(path);
                failing != config.failingReads.end()) {
                file->failingRead = failing->second;
            }
        }
    }
    const uint64_t used = space_->used;
    // A sum that wraps is smaller than used, and then the capacity is the largest value: used 10
    // with freeBytes UINT64_MAX would wrap to 9.
    space_->capacity = used + config.freeBytes < used ? UINT64_MAX : used + config.freeBytes;
}

MemoryDrive::~MemoryDrive() = default;

// Walks from the root, adding the directories that are missing, and stops short of the last
// `leave` components: A\B\C.TXT with 1 gives B. Returns null when a file stands in the way or Add
// refuses a name. Adding leave to i, not taking it from the size, avoids an unsigned wrap for
// empty parts.
std::shared_ptr<MemoryNode> MemoryDrive::MakeDirectories(const std::vector<std::string>& parts,
                                                         std::size_t leave) {
    std::shared_ptr<MemoryNode> dir = root_;
    for (std::size_t i = 0; dir && i + leave < parts.size(); ++i) {
        std::shared_ptr<MemoryNode> next = dir->Child(parts[i]);
        dir = next ? (next->isDirectory() ? next : nullptr) : Add(*dir, parts[i], true);
    }
    return dir;
}

// No components give the root. Null means that a component is missing or that the path goes on
// below a file.
std::shared_ptr<MemoryNode> MemoryDrive::Find(const std::vector<std::string>& parts) const {
    std::shared_ptr<MemoryNode> node = root_;
    for (const std::string& part : parts) {
        if (!node->isDirectory()) {
            return nullptr;
        }
        node = node->Child(part);
        if (!node) {
            return nullptr;
        }
    }
    return node;
}

// The root has no parent. RemoveDirectory, Remove and Rename need one, so they refuse the root
// with NotFound.
std::shared_ptr<MemoryNode> MemoryDrive::Parent(const std::vector<std::string>& parts) const {
    if (parts.empty()) {
        return nullptr;
    }
    std::shared_ptr<MemoryNode> dir = Find({parts.begin(), parts.end() - 1});
    return dir && dir->isDirectory() ? dir : nullptr;
}

// Does not look for a child that already has the name; a caller that cannot rule one out has to
// ask Child first. Null comes with the error set.
std::shared_ptr<MemoryNode> MemoryDrive::Add(MemoryNode& dir, const std::string& name,
                                             bool directory) {
    if (name.size() > kMaxNameBytes) {
        Fail(Error::NotFound);  // as a host directory refuses a name that long
        return nullptr;
    }
    auto node = std::make_shared<MemoryNode>();
    node->name = name;
    node->attrib = directory ? kAttrDirectory : kAttrNormal;
    node->Touch();
    dir.children.push_back(node);
    return node;
}

// Takes the node out of the tree and stops counting its bytes. Files still open on it keep reading
// and writing, but with counted cleared their growth and cuts no longer touch used. The bytes have
// to be given back before the flag is cleared. Callers pass a shared_ptr of their own, not an
// element of dir.children, which the erase would change while comparing.
void MemoryDrive::Detach(MemoryNode& dir, const std::shared_ptr<MemoryNode>& node) {
    std::erase(dir.children, node);
    if (node->counted && !node->isDirectory()) {
        space_->used -= std::min<uint64_t>(space_->used, node->bytes.size());
    }
    node->counted = false;
}

// Absence is no failure, so the result is in the flags. For A\B with A missing, the second round
// finds no directory and both flags end false; with only B missing, parentExists stays true. The
// root exists and counts as having a parent.
bool MemoryDrive::Locate(const std::vector<std::string>& parts, Resolved& r) {
    r.parts = parts;
    std::shared_ptr<MemoryNode> node = root_;
    r.parentExists = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        r.parentExists = node && node->isDirectory();
        node = r.parentExists ? node->Child(parts[i]) : nullptr;
        if (node) {
            r.parts[i] = node->name;  // the stored spelling
        }
    }
    r.exists = node != nullptr;
    return true;
}

bool MemoryDrive::Describe(const Resolved& r, EntryInfo& info) const {
    std::shared_ptr<MemoryNode> node = Find(r.parts);
    if (!node) {
        return Fail(Error::NotFound);
    }
    info = EntryInfo{};
    info.kind = node->isDirectory() ? EntryInfo::Kind::Directory : EntryInfo::Kind::File;
    info.readOnly = (node->attrib & kAttrReadOnly) != 0;
    info.size = node->bytes.size();
    info.identified = true;
    // The node's address identifies the file, and it stays the same through Rename, which moves
    // the node and does not copy it.
    info.node = reinterpret_cast<uintptr_t>(node.get());
    info.space = this;
    return true;
}

// A missing file is created without a look at kCreate, so the caller must have settled that
// before. An existing one is refused if it is a directory, or if it is read-only and the flags ask
// to write or truncate.
std::unique_ptr<DriveFile> MemoryDrive::OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                                 unsigned flags) {
    const bool wantWrite = (flags & kAccessMask) != kRead;
    std::shared_ptr<MemoryNode> node = Find(r.parts);
    if (!node) {
        std::shared_ptr<MemoryNode> dir = Parent(r.parts);
        if (!dir) {
            Fail(Error::NotFound);
            return nullptr;
        }
        node = Add(*dir, r.name(), false);
        if (!node) {
            return nullptr;
        }
    } else {
        if (node->isDirectory()) {
            Fail(Error::Denied);  // directories are not files
            return nullptr;
        }
        if ((wantWrite || (flags & kTruncate)) && (node->attrib & kAttrReadOnly) != 0) {
            Fail(Error::Denied);
            return nullptr;
        }
        // The bytes go from the shared node, so files already open on it see it empty too. The
        // size is taken before the clear, for the accounting after it.
        if ((flags & kTruncate) && !node->bytes.empty()) {
            const int64_t size = static_cast<int64_t>(node->bytes.size());
            space_->used -= std::min<uint64_t>(space_->used, node->bytes.size());
            node->bytes.clear();
            node->Touch();
            AccountBytes(fs, r.drive, -size);
        }
    }
    return std::make_unique<MemoryFile>(std::move(node), space_, log_, JoinPath(r.parts),
                                        flushesFail_);
}

bool MemoryDrive::FlushDirectory(const Resolved& dir) {
    if (log_) {
        log_->Put("flush directory " + JoinPath(dir.parts));
    }
    return true;  // nothing is written anywhere
}

bool MemoryDrive::MakeDirectory(const Resolved& r) {
    std::shared_ptr<MemoryNode> dir = Parent(r.parts);
    if (!dir) {
        return Fail(Error::NotFound);
    }
    return Add(*dir, r.name(), true) != nullptr;
}

bool MemoryDrive::RemoveDirectory(const Resolved& r) {
    std::shared_ptr<MemoryNode> dir = Parent(r.parts);
    std::shared_ptr<MemoryNode> node = Find(r.parts);
    if (!dir || !node) {
        return Fail(Error::NotFound);
    }
    if (!node->children.empty()) {
        return Fail(Error::Denied);  // not empty
    }
    Detach(*dir, node);
    return true;
}

bool MemoryDrive::Remove(const Resolved& r, int64_t& freed) {
    std::shared_ptr<MemoryNode> dir = Parent(r.parts);
    std::shared_ptr<MemoryNode> node = Find(r.parts);
    if (!dir || !node) {
        return Fail(Error::NotFound);
    }
    // Read before Detach, though the bytes themselves last as long as a file is open on the node.
    freed = static_cast<int64_t>(node->bytes.size());
    Detach(*dir, node);
    return true;
}

// The checks come before the first change, so a refused rename leaves the tree and the space count
// as they were. name is what the entry will be called; to serves to find the directory.
bool MemoryDrive::Rename(const Resolved& from, const Resolved& to, const std::string& name,
                         bool replace, int64_t& replaced) {
    replaced = 0;
    std::shared_ptr<MemoryNode> fromDir = Parent(from.parts);
    std::shared_ptr<MemoryNode> node = Find(from.parts);
    std::shared_ptr<MemoryNode> toDir = Parent(to.parts);
    if (!fromDir || !node || !toDir) {
        return Fail(Error::NotFound);
    }
    if (name.size() > kMaxNameBytes) {
        return Fail(Error::NotFound);
    }
    // A directory cannot go inside itself.
    if (node->isDirectory() && to.parts.size() > from.parts.size() &&
        std::equal(from.parts.begin(), from.parts.end(), to.parts.begin(), EqualNoCase)) {
        // Moving A to A\B\C is caught as the longer path starts with A. Otherwise the directory
        // would hang below itself, cut off from the root.
        return Fail(Error::Invalid);
    }
    // Finding the node itself is no conflict, which lets readme.txt become README.TXT. Another
    // entry gives way only with replace, and only if it is a file.
    if (std::shared_ptr<MemoryNode> there = toDir->Child(name); there && there != node) {
        if (!replace) {
            return Fail(Error::Exists);
        }
        if (there->isDirectory()) {
            return Fail(Error::Denied);
        }
        replaced = static_cast<int64_t>(there->bytes.size());
        Detach(*toDir, there);
    }
    // The local shared_ptr keeps the node alive between the two lists. It goes to the end of the
    // target directory, which changes the order Search lists it in.
    std::erase(fromDir->children, node);
    node->name = name;
    toDir->children.push_back(node);
    return true;
}

// Returns true with exchanged false when the two cannot be swapped, so callers must look at
// exchanged and not only at the result.
bool MemoryDrive::Exchange(const Resolved& from, const Resolved& to, bool& exchanged) {
    exchanged = false;
    std::shared_ptr<MemoryNode> fromDir = Parent(from.parts);
    std::shared_ptr<MemoryNode> fresh = Find(from.parts);
    std::shared_ptr<MemoryNode> toDir = Parent(to.parts);
    std::shared_ptr<MemoryNode> old = Find(to.parts);
    if (!fromDir || !fresh || !toDir || !old || fresh == old || fresh->isDirectory() ||
        old->isDirectory()) {
        return true;  // replaced as ever
    }
    // Each takes the other's place (and name) in its directory; the kept file gets the access
    // of the file that took its place.
    const auto freshAt = std::find(fromDir->children.begin(), fromDir->children.end(), fresh);
    const auto oldAt = std::find(toDir->children.begin(), toDir->children.end(), old);
    if (freshAt == fromDir->children.end() || oldAt == toDir->children.end()) {
        return true;
    }
    std::iter_swap(freshAt, oldAt);
    // The nodes have changed places, so swapping the names as well leaves each name where it was
    // with the other's bytes. After NEW.TMP and DATA.TXT, DATA.TXT holds the new bytes and NEW.TMP
    // the old ones. Both files stay counted, so used does not change.
    std::swap(fresh->name, old->name);
    old->attrib =
        static_cast<uint8_t>((old->attrib & ~kAttrReadOnly) | (fresh->attrib & kAttrReadOnly));
    exchanged = true;
    return true;
}

bool MemoryDrive::SameEntry(const Resolved& a, const Resolved& b) const {
    std::shared_ptr<MemoryNode> node = Find(a.parts);
    // Compares nodes, not spellings; the null test keeps two missing paths from being equal.
    return node != nullptr && node == Find(b.parts);
}

// Files already open for writing are not affected, as MemoryFile does not look at the attribute.
bool MemoryDrive::SetReadOnly(const Resolved& r, bool readOnly) {
    std::shared_ptr<MemoryNode> node = Find(r.parts);
    if (!node) {
        return Fail(Error::NotFound);
    }
    node->attrib = static_cast<uint8_t>(readOnly ? node->attrib | kAttrReadOnly
                                                 : node->attrib & ~kAttrReadOnly);
    return true;
}

bool MemoryDrive::Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                         std::vector<FindData>& out) const {
    std::shared_ptr<MemoryNode> node = Find(dir.parts);
    if (!node || !node->isDirectory()) {
        return Fail(Error::NotFound);
    }
    if (attrib == kAttrLabel) {
        return true;  // there are no volume labels to find
    }
    // Hidden and system files are listed only when asked for, as DOS lists them.
    for (const std::shared_ptr<MemoryNode>& e : node->children) {
        if (!MatchesPattern(pattern, e->name)) {
            continue;
        }
        // A hidden or system bit that attrib lacks survives the mask and hides the entry;
        // directories need kAttrDirectory in attrib.
        if ((e->isDirectory() && (attrib & kAttrDirectory) == 0) ||
            (e->attrib & (kAttrHidden | kAttrSystem) & ~attrib) != 0) {
            continue;
        }
        FindData entry;
        entry.name = e->name;
        entry.attrib = static_cast<uint8_t>(e->attrib & kShown);
        uint64_t size = e->isDirectory() ? 0 : e->bytes.size();
        entry.size = size > kMaxSize ? kMaxSize : static_cast<uint32_t>(size);
        entry.time = e->time;
        entry.date = e->date;
        out.push_back(std::move(entry));
    }
    return true;
}

std::optional<uint64_t> MemoryDrive::FreeBytes() {
    return space_->free();
}

}  // namespace dos::detail
