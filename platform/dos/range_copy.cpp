// Copying a range of bytes from one open file to another: in the host's kernel where it can,
// through a page-aligned buffer where it cannot, with the drive's free-space limit kept as
// Write keeps it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <span>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kBounceSize = 64 * 1024;

// The buffer of the fallback: page-aligned, since misaligned buffers copy far slower.
struct alignas(kPageSize) BounceBuffer {
    std::array<std::byte, kBounceSize> bytes;
};

struct Outcome {
    int64_t copied = 0;
    bool readFailed = false;
    bool writeFailed = false;
    bool full = false;
    int error = 0;
};

// Copies through user memory from the given offsets.
void CopyThroughBuffer(int from, int64_t& fromOffset, int to, int64_t& toOffset, int64_t count,
                       Outcome& out) {
    thread_local std::unique_ptr<BounceBuffer> buffer;
    if (!buffer) {
        buffer = std::make_unique<BounceBuffer>();
    }
    while (count > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<int64_t>(count, kBounceSize));
        ssize_t got = ::pread(from, buffer->bytes.data(), want, fromOffset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.readFailed = true;
            out.error = errno;
            return;
        }
        if (got == 0) {
            return;  // the source ended early
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            ssize_t put = ::pwrite(to, buffer->bytes.data() + done,
                                   static_cast<std::size_t>(got) - done, toOffset);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                    out.full = true;
                } else {
                    out.writeFailed = true;
                    out.error = errno;
                }
                return;
            }
            if (put == 0) {
                out.full = true;
                return;
            }
            done += static_cast<std::size_t>(put);
            toOffset += put;
            fromOffset += put;
            out.copied += put;
        }
        count -= got;
    }
}

void CopyInKernel(int from, int64_t& fromOffset, int to, int64_t& toOffset, int64_t count,
                  Outcome& out) {
    while (count > 0) {
        loff_t inOff = fromOffset;
        loff_t outOff = toOffset;
        ssize_t n =
            ::copy_file_range(from, &inOff, to, &outOff, static_cast<std::size_t>(count), 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                out.full = true;
                return;
            }
            // Unsupported here, or an I/O error that the buffer copy tells apart as a read
            // or a write failure.
            CopyThroughBuffer(from, fromOffset, to, toOffset, count, out);
            return;
        }
        if (n == 0) {
            return;  // the source ended early
        }
        fromOffset += n;
        toOffset += n;
        out.copied += n;
        count -= n;
    }
}

RangeCopy CopyRangeCarefully(FileSystem::Impl& impl, OpenFile* source, OpenFile* dest,
                             int64_t count);

// A file that is no host file (of a diskette image, of a drive in memory) has no host
// descriptor: its bytes go through the buffer, by the file services' own Read and Write (which
// keep the positions and the drive's limit).
RangeCopy CopyFromImage(Handle from, Handle to, int64_t count) {
    thread_local std::unique_ptr<BounceBuffer> buffer;
    if (!buffer) {
        buffer = std::make_unique<BounceBuffer>();
    }
    RangeCopy total;
    while (total.read < count) {
        std::size_t want =
            static_cast<std::size_t>(std::min<int64_t>(count - total.read, kBounceSize));
        std::span<std::byte> chunk(buffer->bytes.data(), want);
        int64_t got = Read(from, chunk);
        if (got < 0) {
            return total.read > 0 ? total : RangeCopy{-1, 0};
        }
        if (got == 0) {
            break;
        }
        total.read += got;
        int64_t put = Write(to, chunk.first(static_cast<std::size_t>(got)));
        total.written += std::max<int64_t>(put, 0);
        if (put < got) {
            break;  // a full disk or a failed write: its error stays
        }
    }
    return total;
}

}  // namespace

