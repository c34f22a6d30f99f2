/*
 * Decides from a path's type and the file's content which diskettes it stands for, then opens one
 * of them as a volume. ExpandDisketteSource looks only far enough to classify, and returns
 * descriptions that hold a path and a member name but no open file. OpenMedium later opens that
 * path anew, so the file may have changed in between and opening can still fail. What comes from
 * an archive is first unpacked into a scratch file, and a raw image or a tree of files is then
 * read from there through a shared descriptor.
 */
#include "platform/dos/image/diskette_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/image/archive_reader.h"
#include "platform/dos/image/container_image.h"
#include "platform/dos/image/disk_image.h"
#include "platform/dos/image/fat_layout.h"
#include "platform/dos/image/fat_volume.h"
#include "platform/dos/image/scratch_file.h"
#include "platform/dos/image/tree_volume.h"

namespace dos::image {

namespace {

// The bytes that tell an image's kind: its boot sector and the start of its first FAT.
inline constexpr std::size_t kHeadBytes = 1024;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsImage(std::span<const std::byte> head, uint64_t size) {
    if (DetectContainer(head) != ContainerKind::None) {
        return true;
    }
    std::string ignored;
    return ReadFatLayout(head, size, ignored).has_value();
}

std::optional<std::vector<std::byte>> ReadHead(const std::filesystem::path& path, uint64_t& size,
                                               std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::byte> head(kHeadBytes);
    ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    // Seeking to the end gives the length of a block device too, for which stat reports none.
    // errno is saved before close can change it.
    off_t end = ::lseek(fd, 0, SEEK_END);
    int error = errno;
    ::close(fd);
    if (n < 0 || end < 0) {
        why = std::strerror(error);
        return std::nullopt;
    }
    head.resize(static_cast<std::size_t>(n));
    size = static_cast<uint64_t>(end);
    return head;
}

// The first component of a member's path, or "" when it has none below the top.
std::string TopFolder(const ArchiveMember& m) {
    std::size_t slash = m.path.find('/');
    return slash == std::string::npos ? std::string() : m.path.substr(0, slash);
}

// Chooses by how many members look like images: with none, the files themselves make up one
// diskette; otherwise each image is a diskette and the other files are left out. An empty result
// means failure, with the reason in why.
std::vector<DisketteMedium> FromListing(const std::filesystem::path& source,
                                        const ArchiveListing& listing, std::string& why) {
    std::vector<DisketteMedium> out;
    if (listing.kind == ArchiveKind::CompressedImage) {
        // A compressed file does not tell its size before it is read: the boot sector decides.
        if (!listing.members.front().image) {
            why = "the compressed file holds no diskette image";
            return out;
        }
        out.push_back({DisketteMedium::Kind::ArchiveImage, source, ""});
        return out;
    }
    std::vector<const ArchiveMember*> images;
    std::vector<const ArchiveMember*> files;
    for (const ArchiveMember& m : listing.members) {
        if (m.directory) {
            continue;
        }
        files.push_back(&m);
        if (m.image) {
            images.push_back(&m);
        }
    }
    if (images.size() == 1) {
        out.push_back({DisketteMedium::Kind::ArchiveImage, source, images.front()->path});
        return out;
    }
    if (images.size() > 1) {
        std::sort(images.begin(), images.end(), [](const ArchiveMember* a, const ArchiveMember* b) {
            return NaturalLess(a->path, b->path);
        });
        for (const ArchiveMember* m : images) {
            out.push_back({DisketteMedium::Kind::ArchiveImage, source, m->path});
        }
        return out;
    }
    if (files.empty()) {
        why = "the archive holds no files";
        return out;
    }
    // One folder that holds everything is the diskette's root.
    std::string top = TopFolder(*files.front());
    // GAME/A.EXE and GAME/SUB/B.DAT keep top at GAME; a README.TXT beside that folder, or a file
    // in another folder, empties it, and the archive's own top becomes the root.
    for (const ArchiveMember* m : files) {
        if (top.empty() || TopFolder(*m) != top) {
            top.clear();
            break;
        }
    }
    out.push_back({DisketteMedium::Kind::ArchiveFiles, source, top});
    return out;
}

// Unpacks one member of an archive (or its one compressed file) into an unlinked temporary file.
std::optional<ScratchFile> UnpackMember(const DisketteMedium& medium, std::string& why) {
    std::optional<ScratchFile> scratch = ScratchFile::Create(why);
    if (!scratch) {
        return std::nullopt;
    }
    bool found = false;
    bool ok = ReadArchiveMembers(
        medium.path,
        [&](const ArchiveMember& m) {
            // Only the first entry with this path is taken: a second one of the same name would be
            // appended to the same scratch file, behind the first. Hard link entries are passed
            // over.
            bool it = !found && m.path == medium.member && m.hardlink.empty();
            found = found || it;
            return it;
        },
        [&](const ArchiveMember&, std::span<const std::byte> data, std::string& error) {
            return scratch->Append(data, error);
        },
        why);
    if (!ok) {
        return std::nullopt;
    }
    if (!found) {
        why = "the archive no longer holds " + medium.member;
        return std::nullopt;
    }
    return scratch;
}

// The volume of an image unpacked from an archive: a FAT file system, or a container decoded.
std::unique_ptr<Volume> VolumeOfUnpackedImage(const ScratchFile& scratch, std::string& why) {
    // Read refuses a range that passes the end, so for an image under 1024 bytes the head is cut
    // to its size.
    std::vector<std::byte> head(
        static_cast<std::size_t>(std::min<uint64_t>(scratch.size(), kHeadBytes)));
    DiskImage unpacked = DiskImage::FromFile(scratch.fd(), scratch.size());
    if (!unpacked.Read(0, head)) {
        why = "the unpacked image cannot be read";
        return nullptr;
    }
    ContainerKind container = DetectContainer(head);
    if (container != ContainerKind::None) {
        // No path is given because the scratch file has no name; the decoder reaches it through
        // the descriptor, which scratch keeps open during the call.
        std::optional<DiskImage> image = ReadContainerImage(scratch.fd()->get(), container, why);
        return image ? FatVolume::Open(std::move(*image), why) : nullptr;
    }
    return FatVolume::Open(std::move(unpacked), why);
}

// The files of an archive below a folder, unpacked into one unlinked temporary file.
std::unique_ptr<Volume> VolumeOfArchiveFiles(const DisketteMedium& medium, std::string& why) {
    std::optional<ScratchFile> scratch = ScratchFile::Create(why);
    if (!scratch) {
        return nullptr;
    }
    // The slash keeps the folder GAME from also matching GAME2/A.EXE; with no folder, the empty
    // prefix matches every path.
    std::string prefix = medium.member.empty() ? std::string() : medium.member + "/";
    std::vector<TreeFile> files;
    bool ok = ReadArchiveMembers(
        medium.path,
        [&](const ArchiveMember& m) {
            if (!m.path.starts_with(prefix)) {
                return false;
            }
            // A link's target is made relative to the same root as the paths. It comes out empty
            // both for a plain file and for a target outside the folder, and the next test tells
            // the two apart.
            std::string link =
                m.hardlink.starts_with(prefix) ? m.hardlink.substr(prefix.size()) : std::string();
            if (!m.hardlink.empty() && link.empty()) {
                return false;  // a link to a file outside the diskette
            }
            // The file's data will start where the scratch file ends now, and its size grows from
            // 0 as pieces arrive: files of 100 and 50 bytes get offsets 0 and 100. This needs a
            // member's pieces to come after its selection and before the next one, since they are
            // counted on files.back().
            files.push_back(
                {m.path.substr(prefix.size()), false, m.mtime, scratch->size(), 0, link});
            return true;
        },
        [&](const ArchiveMember&, std::span<const std::byte> data, std::string& error) {
            files.back().size += data.size();
            return scratch->Append(data, error);
        },
        why);
    if (!ok) {
        return nullptr;
    }
    uint64_t size = scratch->size();
    return TreeVolume::Build(std::move(files), DiskImage::FromFile(scratch->fd(), size), why);
}

}  // namespace

std::string DisketteMedium::Name() const {
    if (kind == Kind::ArchiveImage && !member.empty()) {
        return path.string() + ":" + member;
    }
    return path.string();
}

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && IsDigit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && IsDigit(b[ej])) {
                ++ej;
            }
            std::string_view na(a.data() + i, ei - i);
            std::string_view nb(b.data() + j, ej - j);
            // Comparing lengths once leading zeros are gone, and then the text, orders numbers of
            // any length without a conversion that could overflow: in DISK2 and DISK10, 2 is
            // shorter than 10. One digit is kept, so 0 and 00 compare equal.
            while (na.size() > 1 && na.front() == '0') {
                na.remove_prefix(1);
            }
            while (nb.size() > 1 && nb.front() == '0') {
                nb.remove_prefix(1);
            }
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ei;
            j = ej;
            continue;
        }
        char x = ascii::ToLower(a[i]);
        char y = ascii::ToLower(b[j]);
        if (x != y) {
            return x < y;
        }
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with less left sorts first: DISK before DISK1.
    if ((a.size() - i) != (b.size() - j)) {
        return a.size() - i < b.size() - j;
    }
    // Names that differ only in case or leading zeros, such as DISK02 and disk2, get a fixed order
    // from their exact bytes, so only identical names tie.
    return a < b;
}

