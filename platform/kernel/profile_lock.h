// The lock that makes a read-modify-write of a profile file one step across processes: an
// flock() on a file of the per-user runtime directory ("profile-locks"), named after the real
// host path of the profile file, held while the lock object lives.
#pragma once

#include <filesystem>
#include <string>

namespace win {

class ProfileLock {
  public:
    // Waits for the lock of the file at realPath. locked() says whether it was had; reason()
    // says why not.
    explicit ProfileLock(const std::filesystem::path& realPath);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    const std::string& reason() const { return reason_; }

    // The lock file's name for a real path: 16 hexadecimal digits of its hash and ".lock".
    static std::string LockName(const std::filesystem::path& realPath);

  private:
    int fd_ = -1;
    std::string reason_;
};

}  // namespace win
