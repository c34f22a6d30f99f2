#include "install/transfer/copy_engine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "install/script/messages.h"
#include "install/transfer/partial_file.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/progress.h"

namespace install {

namespace {

// The bytes one step of the loop moves inside the host's kernel. They never pass through the
// transfer buffer, so the buffer's 32767-byte bound does not apply; a whole number of pages,
// since steps that begin inside a page copy far slower. Small enough that a cancel is seen
// within about a millisecond.
constexpr int64_t kKernelBlock = 1 << 20;

constexpr std::size_t kNumberDigits = 4;
constexpr unsigned kNumberCount = 0x10000;

int32_t ClampToWanted(int64_t count) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, -1, INT32_MAX));
}

}  // namespace

int CopyToPath(TransferContext& c, std::string_view source, std::string_view written,
               std::string_view shown, CopyMode mode) {
    dos::File in(dos::Open(source, dos::kRead));
    if (!in) {
        ReportError(c.script, ErrorCode::CannotOpenInput, {source});
        return 0;
    }
    int64_t count = dos::Length(in.get());
    uint16_t cancel = c.pump();
    if (mode != CopyWhole) {
        dos::Seek(in.get(), kSpecialHeaderSize, dos::Whence::Begin);
        count -= kSpecialHeaderSize;
    }
    dos::File out;
    if (mode == AppendData) {
        out.reset(dos::Open(written, dos::kReadWrite));
        if (!out) {
            in.reset();
            ReportError(c.script, ErrorCode::CannotAppend, {shown});
            return 0;
        }
        dos::Seek(out.get(), 0, dos::Whence::End);
    } else {
        out.reset(dos::Open(written, dos::kWrite | dos::kCreate | dos::kTruncate));
        if (!out) {
            in.reset();
            ReportError(c.script, ErrorCode::CannotOpenOutput, {shown});
            return 0;
        }
    }
    cancel = c.pump();

    bool atEnd = false;
    bool readFailed = false;
    bool shortWrite = false;
    {
        TransferBufferLease buffer(c.buffer, ClampToWanted(count));
        if (buffer.size() == 0) {
            // The buffer is lent out already. What was created here holds nothing yet and
            // goes; a file being appended to is left as it was.
            in.reset();
            out.reset();
            if (mode != AppendData) {
                dos::Remove(written);
            }
            return 0;
        }
        // Each block moves in one step by the host's fastest means, pumping after it as after
        // a read and after a write.
        platform::FileProgress progress(shown, static_cast<uint64_t>(std::max<int64_t>(count, 0)));
        uint64_t done = 0;
        while (cancel == 0) {
            dos::RangeCopy block = dos::CopyRange(in.get(), out.get(), kKernelBlock);
            if (block.read <= 0) {
                readFailed = block.read < 0;
                atEnd = !readFailed;
                break;
            }
            cancel = c.pump();
            if (cancel != 0) {
                break;
            }
            if (block.written < block.read) {
                shortWrite = true;  // the disk is full
                break;
            }
            done += static_cast<uint64_t>(block.written);
            progress.Done(done);
            cancel = c.pump();
        }
    }
    in.reset();
    out.reset();
    if (cancel == 0) {
        if (readFailed) {
            ReportError(c.script, ErrorCode::ReadFailed, {source});
        } else if (shortWrite) {
            ReportError(c.script, ErrorCode::DiskFull, {shown});
        }
    }
    if (!atEnd || cancel != 0) {
        dos::Remove(written);
    }
    return cancel == 0 && atEnd ? 1 : 0;
}

int CopyOneFile(TransferContext& c, std::string_view source, std::string_view destination,
                CopyMode mode) {
    if (dos::SameFile(source, destination)) {
        // Opening the destination would empty or grow the very file being read. A whole copy
        // is already there; the data after the header cannot be moved in place.
        if (mode == CopyWhole) {
            return 1;
        }
        ReportError(c.script,
                    mode == AppendData ? ErrorCode::CannotAppend : ErrorCode::CannotOpenOutput,
                    {destination});
        return 0;
    }
    if (mode == AppendData) {
        return CopyToPath(c, source, destination, destination, mode);
    }
    if (!dos::File(dos::Open(source, dos::kRead))) {
        ReportError(c.script, ErrorCode::CannotOpenInput, {source});
        return 0;
    }
    PartialFile partial;
    if (!partial.Begin(destination)) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {destination});
        return 0;
    }
    if (CopyToPath(c, source, partial.path(), destination, mode) != 1) {
        // A copy that does not complete leaves no destination, as when it was written in place.
        dos::Remove(destination);
        return 0;
    }
    if (!partial.Commit()) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {destination});
        return 0;
    }
    return 1;
}

int32_t CopyBytes(TransferContext& c, std::string_view name, dos::Handle source,
                  dos::Handle destination, int32_t count) {
    const int64_t start = dos::Seek(source, 0, dos::Whence::Current);
    int32_t copied = 0;
    uint16_t cancel = 0;
    {
        TransferBufferLease buffer(c.buffer, count);
        if (buffer.size() == 0) {
            return -1;
        }
        platform::FileProgress progress(name, static_cast<uint64_t>(std::max<int32_t>(count, 0)));
        while (cancel == 0) {
            const int64_t want =
                std::min<int64_t>(kKernelBlock, std::max<int32_t>(count - copied, 0));
            dos::RangeCopy block = dos::CopyRange(source, destination, want);
            if (block.read < 0) {
                ReportError(c.script, ErrorCode::ReadFailed, {name});
                return -1;
            }
            if (block.read == 0) {
                break;
            }
            cancel = c.pump();
            if (cancel != 0) {
                break;
            }
            if (block.written < block.read) {
                ReportError(c.script, ErrorCode::DiskFull, {name});
                return -1;
            }
            copied += static_cast<int32_t>(block.written);
            progress.Done(static_cast<uint64_t>(copied));
            if (copied == count) {
                break;
            }
            cancel = c.pump();
        }
    }
    if (cancel != 0) {
        return -1;
    }
    dos::Seek(source, start + count, dos::Whence::Begin);
    return copied;
}

int MakeTempDirectory(ScriptState& s, char drive, std::string_view prefix, std::string& out) {
    std::optional<std::string> made = win::GetTempFileName(drive, prefix, 0);
    if (!made) {
        std::string where = drive == 0 ? win::GetTempDirectory() : std::string{drive, ':'};
        ReportError(s, ErrorCode::CannotMakeDirectory, {where});
        return -1;
    }
    dos::Remove(*made);
    std::string path = *made;
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        path.resize(dot);
    }
    if (path.size() < kNumberDigits) {
        ReportError(s, ErrorCode::CannotMakeDirectory, {path});
        return -1;
    }
    const std::size_t field = path.size() - kNumberDigits;
    unsigned n = 0;
    std::from_chars(path.data() + field, path.data() + path.size(), n, 16);
    for (unsigned tries = 0; dos::Exists(path); ++tries) {
        if (tries == kNumberCount) {
            ReportError(s, ErrorCode::CannotMakeDirectory, {path});
            return -1;
        }
        n = (n + 1) % kNumberCount;
        std::array<char, kNumberDigits + 1> digits{};
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < kNumberDigits; ++i) {
            digits[i] = kHex[(n >> (4 * (kNumberDigits - 1 - i))) & 0xF];
        }
        path.replace(field, kNumberDigits, digits.data(), kNumberDigits);
    }
    if (!win::MakeTemporaryDirectory(path)) {
        ReportError(s, ErrorCode::CannotMakeDirectory, {path});
        return -1;
    }
    out = path;
    return static_cast<int>(n);
}

}  // namespace install
