/*
 * Repeats single DOS reads and writes until a whole buffer has moved, so callers only compare the
 * returned count with the size they asked for. ReadAt and WriteAt put a checked seek in front of
 * that. RecordSource and RecordSink keep a 64 KB block between the handle and the records, so the
 * file position runs ahead of the records read and lags behind those written until Finish.
 */
#include "vtlconv1/formats/data_file.h"

#include <algorithm>

namespace vtlconv1 {

namespace {

// A decimal number of at least width digits, zero-padded.
std::string ZeroPadded(long value, int width) {
    // The width counts digits only and the sign goes in front afterwards: -42 at width 5 gives
    // "-00042".
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::optional<std::string> JoinPath(std::string_view dir, std::string_view name) {
    // The limit is 129 characters, one byte being kept for the terminator: a 117-character
    // directory and a 12-character name just fit.
    if (dir.size() + name.size() > kPathBufferSize - 1) {
        return std::nullopt;
    }
    std::string path(dir);
    path.append(name);
    return path;
}

std::string EntryFileName(long objectNumber) {
    return "OBJ" + ZeroPadded(objectNumber, 5) + ".PIM";
}

std::string LinkFileName(long linkRecord) {
    return "LNK" + ZeroPadded(linkRecord, 5) + ".PIM";
}

// Object 7, field 3 gives "E0000703.MED".
std::string TextFileName(long objectNumber, int field) {
    std::string name = "E";
    name += ZeroPadded(objectNumber, 5);
    name += ZeroPadded(field, 2);
    name += ".MED";
    return name;
}

int64_t ReadFull(dos::Handle h, std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        int64_t got = dos::Read(h, buffer.subspan(done));
        // A failure discards the count, even if earlier rounds already filled part of the buffer.
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t WriteFull(dos::Handle h, std::span<const std::byte> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        int64_t put = dos::Write(h, data.subspan(done));
        // A write of 0 bytes must also end the loop, or it would repeat without progress.
        if (put <= 0) {
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<int64_t>(done);
}

bool ReadAt(dos::Handle h, int64_t offset, std::span<std::byte> buffer) {
    if (dos::Seek(h, offset, dos::Whence::Begin) != offset) {
        return false;
    }
    return ReadFull(h, buffer) == static_cast<int64_t>(buffer.size());
}

bool WriteAt(dos::Handle h, int64_t offset, std::span<const std::byte> data) {
    if (dos::Seek(h, offset, dos::Whence::Begin) != offset) {
        return false;
    }
    return WriteFull(h, data) == static_cast<int64_t>(data.size());
}

int64_t RecordSource::Read(std::span<std::byte> record) {
    std::size_t done = 0;
    while (done < record.size()) {
        // A record may span two blocks. With 25-byte records, 2621 fit in 65536 bytes and 11 bytes
        // remain; the next record takes those 11, refills, and takes 14 more.
        if (begin_ == end_) {
            if (failed_) {
                return -1;
            }
            if (atEnd_) {
                break;
            }
            int64_t got = dos::Read(h_, block_);
            if (got < 0) {
                failed_ = true;
                return -1;
            }
            if (got == 0) {
                atEnd_ = true;
                break;
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        std::size_t take = std::min(record.size() - done, end_ - begin_);
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(begin_), take,
                    record.begin() + static_cast<std::ptrdiff_t>(done));
        begin_ += take;
        done += take;
    }
    return static_cast<int64_t>(done);
}

bool RecordSink::Write(std::span<const std::byte> record) {
    if (failed_) {
        return false;
    }
    // Draining first keeps the block within its reserved size and the bytes in order, also for a
    // large record that bypasses the block below.
    if (block_.size() + record.size() > kBlockSize && !Drain()) {
        return false;
    }
    if (record.size() >= kBlockSize) {
        if (WriteFull(h_, record) != static_cast<int64_t>(record.size())) {
            failed_ = true;
            return false;
        }
        return true;
    }
    block_.insert(block_.end(), record.begin(), record.end());
    return true;
}

bool RecordSink::Drain() {
    if (!block_.empty()) {
        if (WriteFull(h_, block_) != static_cast<int64_t>(block_.size())) {
            failed_ = true;
        }
        // The block is emptied even after a short write; failed_ stays set, so later Write calls
        // refuse and Finish reports the loss.
        block_.clear();
    }
    return !failed_;
}

bool RecordSink::Finish() {
    return Drain();
}

}  // namespace vtlconv1
