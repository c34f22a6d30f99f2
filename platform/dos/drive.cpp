// What every kind of drive that can be changed checks alike.
#include "platform/dos/drive.h"

#include <cstdint>

#include "platform/dos/file_system_impl.h"

namespace dos::detail {

namespace {
// kRead is 0 and has no bit to test, so the access mode must be masked out and compared.
constexpr unsigned kAccessMask = 0x0003;
}  // namespace

bool Drive::CheckOpen(const Resolved& r, unsigned flags) const {
    const bool wantWrite = (flags & kAccessMask) != kRead;
    // Tested first, so a write to a missing file here gives WriteProtect, not NotFound; kCreate
    // alone passes when the file exists.
    if (r.writeProtected &&
        (wantWrite || (flags & kTruncate) || (!r.exists && (flags & kCreate)))) {
        return Fail(Error::WriteProtect);
    }
    if (r.exists) {
        if (r.isRoot) {
            return Fail(Error::Denied);
        }
        if ((flags & kCreate) && (flags & kExclusive)) {
            EntryInfo info;
            // A directory, or an entry whose description is itself refused, gives Denied; any
            // other taken name gives Exists.
            bool denied = Describe(r, info) ? info.isDirectory() : LastError() == Error::Denied;
            return Fail(denied ? Error::Denied : Error::Exists);
        }
    } else if (!(flags & kCreate) || !r.parentExists) {
        return Fail(Error::NotFound);
    }
    // Success does not rule out a directory or a read-only file: without kExclusive neither was
    // looked at.
    return true;
}

int64_t SeekPosition(int64_t position, int64_t length, int64_t offset, Whence whence) {
    int64_t base = whence == Whence::Begin ? 0 : whence == Whence::Current ? position : length;
    // Tested before adding, since signed overflow is undefined: from base 10, offset -11 fails and
    // -10 gives 0.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
        Fail(Error::Invalid);
        return -1;
    }
    return base + offset;
}

int64_t MovePosition(int64_t& position, int64_t length, int64_t offset, Whence whence) {
    const int64_t to = SeekPosition(position, length, offset, whence);
    // A failed seek leaves the position untouched; 0 is a valid result.
    if (to >= 0) {
        position = to;
    }
    return to;
}

bool Drive::Exchange(const Resolved&, const Resolved&, bool& exchanged) {
    exchanged = false;  // replaced as ever
    return true;
}

bool Drive::FlushDirectory(const Resolved&) {
    return true;  // nothing to write through
}

std::optional<std::filesystem::path> Drive::HostPath(const Resolved&) const {
    Fail(Error::NotFound);  // a file that is no host file
    return std::nullopt;
}

}  // namespace dos::detail
