/*
 * Serves a read-only diskette volume through the Drive interface. Locate walks the volume one
 * component at a time and leaves the stored names, the entry and its flags in a Resolved;
 * Describe, CheckOpen, OpenFile and Search work from that result, so it has to come first. An open
 * ImageFile shares the volume with the drive and keeps its own position. Calls that would change
 * the diskette fail with WriteProtect, and read errors of the volume go through Damaged, which
 * reports ReadFault.
 */
#include "platform/dos/image_drive.h"

#include <cstdint>

#include "platform/dos/file_system_impl.h"

namespace dos::detail {

// Looks up a longer prefix in each round. For A\B\C.TXT with B missing, the round after B returns
// early with exists and parentExists both false; with only C.TXT missing, parentExists was set
// before its lookup and exists stays false.
ImageEntry ImageDrive::Locate(const std::vector<std::string>& parts) const {
    ImageEntry out;
    out.parts = parts;
    std::vector<std::string> prefix;
    image::VolumeEntry current;
    image::VolumeStatus status = volume_->Find(prefix, current);  // the root
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Status and entry are still those of the component before, so this stops at a missing
        // directory or at a file used as one, and tells a read error from plain absence.
        if (status != image::VolumeStatus::Ok || !current.isDirectory()) {
            out.damaged = status == image::VolumeStatus::ReadError;
            return out;
        }
        if (i + 1 == parts.size()) {
            out.parentExists = true;
        }
        prefix.push_back(parts[i]);
        status = volume_->Find(prefix, current);
        if (status == image::VolumeStatus::Ok) {
            out.parts[i] = current.name;  // the stored spelling
            prefix.back() = current.name;
        }
    }
    if (parts.empty()) {
        out.parentExists = true;
    }
    if (status == image::VolumeStatus::Ok) {
        out.exists = true;
        out.entry = current;
    } else {
        out.damaged = status == image::VolumeStatus::ReadError;
    }
    return out;
}

}  // namespace dos::detail

namespace dos::detail {

namespace {

constexpr unsigned kAccessMask = 0x0003;

// A read of damaged media: the DOS error, and the volume's reason kept for the run's record.
bool Damaged(const std::string& name, const image::Volume& volume) {
    if (!volume.problem().empty()) {
        // Its names come from the image: control characters are shown as \xNN.
        std::string problem;
        for (char c : volume.problem()) {
            // A plain char may be negative, and then bytes from 0x80 up would compare below 0x20
            // and index kHex wrongly.
            auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7F) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                // The high and low halves each give one digit: 0x1B becomes \x1B.
                problem += {'\\', 'x', kHex[b >> 4], kHex[b & 0x0F]};
            } else {
                problem += c;
            }
        }
        NoteMediaProblem(name + ": " + problem);
    }
    return Fail(Error::ReadFault);
}

// A file of a diskette image, read through its volume (which it keeps while it is open, so
// that the diskette may be taken out meanwhile).
class ImageFile final : public DriveFile {
  public:
    // Members are initialized in the order they are declared, so volume_ is set before file_ uses
    // it; the parameter of that name has been moved from by then.
    ImageFile(std::shared_ptr<const image::Volume> volume, std::string name,
              const image::VolumeEntry& entry)
        : volume_(std::move(volume)), name_(std::move(name)), file_(volume_->OpenFile(entry)) {}

    int64_t Read(std::span<std::byte> buffer) override {
        std::optional<std::size_t> got =
            volume_->Read(file_, static_cast<uint64_t>(position_), buffer);
        if (!got) {
            Damaged(name_, *volume_);
            return -1;
        }
        position_ += static_cast<int64_t>(*got);
        return static_cast<int64_t>(*got);
    }
    int64_t Write(std::span<const std::byte>, bool&) override {
        Fail(Error::WriteProtect);
        return -1;
    }
    int64_t Seek(int64_t offset, Whence whence) override {
        int64_t to = SeekPosition(position_, int64_t{file_.entry.size}, offset, whence);
        if (to >= 0) {
            position_ = to;
        }
        return to;
    }
    int64_t Position() override { return position_; }
    int64_t Length() override { return file_.entry.size; }
    bool Truncate(int64_t) override { return Fail(Error::WriteProtect); }
    bool Flush() override { return true; }  // nothing of an image is written
    bool Close() override { return true; }

