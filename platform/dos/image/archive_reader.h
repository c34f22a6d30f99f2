// Archives that hold a diskette or a set of them (zip, 7z, tar, optionally compressed) and
// compressed images (.gz, .xz, ...), read through libarchive. Members are read into memory,
// each up to the largest image taken, so a hostile archive cannot exhaust the machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dos::image {

struct ArchiveMember {
    std::string path;  // as stored, with '/' separators
    bool directory = false;
    uint64_t size = 0;
    std::time_t mtime = 0;
    std::vector<std::byte> head;  // the first bytes of a file member (up to the head size asked)
};

enum class ArchiveKind {
    None,             // not an archive libarchive reads
    Archive,          // zip, 7z, tar: members with names
    CompressedImage,  // a single compressed file (gzip, xz, bzip2, ...)
};

struct ArchiveListing {
    ArchiveKind kind = ArchiveKind::None;
    std::vector<ArchiveMember> members;
};

// Lists an archive, keeping the first headBytes of each file member. kind None (and no error)
// when the file is not an archive; nullopt with the reason when it is one that cannot be read.
std::optional<ArchiveListing> ListArchive(const std::filesystem::path& path, std::size_t headBytes,
                                          std::string& why);

// Reads the members that `want` accepts, handing each to `take` with its bytes. A compressed
// image is one member named "". Returns false with the reason when the archive cannot be read
// or a member is larger than the limit.
bool ReadArchiveMembers(
    const std::filesystem::path& path, const std::function<bool(const ArchiveMember&)>& want,
    const std::function<void(const ArchiveMember&, std::vector<std::byte>)>& take,
    std::string& why);

}  // namespace dos::image
