// Reading a file whole and replacing it whole, through the file services.
#include <span>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel_impl.h"

namespace win {

namespace {
constexpr std::string_view kReplacementPrefix = "INI";
}  // namespace

WholeFile ReadWholeFile(std::string_view path) {
    WholeFile file;
    dos::File h(dos::Open(path, dos::kRead));
    if (!h) {
        file.status = dos::LastError() == dos::Error::NotFound ? WholeFile::Status::Missing
                                                               : WholeFile::Status::Failed;
        return file;
    }
    const int64_t length = dos::Length(h.get());
    if (length < 0 || static_cast<uint64_t>(length) > kMaxWholeFileBytes) {
        return file;
    }
    file.bytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        std::span<char> rest(file.bytes.data() + got, file.bytes.size() - got);
        int64_t n = dos::Read(h.get(), std::as_writable_bytes(rest));
        if (n < 0) {
            file.bytes.clear();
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

bool ReplaceWholeFile(std::string_view path, std::string_view bytes) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        return false;
    }
    const std::string directory = full->substr(0, full->rfind('\\') + 1);
    std::optional<std::string> temp = CreateUniqueFile(directory, kReplacementPrefix);
    if (!temp) {
        return false;
    }
    bool ok = false;
    {
        dos::File h(dos::Open(*temp, dos::kWrite | dos::kTruncate));
        if (h) {
            std::span<const char> data(bytes.data(), bytes.size());
            ok = dos::Write(h.get(), std::as_bytes(data)) == static_cast<int64_t>(bytes.size()) &&
                 dos::Flush(h.get());
            ok = dos::Close(h.release()) && ok;
        }
    }
    if (ok) {
        ok = dos::Replace(*temp, *full);
        if (!ok && !dos::Exists(*full)) {
            ok = dos::Rename(*temp, *full);
        }
    }
    if (!ok) {
        dos::Remove(*temp);
    }
    return ok;
}

}  // namespace win
