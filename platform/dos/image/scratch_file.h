// An unlinked temporary file that a diskette source is unpacked or decoded into: made with
// O_TMPFILE in the temporary directory (a memory file where that directory cannot hold one), so
// it has no name from the start and goes with its last descriptor however the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace dos::image {

// A host descriptor, closed when the last owner lets it go.
class SharedFd {
  public:
    explicit SharedFd(int fd);
    ~SharedFd();
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

class ScratchFile {
  public:
    // nullopt with the host's reason when no such file can be made.
    static std::optional<ScratchFile> Create(std::string& why);

    // Appends bytes at the end. false with the host's reason.
    bool Append(std::span<const std::byte> bytes, std::string& why);
    uint64_t size() const { return size_; }
    const std::shared_ptr<const SharedFd>& fd() const { return fd_; }

  private:
    explicit ScratchFile(std::shared_ptr<const SharedFd> fd) : fd_(std::move(fd)) {}
    std::shared_ptr<const SharedFd> fd_;
    uint64_t size_ = 0;
};

}  // namespace dos::image
