// A host file descriptor, closed when it goes out of scope. Private to platform/kernel.
#pragma once

#include <unistd.h>

#include <utility>

namespace win {

class HostFd {
  public:
    explicit HostFd(int fd = -1) : fd_(fd < 0 ? -1 : fd) {}
    ~HostFd() { reset(); }
    HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd < 0 ? -1 : fd;
    }

  private:
    int fd_;
};

}  // namespace win
