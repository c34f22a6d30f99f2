#include "install/transfer/special_files.h"

#include <optional>

#include "install/script/messages.h"
#include "install/transfer/list_archive.h"
#include "install/transfer/partial_file.h"
#include "install/transfer/special_header.h"
#include "install/transfer/unpack_file.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"

namespace install {

namespace {

constexpr std::string_view kLocalCopyPrefix = "SPC";
constexpr std::string_view kMembersPrefix = "PCK";

// The local copy of a special file; deleted when the operation ends, however it ends.
class LocalCopy {
  public:
    LocalCopy() = default;
    ~LocalCopy() {
        if (!path_.empty()) {
            dos::Remove(path_);
        }
    }
    LocalCopy(const LocalCopy&) = delete;
    LocalCopy& operator=(const LocalCopy&) = delete;
    void Keep(std::string path) { path_ = std::move(path); }
    // Deletes the copy now, once nothing is to be read from it any more.
    void Drop() {
        if (!path_.empty()) {
            dos::Remove(path_);
            path_.clear();
        }
    }
    bool exists() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The temporary directory of a type 4 archive's members; its files and the directory itself
// go when the operation ends.
class MemberDirectory {
  public:
    explicit MemberDirectory(std::string path) : path_(std::move(path)) {}
    ~MemberDirectory() {
        dos::FindData found;
        for (int r = dos::FindFirst(path_ + "\\*.*", dos::kAttrNormal, found); r == 0;
             r = dos::FindNext(found)) {
            dos::Remove(path_ + "\\" + found.name);
        }
        dos::RemoveDirectory(path_);
    }
    MemberDirectory(const MemberDirectory&) = delete;
    MemberDirectory& operator=(const MemberDirectory&) = delete;
    std::string WithBackslash() const { return path_ + "\\"; }

  private:
    std::string path_;
};

std::optional<uint32_t> FreeSpaceOf(char letter) {
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
    if (drive < 1 || drive > 26) {
        return std::nullopt;
    }
    return dos::FreeSpace(drive);
}

// Copies the special file to a local temporary file when the temporary drive has room for it
// (and for its expanded form, when that goes to the same drive). 0 when the free space cannot
// be asked or the copy fails; 1 otherwise, with `local` set when a copy was made.
int MakeLocalCopy(TransferContext& c, std::string_view source, std::string_view destination,
                  const SpecialHeader& header, LocalCopy& local) {
    std::optional<std::string> temp = win::GetTempFileName(0, kLocalCopyPrefix, 0);
    if (!temp || temp->empty()) {
        return 1;  // no temporary file to be had: read the diskette directly
    }
    const std::optional<uint32_t> freeBytes = FreeSpaceOf((*temp)[0]);
    if (!freeBytes) {
        dos::Remove(*temp);
        return 0;
    }
    uint64_t needed = header.packedLength;
    if (!destination.empty() && destination[0] == (*temp)[0]) {
        needed += header.expandedSize();
    }
    if (needed >= *freeBytes) {
        dos::Remove(*temp);
        return 1;
    }
    // Written in place: the temporary file is no final name (and its listing must stay true).
    if (CopyToPath(c, source, *temp, *temp, CopyWhole) != 1) {
        dos::Remove(*temp);
        return 0;
    }
    local.Keep(*temp);
    return 1;
}

int16_t InstallArchiveOfPackedFiles(TransferContext& c, std::string_view archive,
                                    std::string& destination, const SpecialHeader& header) {
    std::string made;
    if (MakeTempDirectory(c.script, 0, kMembersPrefix, made) < 0) {
        return 0;
    }
    MemberDirectory members(made);
    TransferContext toTemporary = c;  // the packed members are not yet what is installed
    toTemporary.installed = {};
    const int32_t extracted = ExtractListArchive(toTemporary, archive, members.WithBackslash());
    int32_t unpacked = 0;
    if (extracted > 0) {
        CutToDirectory(destination);
        unpacked = UnpackEachFile(c, members.WithBackslash(), destination, header);
    }
    return extracted == -1 || unpacked == -1 ? 0 : 1;
}

}  // namespace

void CutToDirectory(std::string& path) {
    const std::size_t slash = path.rfind('\\');
    if (slash != std::string::npos) {
        path.resize(slash + 1);
    } else if (path.size() > 2) {
        path.resize(2);
    }
}

int16_t InstallSpecialFile(TransferContext& c, SplitState& split, const FileRecord& record,
                           std::string_view source, std::string& destination) {
    if (source.size() >= kSpecialPathSize) {
        ReportError(c.script, ErrorCode::CannotOpenInput, {source});
        return 0;
    }
    std::string working(source);
    SpecialHeader header;
    if (ReadSpecialHeader(c.script, working, header) != 1) {
        return 0;
    }
    if (header.version() != kSpecialVersion) {
        ReportError(c.script, ErrorCode::IncompatibleVersion,
                    {Text(record.Source), int{header.version()}});
        return 0;
    }
    const uint8_t type = header.fileType();
    if (!IsSpecialFileType(type)) {
        ReportError(c.script, ErrorCode::UnknownFileType, {Text(record.Source), int{type}});
        return 0;
    }
    if (type == kSplitFile || type == kSplitPackedFile) {
        return InstallSplitSegment(c, split, record, working, destination, header);
    }

    LocalCopy local;
    if (MakeLocalCopy(c, working, destination, header, local) != 1) {
        return 0;
    }
    if (local.exists()) {
        working = local.path();
    }
    if (type == kPackedFile) {
        if (UnpackFile(c, working, destination, header) != 1) {
            return 0;
        }
        c.Installed(destination, type);
        return 1;
    }
    // The members of a list archive are told as of the archive's own type.
    TransferContext members = c;
    if (c.installed) {
        members.installed = [&c, type](std::string_view path, uint8_t) { c.Installed(path, type); };
    }
    if (type == kPackedListArchive) {
        // The unpacked archive is read from a partial file beside the destination path as
        // given, which never takes that name and goes when the members are out.
        PartialFile unpacked;
        if (!unpacked.Begin(destination)) {
            ReportError(c.script, ErrorCode::CannotOpenOutput, {destination});
            return 0;
        }
        const std::string shown = destination;
        if (UnpackToPath(c, working, working, unpacked.path(), shown, header) != 1) {
            return 0;
        }
        local.Drop();
        CutToDirectory(destination);
        return ExtractListArchive(members, unpacked.path(), destination, shown) >= 0 ? 1 : 0;
    }
    if (type == kListArchive) {
        CutToDirectory(destination);
        return ExtractListArchive(members, working, destination) >= 0 ? 1 : 0;
    }
    return InstallArchiveOfPackedFiles(c, working, destination, header);
}

}  // namespace install
