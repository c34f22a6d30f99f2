// Raw byte access to the files of a data directory through the DOS file services: whole reads
// and writes that report how much was done, buffered record streams for the record loops, and
// the file names of a data directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace vtlconv1 {

// Paths are built in buffers of 130 bytes: 129 characters and the terminator. A directory
// (backslash included) and a file name of up to 12 characters must fit.
inline constexpr std::size_t kPathBufferSize = 130;
inline constexpr std::size_t kMaxFileNameLength = 12;
inline constexpr std::size_t kMaxDirectoryLength = kPathBufferSize - 1 - kMaxFileNameLength;

// dir (ending in a backslash) followed by name; nullopt when it would not fit the path buffer.
std::optional<std::string> JoinPath(std::string_view dir, std::string_view name);

// "OBJ%05d.PIM", "LNK%05d.PIM", "E%05d%02d.MED".
std::string EntryFileName(long objectNumber);
std::string LinkFileName(long linkRecord);
std::string TextFileName(long objectNumber, int field);

// Reads until the buffer is full or the file ends. Returns the count read, or -1 on failure.
int64_t ReadFull(dos::Handle h, std::span<std::byte> buffer);
// Writes the whole span. Returns the count written (below the size on a failure).
int64_t WriteFull(dos::Handle h, std::span<const std::byte> data);
// Seeks to an absolute offset and reads exactly buffer.size() bytes.
bool ReadAt(dos::Handle h, int64_t offset, std::span<std::byte> buffer);
bool WriteAt(dos::Handle h, int64_t offset, std::span<const std::byte> data);

// Sequential reads of fixed-size records through a block buffer.
class RecordSource {
  public:
    explicit RecordSource(dos::Handle h) : h_(h), block_(kBlockSize) {}
    // Fills record as far as the file allows. Returns the count delivered (0 at the end, fewer
    // than record.size() at a short end), or -1 when a read failed.
    int64_t Read(std::span<std::byte> record);

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    dos::Handle h_;
    std::vector<std::byte> block_;
    std::size_t begin_ = 0, end_ = 0;
    bool failed_ = false, atEnd_ = false;
};

// Sequential writes through a block buffer. A failed write is reported by Write or Finish.
class RecordSink {
  public:
    explicit RecordSink(dos::Handle h) : h_(h) { block_.reserve(kBlockSize); }
    bool Write(std::span<const std::byte> record);
    // Writes out what is buffered. False when any write fell short.
    bool Finish();

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    bool Drain();
    dos::Handle h_;
    std::vector<std::byte> block_;
    bool failed_ = false;
};

}  // namespace vtlconv1
