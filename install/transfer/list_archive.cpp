/*
 * Splits a list archive into files and unpacks directories of packed files. Extraction takes two
 * passes: the text up to the separator goes chunk by chunk into a temporary list file, then that
 * file is read back a line at a time while the archive handle supplies the contents. One archive
 * handle serves all members and is never repositioned between them, so the order of the lines must
 * be the order of the data. Each member passes through a partial file and is reported as installed
 * only after its rename. The directory unpacker can then run over members extracted this way.
 */
#include "install/transfer/list_archive.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "install/script/messages.h"
#include "install/transfer/partial_file.h"
#include "install/transfer/unpack_file.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"

namespace install {

namespace {

constexpr std::string_view kListPrefix = "INS";
constexpr std::size_t kListReadBlock = 512;

// The list file, read back line by line as a text stream does: a CR before an LF is dropped,
// and a line longer than the limit comes in pieces.
class ListLines {
  public:
    explicit ListLines(dos::Handle h) : h_(h) {}
    // The next line, its LF included, at most kListLineLimit - 1 characters; false at the end.
    bool Next(std::string& line) {
        // Only a call that finds no character at all returns false, so a last line without an LF
        // is still delivered.
        line.clear();
        while (line.size() < kListLineLimit - 1) {
            const std::optional<char> c = Get();
            if (!c) {
                break;
            }
            if (*c == '\r') {
                const std::optional<char> after = Peek();
                if (after && *after == '\n') {
                    // The CR is skipped without counting towards the limit, and the LF is taken on
                    // the next turn. A CR followed by anything else stays in the line.
                    continue;
                }
            }
            line.push_back(*c);
            if (*c == '\n') {
                break;
            }
        }
        return !line.empty();
    }

  private:
    std::optional<char> Peek() {
        if (pos_ == end_ && !Fill()) {
            return std::nullopt;
        }
        // The character is returned by value, so a CR in the last byte of a block survives the
        // refill that looking for its LF causes.
        return static_cast<char>(buffer_[pos_]);
    }
    std::optional<char> Get() {
        std::optional<char> c = Peek();
        if (c) {
            ++pos_;
        }
        return c;
    }
    // A read error and the end of the file look alike here: both leave the buffer empty and end
    // the text.
    bool Fill() {
        const int64_t n = dos::Read(h_, buffer_);
        pos_ = 0;
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        return end_ != 0;
    }

    dos::Handle h_;
    std::array<std::byte, kListReadBlock> buffer_{};
    // The bytes from pos_ up to end_ are still unread; when the two are equal the next Peek
    // refills.
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

bool IsBlank(char c) {
    // The cast matters because isspace is undefined for negative values, which a signed char above
    // 127 would give. CR and LF count as blanks.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

struct ListedMember {
    std::string name;
    int32_t size = 0;
};

// A name (no blanks in it), blank space and a decimal size; nothing when the line does not
// yield both, or the size is negative or does not fit 32 bits.
std::optional<ListedMember> ParseListLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    const std::size_t nameStart = i;
    while (i < line.size() && !IsBlank(line[i])) {
        ++i;
    }
    if (i == nameStart) {
        return std::nullopt;
    }
    ListedMember m;
    m.name = std::string(line.substr(nameStart, i - nameStart));
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    if (i < line.size() && line[i] == '+') {
        ++i;
    }
    const std::size_t digitsStart = i;
    int64_t size = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0) {
        size = size * 10 + (line[i] - '0');
        // Checked after every digit, so the 64-bit value never exceeds ten times INT32_MAX plus 9
        // and cannot overflow, however many digits follow.
        if (size > INT32_MAX) {
            return std::nullopt;
        }
        ++i;
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    m.size = static_cast<int32_t>(size);
    return m;
}

// Compares full paths without regard to letter case, so different spellings of one path match. A
// path that cannot be resolved counts as different. The lengths must be equal first, because
// std::equal reads as many characters of the second as the first has.
bool SameFile(std::string_view a, std::string_view b) {
    const std::optional<std::string> fa = dos::FullPath(a);
    const std::optional<std::string> fb = dos::FullPath(b);
    if (!fa || !fb || fa->size() != fb->size()) {
        return false;
    }
    return std::equal(fa->begin(), fa->end(), fb->begin(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// Deletes the list file when extraction ends, however it ends.
class ListFile {
  public:
    explicit ListFile(std::string path) : path_(std::move(path)) {}
    ~ListFile() {
        // Closed before the removal: the member's own destructor would run only after this body,
        // with the file still open when it is deleted.
        file.reset();
        dos::Remove(path_);
    }
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;
    const std::string& path() const { return path_; }
    dos::File file;

  private:
    std::string path_;
};

}  // namespace

bool IsPlainMemberName(std::string_view name) {
    return dos::IsValidName83(name);
}

int32_t ExtractListArchive(TransferContext& c, std::string_view archive, std::string_view directory,
                           std::string_view shownArchive) {
    const std::string_view shown = shownArchive.empty() ? archive : shownArchive;
    std::optional<std::string> listName = win::GetTempFileName(0, kListPrefix, 0);
    if (!listName) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {win::GetTempDirectory()});
        return -1;
    }
    // Takes charge of the name before the open, so every return below, a failed open included,
    // removes the temporary file.
    ListFile list(*listName);
    list.file.reset(dos::Open(list.path(), dos::kReadWrite | dos::kCreate | dos::kTruncate));
    if (!list.file) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {list.path()});
        return -1;
    }
    const std::string base(directory);
    if (base.size() >= kMemberPathSize) {
        ReportError(c.script, ErrorCode::BadPackedHeader, {shown});
        return -1;
    }