RangeCopy CopyRange(Handle from, Handle to, int64_t count) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    OpenFile* source = detail::FindOpenFile(impl, from);
    OpenFile* dest = detail::FindOpenFile(impl, to);
    if (source == nullptr) {
        detail::Fail(Error::BadHandle);
        return {-1, 0};
    }
    if (!source->canRead) {
        detail::Fail(Error::Denied);
        return {-1, 0};
    }
    if (count < 0) {
        detail::Fail(Error::Invalid);
        return {-1, 0};
    }
    if (source->HostDescriptor() < 0 ||
        (dest != nullptr && dest->canWrite && dest->HostDescriptor() < 0)) {
        return CopyFromImage(from, to, count);
    }
    const int in = source->HostDescriptor();
    // A drive without a free-space limit needs no accounting: the kernel copies from the
    // present positions and moves them on, one call a block. Anything unusual (an error, a
    // host that cannot) takes the careful way below, which tells the cases apart.
    DriveState* drive = dest != nullptr ? detail::FindDrive(impl, dest->drive) : nullptr;
    const bool limited = drive != nullptr && drive->freeLimit.has_value();
    // A short kernel copy may be the source's end or a host that refused more bytes: the
    // careful way goes on from there and tells which.
    int64_t done = 0;
    if (dest != nullptr && dest->canWrite && !limited && count > 0) {
        ssize_t n = ::copy_file_range(in, nullptr, dest->HostDescriptor(), nullptr,
                                      static_cast<std::size_t>(count), 0);
        if (n == count) {
            return {n, n};
        }
        if (n > 0) {
            done = n;
            count -= n;
        }
    }
    RangeCopy rest = CopyRangeCarefully(impl, source, dest, count);
    if (rest.read < 0) {
        return done > 0 ? RangeCopy{done, done} : rest;
    }
    return {rest.read + done, rest.written + done};
}

namespace {

RangeCopy CopyRangeCarefully(FileSystem::Impl& impl, OpenFile* source, OpenFile* dest,
                             int64_t count) {
    const int in = source->HostDescriptor();
    DriveState* drive = dest != nullptr ? detail::FindDrive(impl, dest->drive) : nullptr;
    const bool limited = drive != nullptr && drive->freeLimit.has_value();
    struct stat st {};
    off_t inPos = ::lseek(in, 0, SEEK_CUR);
    if (inPos < 0 || ::fstat(in, &st) != 0) {
        detail::FailHost(errno);
        return {-1, 0};
    }
    // What a Read of count bytes would return.
    int64_t available = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - inPos);
    int64_t toRead = std::min<int64_t>(count, available);
    if (toRead == 0) {
        return {0, 0};
    }
    if (dest == nullptr || !dest->canWrite) {
        // The read is done, the write fails: the source moves on as a Read would.
        ::lseek(in, static_cast<off_t>(inPos + toRead), SEEK_SET);
        detail::Fail(dest == nullptr ? Error::BadHandle : Error::Denied);
        return {toRead, 0};
    }
    const int outFd = dest->HostDescriptor();
    struct stat dt {};
    off_t outPos = ::lseek(outFd, 0, SEEK_CUR);
    if (outPos < 0 || ::fstat(outFd, &dt) != 0) {
        detail::FailHost(errno);
        return {toRead, 0};
    }
    const int64_t outLength = static_cast<int64_t>(dt.st_size);

    // The drive's limit: the file may grow only by the bytes still free.
    int64_t toWrite = toRead;
    bool full = false;
    if (limited) {
        uint64_t allowed = detail::AvailableBytes(impl, dest->drive).value_or(0);
        uint64_t limitEnd = static_cast<uint64_t>(outLength) + allowed;
        uint64_t end = static_cast<uint64_t>(outPos) + static_cast<uint64_t>(toWrite);
        if (end > limitEnd) {
            full = true;
            toWrite = limitEnd > static_cast<uint64_t>(outPos)
                          ? static_cast<int64_t>(limitEnd - static_cast<uint64_t>(outPos))
                          : 0;
        }
    }

    int64_t inOffset = inPos;
    int64_t outOffset = outPos;
    Outcome result;
    CopyInKernel(in, inOffset, outFd, outOffset, toWrite, result);
    full = full || result.full;

    // The positions a Read and a Write would leave.
    int64_t read = result.readFailed && result.copied == 0 ? -1 : toRead;
    if (result.readFailed && result.copied > 0) {
        read = result.copied;
    }
    if (!result.readFailed && !result.writeFailed && !full && result.copied < toWrite) {
        read = result.copied;  // the source shrank under us
    }
    ::lseek(in, static_cast<off_t>(inPos + std::max<int64_t>(read, 0)), SEEK_SET);
    ::lseek(outFd, static_cast<off_t>(outPos + result.copied), SEEK_SET);
    int64_t newEnd = outPos + result.copied;
    if (newEnd > outLength) {
        detail::AccountBytes(impl, dest->drive, newEnd - outLength);
    }
    if (read < 0) {
        detail::FailHost(result.error);
        return {-1, 0};
    }
    if (result.writeFailed) {
        detail::FailHost(result.error);
    } else if (full) {
        detail::SetLastError(Error::DiskFull);
    }
    return {read, result.copied};
}

}  // namespace

}  // namespace dos
