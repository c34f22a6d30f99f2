// A host file descriptor, closed when it goes out of scope. Private to platform/dos.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace dos {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            int saved = errno;  // a failure being reported is not lost to the close
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd < 0 ? -1 : fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace dos
