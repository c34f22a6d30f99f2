/*
 * Turns a flat list of archive members into a directory tree and answers lookups on it. The
 * constructor splits each path and adds its nodes to one vector, where a node's index doubles as
 * its entry's ref. Find walks from the root by name and hands out a copy of an entry; List and
 * Read use the ref in such an entry to get back to the node. Index 0 is the root and also means
 * "none", which works because the root is nobody's child. Nodes are added only during
 * construction, so a ref stays valid while the volume lives.
 */
#include "platform/dos/image/tree_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/image/dos_time.h"

namespace dos::image {

namespace {

// Empty components are dropped, so "/A//B/" gives A and B. A "." or ".." anywhere rejects the
// whole path, as does a path with no components left.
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

TreeVolume::TreeVolume(std::vector<TreeFile> files, std::string label) : label_(std::move(label)) {
    nodes_.push_back(Node{});
    nodes_[0].entry.attrib = 0x10;
    for (TreeFile& f : files) {
        std::optional<std::vector<std::string>> parts = Split(f.path);
        if (!parts) {
            continue;
        }
        uint32_t node = AddPath(*parts, f.directory, f.mtime);
        if (node != 0 && !f.directory) {
            nodes_[node].data = std::move(f.data);
            nodes_[node].entry.size =
                static_cast<uint32_t>(std::min<std::size_t>(nodes_[node].data.size(), UINT32_MAX));
        }
    }
}

uint32_t TreeVolume::Child(uint32_t dir, const std::string& name) const {
    for (uint32_t c : nodes_[dir].children) {
        if (ascii::EqualNoCase(nodes_[c].entry.name, name)) {
            return c;
        }
    }
    return 0;
}

// Walks down from the root, makes the directories that are missing and returns the last node's
// index. In an empty tree, A/B/C.TXT makes nodes 1, 2 and 3 with attributes 0x10, 0x10 and 0x20,
// all with the member's time. The result is 0 when the path runs through a file or ends on a node
// of the other kind.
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
        Node n;
        n.entry.name = parts[i];
        n.entry.attrib = (last && !directory) ? 0x20 : 0x10;
        PackDosTime(mtime, n.entry.date, n.entry.time);
        n.entry.ref = static_cast<uint32_t>(nodes_.size());
        // The push may move the nodes in memory, so dir is an index that is looked up again below,
        // not a reference.
        nodes_.push_back(std::move(n));
        c = static_cast<uint32_t>(nodes_.size() - 1);
        nodes_[dir].children.push_back(c);
        dir = c;
    }
    return dir;
}

VolumeStatus TreeVolume::Find(std::span<const std::string> path, VolumeEntry& out) const {
    uint32_t node = 0;
    for (const std::string& part : path) {
        // Checked before each step down, so A.TXT/B gives NotDirectory, while a path that ends on
        // a file is found.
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
    const std::vector<std::byte>& data = nodes_[file.entry.ref].data;
    // Reading at or past the end gives a count of 0, not an error, and the subtraction below
    // cannot wrap. With 10 bytes stored, offset 8 and room for 16, n is 2.
    if (offset >= data.size()) {
        return 0;
    }
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(out.size(), data.size() - offset));
    std::memcpy(out.data(), data.data() + offset, n);
    return n;
}

}  // namespace dos::image