    dos::File in(dos::Open(archive, dos::kRead));
    if (!in) {
        ReportError(c.script, ErrorCode::CannotOpenInput, {shown});
        return -1;
    }
    dos::Seek(in.get(), static_cast<int64_t>(kSpecialHeaderBytes), dos::Whence::Begin);
    // Offset in the archive of the next list byte not yet accounted for; once the separator is
    // found it is the separator's own offset.
    int64_t position = static_cast<int64_t>(kSpecialHeaderBytes);

    // The member list, up to the separator, into the list file.
    for (bool found = false; !found;) {
        std::array<std::byte, kListChunk> chunk{};
        const int64_t n = dos::Read(in.get(), chunk);
        if (n <= 0) {
            ReportError(c.script, ErrorCode::BadPackedHeader, {shown});
            return -1;
        }
        const auto read = std::span(chunk).first(static_cast<std::size_t>(n));
        const auto bar = std::find(read.begin(), read.end(), std::byte{kListSeparator});
        found = bar != read.end();
        // Without a separator, bar is the end of the chunk and the whole chunk belongs to the
        // list.
        const auto before = static_cast<std::size_t>(bar - read.begin());
        position += static_cast<int64_t>(before);
        if (c.pump() != 0) {
            return -1;
        }
        if (dos::Write(list.file.get(), read.first(before)) != static_cast<int64_t>(before)) {
            ReportError(c.script, ErrorCode::DiskFull, {list.path()});
            return -1;
        }
    }

    dos::Seek(list.file.get(), 0, dos::Whence::Begin);
    // The last chunk usually read past the separator into the first member, so the handle goes
    // back. With a full first chunk of 127 bytes and the separator at index 20 of the second,
    // position is 8 + 127 + 20 = 155 and the contents start at 156.
    dos::Seek(in.get(), position + 1, dos::Whence::Begin);
    ListLines lines(list.file.get());
    int32_t written = 0;
    for (std::string line; lines.Next(line);) {
        const std::optional<ListedMember> member = ParseListLine(line);
        // The sum may reach 263 at most, which leaves one place for the terminator. A blank line
        // in the list also fails here, as it holds no name.
        if (!member || !IsPlainMemberName(member->name) ||
            base.size() + member->name.size() >= kMemberPathSize) {
            ReportError(c.script, ErrorCode::BadPackedHeader, {shown});
            return -1;
        }
        const std::string path = base + member->name;
        if (SameFile(path, archive) || SameFile(path, list.path()) ||
            SameFile(path, shownArchive)) {
            // The member would be written over the archive (or its list) while it is read.
            ReportError(c.script, ErrorCode::BadPackedHeader, {shown});
            return -1;
        }
        // Declared before out, so on an early return out is closed first and the partial file is
        // deleted afterwards.
        PartialFile partial;
        dos::File out;
        if (partial.Begin(path)) {
            // Opened without kCreate, since Begin has already made the file.
            out.reset(dos::Open(partial.path(), dos::kWrite | dos::kTruncate));
        }
        if (!out) {
            ReportError(c.script, ErrorCode::CannotOpenOutput, {path});
            return -1;
        }
        const int32_t copied = CopyBytes(c, path, in.get(), out.get(), member->size);
        // Nothing is reported here: CopyBytes has already given its error, or the user cancelled.
        if (copied == -1) {
            return -1;
        }
        // The file must be closed before Commit renames it.
        out.reset();
        if (copied < member->size) {
            // The archive ends inside this member: it is damaged, and the member is not written.
            ReportError(c.script, ErrorCode::BadPackedHeader, {shown});
            return -1;
        }
        if (!partial.Commit()) {
            ReportError(c.script, ErrorCode::CannotOpenOutput, {path});
            return -1;
        }
        out.reset();
        c.Installed(path, kListArchive);
        ++written;
    }
    return written;
}

int32_t UnpackEachFile(TransferContext& c, std::string_view from, std::string_view to,
                       const SpecialHeader& header) {
    const std::string fromDir(from);
    const std::string toDir(to);
    dos::FindData found;
    int32_t unpacked = 0;
    // Names are simply appended to both directories, hence their closing backslash. The first
    // failure ends the loop, and files unpacked before it stay in place.
    for (int r = dos::FindFirst(fromDir + "*.*", dos::kAttrNormal, found); r == 0;
         r = dos::FindNext(found)) {
        if (UnpackFile(c, fromDir + found.name, toDir + found.name, header) != 1) {
            return -1;
        }
        c.Installed(toDir + found.name, header.fileType());
        ++unpacked;
    }
    return unpacked;
}

}  // namespace install
