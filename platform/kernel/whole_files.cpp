// Reading a file whole and replacing it whole, through the file services.
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel_impl.h"

namespace win {

std::string ErrorText(dos::Error error) {
    // No error gives an empty text, which ReplaceWholeFile() relies on to notice that a failure
    // has no reason yet.
    if (error == dos::Error::None) {
        return {};
    }
    return std::strerror(dos::HostErrorOf(error));
}

WholeFile ReadWholeFile(std::string_view path) {
    WholeFile file;
    if (dos::IsDirectory(path)) {
        file.reason = std::strerror(EISDIR);
        return file;
    }
    dos::File h(dos::Open(path, dos::kRead));
    if (!h) {
        const dos::Error error = dos::LastError();
        // A file that does not exist gets a status of its own, so a caller can tell it from one
        // that exists but cannot be opened.
        file.status =
            error == dos::Error::NotFound ? WholeFile::Status::Missing : WholeFile::Status::Failed;
        file.reason = ErrorText(error);
        return file;
    }
    const int64_t length = dos::Length(h.get());
    if (length < 0) {
        file.reason = ErrorText(dos::LastError());
        return file;
    }
    // The cast is sound only because negative lengths have returned above.
    if (static_cast<uint64_t>(length) > kMaxWholeFileBytes) {
        file.reason = std::string(std::strerror(EFBIG)) + " (more than " +
                      std::to_string(kMaxWholeFileBytes) + " bytes)";
        return file;
    }
    file.bytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    // One read may bring less than was asked for, so the loop goes on behind what it has. If a
    // file measured at 10 bytes gives 6 and then 0, got stays 6 and the buffer is cut to 6 below.
    // Bytes added after the measuring are not read.
    while (got < file.bytes.size()) {
        std::span<char> rest(file.bytes.data() + got, file.bytes.size() - got);
        int64_t n = dos::Read(h.get(), std::as_writable_bytes(rest));
        if (n < 0) {
            // Half a file is not handed out: what was read before the failure is dropped.
            file.bytes.clear();
            file.reason = ErrorText(dos::LastError());
            return file;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    file.bytes.resize(got);
    file.status = WholeFile::Status::Read;
    return file;
}

bool ReplaceWholeFile(std::string_view path, std::string_view bytes, std::string& reason) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        reason = ErrorText(dos::Error::Invalid);
        return false;
    }
    if (dos::Exists(*full) && dos::IsReadOnly(*full)) {
        reason = ErrorText(dos::Error::Denied);  // as opening it for writing would be refused
        return false;
    }
    // A partial file of this process: listed by a name that carries the process id, so that a
    // list this process leaves (killed) can never name another process's file, whatever inode
    // that file is given.
    std::optional<std::string> temp = CreatePartialFile(*full);
    if (!temp) {
        reason = ErrorText(dos::LastError());
        return false;
    }
    bool ok = false;
    {
        // The file replaced, open so that its permission bits pass to the new one through the
        // two open files, never through a name that something else may stand in by then.
        dos::File old(dos::Open(*full, dos::kRead));
        dos::File h(dos::Open(*temp, dos::kWrite | dos::kTruncate));
        std::span<const char> data(bytes.data(), bytes.size());
        ok = h && dos::Write(h.get(), std::as_bytes(data)) == static_cast<int64_t>(bytes.size()) &&
             (!old || dos::CopyAccess(old.get(), h.get())) && dos::Flush(h.get());
        if (!ok) {
            reason = ErrorText(dos::LastError());  // before closing, which sets it anew
        }
        if (h && !dos::Close(h.release()) && ok) {
            ok = false;
            reason = ErrorText(dos::LastError());
        }
    }
    if (ok) {
        ok = dos::Replace(*temp, *full);
        if (!ok && !dos::Exists(*full)) {
            ok = dos::Rename(*temp, *full);
        }
        if (!ok) {
            reason = ErrorText(dos::LastError());
        }
    }
    if (!ok) {
        dos::Remove(*temp);
        if (reason.empty()) {
            reason = ErrorText(dos::Error::Fault);
        }
    }
    return ok;
}

}  // namespace win
