// OpenFile, the file search by name and the _l file calls.

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/machine/machine.h"

namespace win {

namespace {

// OFSTRUCT's path buffer holds 128 bytes with the terminator.
constexpr std::size_t kMaxPathName = 127;
constexpr std::string_view kSystemSubdirectory = "SYSTEM";
// The low two bits of a style hold the access; the other flags are masked off before DosAccess
// compares.
constexpr unsigned kAccessMask = 0x0003;

// A drive, or either kind of slash, makes a name more than bare: "A:X.TXT" and "SUB/X.TXT" are not
// looked for in the search directories.
bool IsBareName(std::string_view name) {
    return name.find_first_of(":\\/") == std::string_view::npos;
}

bool IsFile(std::string_view path) {
    return dos::Exists(path) && !dos::IsDirectory(path);
}

// The directories a bare name is looked for in, after the working directory.
std::vector<std::string> SearchDirectories() {
    // The order matters, as SearchFile takes the first match: the Windows directory, its system
    // subdirectory, then the configured path.
    const KernelConfig& config = machine::Current().kernel().config();
    const std::string windows = GetWindowsDirectory();
    const std::string system = JoinDosPath(windows, kSystemSubdirectory);
    std::vector<std::string> dirs = {windows, system};
    if (config.searchPath.empty()) {
        return dirs;
    }
    dirs.insert(dirs.end(), config.searchPath.begin(), config.searchPath.end());
    return dirs;
}

uint16_t ErrorCode() {
    return static_cast<uint16_t>(dos::LastError());
}

// The full path of a name, fitting OFSTRUCT; nullopt (and errorCode set) otherwise.
std::optional<std::string> FullPathFor(std::string_view name, OFSTRUCT& of) {
    std::optional<std::string> full = dos::FullPath(name);
    if (!full || full->size() > kMaxPathName) {
        of.pathName.clear();
        of.errorCode = static_cast<uint16_t>(dos::Error::Invalid);
        return std::nullopt;
    }
    return full;
}

// Any other value of the two bits, including both set, opens for reading.
unsigned DosAccess(unsigned style) {
    switch (style & kAccessMask) {
        case OF_WRITE:
            return dos::kWrite;
        case OF_READWRITE:
            return dos::kReadWrite;
        default:
            return dos::kRead;
    }
}

}  // namespace

// The name is first resolved as it stands, which for a bare name means the working directory. A
// name with a path is tried at that one place only.
std::optional<std::string> SearchFile(std::string_view fileName) {
    std::optional<std::string> here = dos::FullPath(fileName);
    if (here && IsFile(*here)) {
        return here;
    }
    if (!IsBareName(fileName)) {
        return std::nullopt;
    }
    for (const std::string& dir : SearchDirectories()) {
        std::optional<std::string> candidate = dos::FullPath(JoinDosPath(dir, fileName));
        if (candidate && IsFile(*candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The order of the style tests decides when flags are combined: parse, create, delete, then search
// and open. of.pathName holds the name's own full path until the search finds the file, so it
// keeps that path on a not-found error. A result of 0 means success with no file left open.
HFILE OpenFile(std::string_view fileName, OFSTRUCT& of, unsigned style) {
    of.errorCode = 0;
    std::optional<std::string> full = FullPathFor(fileName, of);
    if (!full) {
        return HFILE_ERROR;
    }
    of.pathName = *full;
    if (style & OF_PARSE) {
        return 0;
    }
    // Comes before the search, so a new file is made where the name points and not over a namesake
    // in a search directory.
    if (style & OF_CREATE) {
        dos::Handle h = dos::Create(*full);
        if (h == dos::kNoHandle) {
            of.errorCode = ErrorCode();
            return HFILE_ERROR;
        }
        if (style & OF_EXIST) {
            dos::Close(h);
            return 0;
        }
        return h;
    }
    if (style & OF_DELETE) {
        // Only the file the name gives in the working directory is deleted, never one that
        // the search would find elsewhere.
        if (!dos::Remove(*full)) {
            of.errorCode = ErrorCode();
            return HFILE_ERROR;
        }
        return 0;
    }
    std::optional<std::string> found = SearchFile(fileName);
    if (!found) {
        of.errorCode = static_cast<uint16_t>(dos::Error::NotFound);
        return HFILE_ERROR;
    }
    // The name's own path fitted, but a search directory can be longer: 120 characters, a
    // separator and README.TXT make 131, over the 127 allowed.
    if (found->size() > kMaxPathName) {
        of.errorCode = static_cast<uint16_t>(dos::Error::Invalid);
        return HFILE_ERROR;
    }
    of.pathName = *found;
    dos::Handle h = dos::Open(*found, DosAccess(style));
    if (h == dos::kNoHandle) {
        of.errorCode = ErrorCode();
        return HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        dos::Close(h);
        return 0;
    }
    return h;
}

int64_t _lread(HFILE h, std::span<std::byte> buffer) {
    return dos::Read(h, buffer);
}

int64_t _lwrite(HFILE h, std::span<const std::byte> data) {
    return dos::Write(h, data);
}

int64_t _llseek(HFILE h, int64_t offset, int origin) {
    // Checked before the cast, so that no value outside 0 to 2 reaches dos::Seek as a dos::Whence.
    if (origin < 0 || origin > 2) {
        return -1;
    }
    return dos::Seek(h, offset, static_cast<dos::Whence>(origin));
}

HFILE _lclose(HFILE h) {
    return dos::Close(h) ? 0 : HFILE_ERROR;
}

}  // namespace win
