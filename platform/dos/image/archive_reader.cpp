#include "platform/dos/image/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include "platform/dos/image/disk_image.h"

namespace dos::image {

namespace {

// The whole of what one archive may unpack to, to stop archives that expand without end.
inline constexpr uint64_t kMaxArchiveBytes = uint64_t{1} << 30;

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
    }
    m.size = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0
                 ? static_cast<uint64_t>(archive_entry_size(entry))
                 : 0;
    m.mtime = archive_entry_mtime_is_set(entry) != 0 ? archive_entry_mtime(entry) : 0;
    return m;
}

bool IsFile(archive_entry* entry, ArchiveKind kind) {
    return kind == ArchiveKind::CompressedImage || archive_entry_filetype(entry) == AE_IFREG;
}

// Reads a member's data, up to limit bytes (more is an error unless stopAtLimit).
bool ReadData(Reader& r, uint64_t limit, bool stopAtLimit, std::vector<std::byte>& out,
              uint64_t& total, std::string& why) {
    std::byte buffer[64 * 1024];
    for (;;) {
        la_ssize_t n = archive_read_data(r.get(), buffer, sizeof buffer);
        if (n < 0) {
            why = r.error();
            return false;
        }
        if (n == 0) {
            return true;
        }
        total += static_cast<uint64_t>(n);
        if (total > kMaxArchiveBytes) {
            why = "the archive unpacks to more than 1 GB";
            return false;
        }
        uint64_t room = limit - std::min<uint64_t>(limit, out.size());
        if (static_cast<uint64_t>(n) > room) {
            if (stopAtLimit) {
                out.insert(out.end(), buffer, buffer + room);
                return true;
            }
            why = "a member is larger than 512 MB";
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
}

// Calls visit for each member of an archive in order (a compressed image is one member without
// a name): the reader stands at the member's data, `file` says whether it has any. Returns the
// kind (None, without a visit, when the file is not an archive), or nullopt with the reason
// when the archive cannot be read or a visit fails.
using Visit = std::function<bool(Reader& r, ArchiveMember& member, bool file, uint64_t& total,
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
    uint64_t total = 0;
    for (;;) {
        ArchiveMember m = Describe(entry, *kind);
        if (!visit(r, m, IsFile(entry, *kind), total, why)) {
            return std::nullopt;
        }
        if (*kind == ArchiveKind::CompressedImage) {
            return kind;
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
                                          std::string& why) {
    ArchiveListing listing;
    std::optional<ArchiveKind> kind = VisitMembers(
        path,
        [&](Reader& r, ArchiveMember& m, bool file, uint64_t& total, std::string& error) {
            if (file && headBytes > 0 && !ReadData(r, headBytes, true, m.head, total, error)) {
                return false;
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
    const std::function<void(const ArchiveMember&, std::vector<std::byte>)>& take,
    std::string& why) {
    std::optional<ArchiveKind> kind = VisitMembers(
        path,
        [&](Reader& r, ArchiveMember& m, bool file, uint64_t& total, std::string& error) {
            if (!file || !want(m)) {
                return true;
            }
            std::vector<std::byte> data;
            if (!ReadData(r, kMaxImageBytes, false, data, total, error)) {
                return false;
            }
            take(m, std::move(data));
            return true;
        },
        why);
    if (kind && *kind == ArchiveKind::None) {
        why = "not an archive";
        return false;
    }
    return kind.has_value();
}

}  // namespace dos::image
