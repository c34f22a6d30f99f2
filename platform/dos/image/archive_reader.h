// Archives that hold a diskette or a set of them (zip, 7z, tar, optionally compressed) and
// compressed images (.gz, .xz, ...), read through libarchive. Members are streamed, a piece at a
// time, never held whole; what an archive may unpack to, read or passed over, is bounded, so
// that a hostile archive can exhaust neither memory nor time.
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
    uint64_t size = 0;  // as the archive gives it (0 when it does not)
    std::time_t mtime = 0;
    std::string hardlink;  // a hard link: the path of the member whose data it has
    bool image = false;    // listed: whether its first bytes are those of a diskette image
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

// The most that one pass over an archive unpacks, its members read or passed over, and the most
// members it may have.
inline constexpr uint64_t kMaxArchiveBytes = uint64_t{1} << 30;
inline constexpr std::size_t kMaxArchiveMembers = 262144;

// Tells from a member's first bytes (up to headBytes) and its size whether it is an image.
using ImageTest = std::function<bool(std::span<const std::byte> head, uint64_t size)>;

// Lists an archive, marking the file members that isImage takes. kind None (and no error) when
// the file is not an archive; nullopt with the reason when it is one that cannot be read.
std::optional<ArchiveListing> ListArchive(const std::filesystem::path& path, std::size_t headBytes,
                                          const ImageTest& isImage, std::string& why);

// Streams the file members (hard links included) that `want` accepts: `take` is given each
// piece of a member's data in order, and may refuse it with a reason. A compressed image is one
// member named "". Returns false with the reason when the archive cannot be read, unpacks to
// too much, a member is larger than the largest image, or take refuses.
bool ReadArchiveMembers(
    const std::filesystem::path& path, const std::function<bool(const ArchiveMember&)>& want,
    const std::function<bool(const ArchiveMember&, std::span<const std::byte>, std::string&)>& take,
    std::string& why);

}  // namespace dos::image