std::optional<std::vector<DisketteMedium>> ExpandDisketteSource(const std::filesystem::path& source,
                                                                std::string& why) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    // A directory is returned without a look inside. OpenMedium refuses this kind, so a caller has
    // to handle it before going there.
    if (S_ISDIR(st.st_mode)) {
        return std::vector<DisketteMedium>{{DisketteMedium::Kind::Directory, source, ""}};
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        why = "not a directory, a file or a block device";
        return std::nullopt;
    }
    uint64_t size = 0;
    std::optional<std::vector<std::byte>> head = ReadHead(source, size, why);
    if (!head) {
        return std::nullopt;
    }
    if (DetectContainer(*head) != ContainerKind::None) {
        return std::vector<DisketteMedium>{{DisketteMedium::Kind::Container, source, ""}};
    }
    std::string fatWhy;
    if (ReadFatLayout(*head, size, fatWhy)) {
        return std::vector<DisketteMedium>{{DisketteMedium::Kind::RawImage, source, ""}};
    }
    if (S_ISREG(st.st_mode)) {
        std::optional<ArchiveListing> listing = ListArchive(
            source, kHeadBytes,
            [](std::span<const std::byte> head, uint64_t size) {
                // A compressed file does not tell its size before it is read: the boot sector
                // decides.
                return IsImage(head, size == 0 ? kMaxImageBytes : size);
            },
            why);
        if (!listing) {
            return std::nullopt;
        }
        // A file that is no archive falls through to the message at the end, which carries the
        // reason the FAT check gave. A block device gets there without an archive listing being
        // tried.
        if (listing->kind != ArchiveKind::None) {
            std::vector<DisketteMedium> media = FromListing(source, *listing, why);
            if (media.empty()) {
                return std::nullopt;
            }
            return media;
        }
    }
    why = "not a diskette image (" + fatWhy + ") nor an archive of one";
    return std::nullopt;
}

std::unique_ptr<Volume> OpenMedium(const DisketteMedium& medium, std::string& why) {
    switch (medium.kind) {
        case DisketteMedium::Kind::Directory:
            why = "a directory is not an image";
            return nullptr;
        case DisketteMedium::Kind::RawImage: {
            std::optional<DiskImage> image = ReadRawImage(medium.path, why);
            return image ? FatVolume::Open(std::move(*image), why) : nullptr;
        }
        case DisketteMedium::Kind::Container: {
            std::optional<DiskImage> image = ReadContainerFile(medium.path, why);
            return image ? FatVolume::Open(std::move(*image), why) : nullptr;
        }
        case DisketteMedium::Kind::ArchiveImage: {
            std::optional<ScratchFile> scratch = UnpackMember(medium, why);
            // The ScratchFile goes at the end of this case. A raw image reads on through the
            // shared descriptor its DiskImage holds, a decoded container from memory.
            return scratch ? VolumeOfUnpackedImage(*scratch, why) : nullptr;
        }
        case DisketteMedium::Kind::ArchiveFiles:
            return VolumeOfArchiveFiles(medium, why);
    }
    why = "unknown kind of diskette";
    return nullptr;
}

}  // namespace dos::image
