#include "platform/dos/image/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

#include "platform/dos/image/disk_image.h"

namespace dos::image {

namespace {

// An archive opened for reading, freed on every way out.
class Reader {
  public:
    Reader() : a_(archive_read_new()) {
        // The filters that run inside the library only: never one that starts a program.
        archive_read_support_filter_gzip(a_);
        archive_read_support_filter_bzip2(a_);
        archive_read_support_filter_xz(a_);
        archive_read_support_filter_lzma(a_);
        archive_read_support_filter_zstd(a_);
        archive_read_support_format_zip(a_);
        archive_read_support_format_7zip(a_);
        archive_read_support_format_tar(a_);
        archive_read_support_format_raw(a_);
    }
    ~Reader() { archive_read_free(a_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    archive* get() const { return a_; }
    std::string error() const {
        const char* e = archive_error_string(a_);
        return e != nullptr ? e : "the archive cannot be read";
    }

  private:
    archive* a_;
};

// Opens an archive and reads the first header. Returns the kind; None when the file is not an
// archive (a plain file that only the raw reader took).
std::optional<ArchiveKind> Start(Reader& r, const std::filesystem::path& path,
                                 archive_entry*& entry, bool& empty, std::string& why) {
    empty = false;
    if (archive_read_open_filename(r.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return ArchiveKind::None;
    }
    int status = archive_read_next_header(r.get(), &entry);
    if (status == ARCHIVE_EOF) {
        empty = true;
        return ArchiveKind::Archive;
    }
    if (status < ARCHIVE_WARN) {
        return archive_format(r.get()) == 0 ? std::optional(ArchiveKind::None)
                                            : (why = r.error(), std::nullopt);
    }
    if (archive_format(r.get()) == ARCHIVE_FORMAT_RAW) {
        if (archive_filter_count(r.get()) <= 1 ||
            archive_filter_code(r.get(), 0) == ARCHIVE_FILTER_NONE) {
            return ArchiveKind::None;
        }
        return ArchiveKind::CompressedImage;
    }
    return ArchiveKind::Archive;
}

ArchiveMember Describe(archive_entry* entry, ArchiveKind kind) {
    ArchiveMember m;
    if (kind == ArchiveKind::Archive) {
        const char* name = archive_entry_pathname(entry);
        m.path = name != nullptr ? name : "";
        m.directory = archive_entry_filetype(entry) == AE_IFDIR;
        const char* link = archive_entry_hardlink(entry);
        m.hardlink = link != nullptr ? link : "";
    }
    m.size = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0
                 ? static_cast<uint64_t>(archive_entry_size(entry))
                 : 0;
    m.mtime = archive_entry_mtime_is_set(entry) != 0 ? archive_entry_mtime(entry) : 0;
    return m;
}

bool IsFile(archive_entry* entry, ArchiveKind kind) {
    return kind == ArchiveKind::CompressedImage || archive_entry_filetype(entry) == AE_IFREG ||
           archive_entry_hardlink(entry) != nullptr;
}

// What one pass over an archive has unpacked: every member's size as the archive gives it, read
// or not, and what reading found beyond it.
class Budget {
  public:
    bool Declare(uint64_t size, std::string& why) { return Count(size, why); }
    // Bytes read of a member declared with `declared` bytes, `read` before these.
    bool Read(uint64_t declared, uint64_t read, uint64_t more, std::string& why) {
        uint64_t beyond = read + more > declared ? read + more - std::max(read, declared) : 0;
        return Count(beyond, why);
    }

  private:
    bool Count(uint64_t bytes, std::string& why) {
        if (bytes > kMaxArchiveBytes - std::min(total_, kMaxArchiveBytes)) {
            why = "the archive unpacks to more than 1 GB";
            return false;
        }
        total_ += bytes;
        return true;
    }
    uint64_t total_ = 0;
};

using Chunk = std::function<bool(std::span<const std::byte>, std::string&)>;

// Reads a member's data a piece at a time, handing each to `chunk` (nothing when it is null), up
// to `limit` bytes (none beyond it are read when stopAtLimit; more is an error otherwise).
bool ReadData(Reader& r, const ArchiveMember& m, Budget& budget, uint64_t limit, bool stopAtLimit,
              const Chunk& chunk, std::string& why) {
    std::byte buffer[64 * 1024];
    uint64_t read = 0;
    while (!stopAtLimit || read < limit) {
        std::size_t want = sizeof buffer;
        if (stopAtLimit) {
            want = static_cast<std::size_t>(std::min<uint64_t>(want, limit - read));
        }
        la_ssize_t n = archive_read_data(r.get(), buffer, want);
        if (n < 0) {
            why = r.error();
            return false;
        }
        if (n == 0) {
            return true;
        }
        auto got = static_cast<uint64_t>(n);
        if (!budget.Read(m.size, read, got, why)) {
            return false;
        }
        if (read + got > limit && !stopAtLimit) {
            why = "a member is larger than 512 MB";
            return false;
        }
        read += got;
        if (chunk && !chunk(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)), why)) {
            return false;
        }
    }
    return true;
}

// Calls visit for each member of an archive in order (a compressed image is one member without
// a name): the reader stands at the member's data, `file` says whether it has any. What a visit
// leaves unread is passed over: by the library when the archive gives the member's size (which
// counts against the budget when it is declared), read and counted here when it does not.
// Returns the kind (None, without a visit, when the file is not an archive), or nullopt with
// the reason when the archive cannot be read or a visit fails.
using Visit = std::function<bool(Reader& r, ArchiveMember& member, bool file, Budget& budget,
                                 std::string& why)>;
std::optional<ArchiveKind> VisitMembers(const std::filesystem::path& path, const Visit& visit,
                                        std::string& why) {
    Reader r;
    archive_entry* entry = nullptr;
    bool empty = false;
    std::optional<ArchiveKind> kind = Start(r, path, entry, empty, why);
    if (!kind || *kind == ArchiveKind::None || empty) {
        return kind;
    }
    if (archive_read_has_encrypted_entries(r.get()) > 0) {
        why = "the archive is encrypted";
        return std::nullopt;
    }
    Budget budget;
    std::size_t count = 0;
    for (;;) {
        ArchiveMember m = Describe(entry, *kind);
        bool file = IsFile(entry, *kind);
        if (++count > kMaxArchiveMembers) {
            why = "the archive has more than " + std::to_string(kMaxArchiveMembers) + " members";
            return std::nullopt;
        }
        if (file && m.size > kMaxImageBytes) {
            why = "a member is larger than 512 MB";
            return std::nullopt;
        }
        if (!budget.Declare(m.size, why) || !visit(r, m, file, budget, why)) {
            return std::nullopt;
        }
        if (*kind == ArchiveKind::CompressedImage) {
            return kind;
        }
        if (file && archive_entry_size_is_set(entry) == 0 &&
            !ReadData(r, m, budget, kMaxImageBytes, false, nullptr, why)) {
            return std::nullopt;
        }
        int status = archive_read_next_header(r.get(), &entry);
        if (status == ARCHIVE_EOF) {
            return kind;
        }
        if (status < ARCHIVE_WARN) {
            why = r.error();
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<ArchiveListing> ListArchive(const std::filesystem::path& path, std::size_t headBytes,
                                          const ImageTest& isImage, std::string& why) {
    ArchiveListing listing;
    std::optional<ArchiveKind> kind = VisitMembers(
        path,
        [&](Reader& r, ArchiveMember& m, bool file, Budget& budget, std::string& error) {
            if (file && m.hardlink.empty() && headBytes > 0) {
                std::vector<std::byte> head;
                Chunk keep = [&](std::span<const std::byte> piece, std::string&) {
                    head.insert(head.end(), piece.begin(), piece.end());
                    return true;
                };
                if (!ReadData(r, m, budget, headBytes, true, keep, error)) {
                    return false;
                }
                m.image = isImage(head, m.size);
            }
            if (file || m.directory) {
                listing.members.push_back(std::move(m));
            }
            return true;
        },
        why);
    if (!kind) {
        return std::nullopt;
    }
    listing.kind = *kind;
    return listing;
}

bool ReadArchiveMembers(
    const std::filesystem::path& path, const std::function<bool(const ArchiveMember&)>& want,
    const std::function<bool(const ArchiveMember&, std::span<const std::byte>, std::string&)>& take,
    std::string& why) {
    std::optional<ArchiveKind> kind = VisitMembers(
        path,
        [&](Reader& r, ArchiveMember& m, bool file, Budget& budget, std::string& error) {
            if (!file || !want(m)) {
                return true;
            }
            Chunk piece = [&](std::span<const std::byte> data, std::string& e) {
                return take(m, data, e);
            };
            return ReadData(r, m, budget, kMaxImageBytes, false, piece, error);
        },
        why);
    if (kind && *kind == ArchiveKind::None) {
        why = "not an archive";
        return false;
    }
    return kind.has_value();
}

}  // namespace dos::image
