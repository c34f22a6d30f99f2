/*
 * Builds a directory tree from a list of archive members and serves look-ups and reads from it.
 * Nodes refer to each other by their index in nodes_, and an entry's ref is that same index, which
 * leads List and Read back to the node. Build adds the members in order through AddPath; file data
 * stay in store_ and are read by offset.
 */
#include "platform/dos/image/tree_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/image/dos_time.h"

namespace dos::image {

namespace {

// AddPath's mark for a full directory; 0 is already taken for a path that cannot be made.
constexpr uint32_t kFull = ~0u;

// Empty components are dropped, so "a//b/" gives a and b. A path with "." or "..", or with nothing
// left, gives nullopt.
std::optional<std::vector<std::string>> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") {
            return std::nullopt;
        }
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

}  // namespace

std::unique_ptr<TreeVolume> TreeVolume::Build(std::vector<TreeFile> files, DiskImage store,
                                              std::string& why) {
    auto volume = std::make_unique<TreeVolume>(Key{}, std::move(store));
    std::vector<Node>& nodes = volume->nodes_;
    // The root must be node 0: its ref stays at the default 0, and Child can use 0 for "none"
    // because the root is nobody's child.
    nodes.push_back(Node{});
    nodes[0].entry.attrib = 0x10;
    for (TreeFile& f : files) {
        std::optional<std::vector<std::string>> parts = Split(f.path);
        if (!parts) {
            continue;
        }
        uint64_t offset = f.offset;
        uint64_t size = f.size;
        // The target is looked up among the nodes made so far, so it must come earlier in the
        // list. Its offset and size are copied, which lets a link to a link work too.
        if (!f.directory && !f.hardlink.empty() && size == 0) {
            // A hard link's data are those of the file it names.
            std::optional<std::vector<std::string>> target = Split(f.hardlink);
            VolumeEntry entry;
            if (!target || volume->Find(*target, entry) != VolumeStatus::Ok ||
                entry.isDirectory()) {
                continue;
            }
            offset = nodes[entry.ref].offset;
            size = nodes[entry.ref].size;
        }
        uint32_t node = volume->AddPath(*parts, f.directory, f.mtime);
        if (node == kFull) {
            why = "a folder of the archive holds more than " +
                  std::to_string(kMaxTreeDirectoryEntries) + " entries";
            return nullptr;
        }
        // Node 0 means the member was not placed; writing here would change the root.
        if (node != 0 && !f.directory) {
            nodes[node].offset = offset;
            nodes[node].size = size;
            // The entry's size field has 32 bits, so a larger file shows UINT32_MAX there, while
            // the node keeps the full size that Read uses.
            nodes[node].entry.size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        }
    }
    return volume;
}

// Names are keyed in upper case, so "Readme" and "README" are the same child.
uint32_t TreeVolume::Child(uint32_t dir, const std::string& name) const {
    const auto& index = nodes_[dir].index;
    auto it = index.find(ascii::Upper(name));
    return it == index.end() ? 0 : it->second;
}

// Walks down from the root and makes each missing component. A directory made on the way gets the
// member's mtime, and keeps it if the archive lists that directory later.
uint32_t TreeVolume::AddPath(const std::vector<std::string>& parts, bool directory,
                             std::time_t mtime) {
    uint32_t dir = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        uint32_t c = Child(dir, parts[i]);
        if (c != 0) {
            bool isDir = nodes_[c].entry.isDirectory();
            if (last) {
                return isDir == directory ? c : 0;  // a second member of that name: the first stays
            }
            if (!isDir) {
                return 0;
            }
            dir = c;
            continue;
        }
        if (nodes_[dir].children.size() >= kMaxTreeDirectoryEntries) {
            return kFull;
        }
        Node n;
        n.entry.name = parts[i];
        n.entry.attrib = (last && !directory) ? 0x20 : 0x10;
        PackDosTime(mtime, n.entry.date, n.entry.time);
        // The index the node is about to get, so nothing may be added to nodes_ between here and
        // the push_back.
        n.entry.ref = static_cast<uint32_t>(nodes_.size());
        c = n.entry.ref;
        nodes_.push_back(std::move(n));
        // nodes_[dir] is looked up afresh because the push_back may have moved the nodes.
        nodes_[dir].children.push_back(c);
        nodes_[dir].index.emplace(ascii::Upper(parts[i]), c);
        dir = c;
    }
    return dir;
}

// A component after a file gives NotDirectory, a missing name NotFound. The root's entry comes
// back for an empty path.
VolumeStatus TreeVolume::Find(std::span<const std::string> path, VolumeEntry& out) const {
    uint32_t node = 0;
    for (const std::string& part : path) {
        if (!nodes_[node].entry.isDirectory()) {
            return VolumeStatus::NotDirectory;
        }
        node = Child(node, part);
        if (node == 0) {
            return VolumeStatus::NotFound;
        }
    }
    out = nodes_[node].entry;
    return VolumeStatus::Ok;
}

VolumeStatus TreeVolume::List(std::span<const std::string> directory,
                              std::vector<VolumeEntry>& out) const {
    out.clear();
    VolumeEntry dir;
    if (VolumeStatus s = Find(directory, dir); s != VolumeStatus::Ok) {
        return s;
    }
    if (!dir.isDirectory()) {
        return VolumeStatus::NotDirectory;
    }
    for (uint32_t c : nodes_[dir.ref].children) {
        out.push_back(nodes_[c].entry);
    }
    return VolumeStatus::Ok;
}

// extents stays empty: a file's data lie in one piece in the store, so Read needs only the entry's
// ref.
VolumeFile TreeVolume::OpenFile(const VolumeEntry& entry) const {
    VolumeFile file;
    file.entry = entry;
    return file;
}

std::optional<std::size_t> TreeVolume::Read(const VolumeFile& file, uint64_t offset,
                                            std::span<std::byte> out) const {
    if (file.entry.ref >= nodes_.size()) {
        return std::nullopt;
    }
    const Node& node = nodes_[file.entry.ref];
    if (offset >= node.size) {
        return 0;
    }
    // Clipped to the node's end, so a read cannot run on into another member's data in the store.
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(out.size(), node.size - offset));
    if (!store_.Read(node.offset + offset, out.first(n))) {
        problem_ = file.entry.name + " cannot be read (its unpacked copy cannot be read)";
        return std::nullopt;
    }
    return n;
}

}  // namespace dos::image