  private:
    std::shared_ptr<const image::Volume> volume_;
    std::string name_;
    image::VolumeFile file_;
    int64_t position_ = 0;
};

}  // namespace

bool ImageDrive::Locate(const std::vector<std::string>& parts, Resolved& r) {
    ImageEntry found = Locate(parts);
    if (found.damaged) {
        return Damaged(name_, *volume_);
    }
    r.parts = std::move(found.parts);
    r.exists = found.exists;
    r.parentExists = found.parentExists;
    r.imageEntry = found.entry;
    return true;
}

bool ImageDrive::Describe(const Resolved& r, EntryInfo& info) const {
    // A write-protected diskette: nothing on it is writable.
    info = EntryInfo{};
    info.kind =
        r.isRoot || r.imageEntry.isDirectory() ? EntryInfo::Kind::Directory : EntryInfo::Kind::File;
    info.readOnly = true;
    info.size = r.imageEntry.size;
    return true;
}

// The write checks come first: a missing file opened with kCreate gives WriteProtect, and without
// it NotFound. kCreate passes for an existing file that is opened only for reading.
bool ImageDrive::CheckOpen(const Resolved& r, unsigned flags) const {
    // For reading only, as a write-protected diskette allows.
    if ((flags & kAccessMask) != kRead || (flags & kTruncate) || (!r.exists && (flags & kCreate))) {
        return Fail(Error::WriteProtect);
    }
    if (!r.exists) {
        return Fail(Error::NotFound);
    }
    if (r.isRoot || r.imageEntry.isDirectory()) {
        return Fail(Error::Denied);
    }
    return true;
}

// Relies on CheckOpen having passed, as the entry is opened without a look at r.exists or the
// flags.
std::unique_ptr<DriveFile> ImageDrive::OpenFile(FileSystem::Impl&, const Resolved& r, unsigned) {
    return std::make_unique<ImageFile>(volume_, name_, r.imageEntry);
}

bool ImageDrive::MakeDirectory(const Resolved&) {
    return Fail(Error::WriteProtect);
}

bool ImageDrive::RemoveDirectory(const Resolved&) {
    return Fail(Error::WriteProtect);
}

bool ImageDrive::Remove(const Resolved&, int64_t&) {
    return Fail(Error::WriteProtect);
}

bool ImageDrive::Rename(const Resolved&, const Resolved&, const std::string&, bool, int64_t&) {
    return Fail(Error::WriteProtect);
}

// An exact comparison is enough because Locate has put the stored spelling into the parts. Two
// missing paths are not the same entry.
bool ImageDrive::SameEntry(const Resolved& a, const Resolved& b) const {
    return a.exists && b.exists && a.parts == b.parts;
}

bool ImageDrive::SetReadOnly(const Resolved&, bool) {
    return Fail(Error::WriteProtect);
}

bool ImageDrive::Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                        std::vector<FindData>& out) const {
    // Hidden and system files are listed only when asked for, as DOS lists them.
    if (!dir.exists || !(dir.isRoot || dir.imageEntry.isDirectory())) {
        return Fail(Error::NotFound);
    }
    std::vector<image::VolumeEntry> listed;
    if (volume_->List(dir.parts, listed) != image::VolumeStatus::Ok) {
        return Damaged(name_, *volume_);
    }
    constexpr uint8_t kShown =
        kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;
    for (const image::VolumeEntry& e : listed) {
        // A search for the label alone lists nothing here, and names that are not valid 8.3 names
        // are left out whatever the pattern.
        if (attrib == kAttrLabel || !IsValidName83(e.name) || !MatchesPattern(pattern, e.name)) {
            continue;
        }
        // Each hidden or system bit of an entry must be in attrib too: an entry with both is
        // skipped when only kAttrHidden is asked for.
        if ((e.isDirectory() && (attrib & kAttrDirectory) == 0) ||
            (e.attrib & (kAttrHidden | kAttrSystem) & ~attrib) != 0) {
            continue;
        }
        FindData entry;
        entry.name = e.name;
        entry.attrib = static_cast<uint8_t>(e.attrib & kShown);
        entry.size = e.size;
        entry.time = e.time;
        entry.date = e.date;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace dos::detail
