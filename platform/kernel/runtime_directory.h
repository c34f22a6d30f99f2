// The per-user runtime directory of these programs: "vantrel-tools" in $XDG_RUNTIME_DIR, else
// (or when that cannot take it) "vantrel-tools-<uid>" in the host's temporary directory, and
// when neither is safe, a new private directory of this process in the temporary directory.
// Never one of the drives, so that a run leaves nothing in the user's directories. It holds the
// records that processes of one user share (running instances, lists of temporary files).
//
// It is opened once by descriptor, without following a link, and taken only when it is a
// directory owned by this user with mode 0700; every later access goes relative to that
// descriptor, never through its name again, so that nothing another user does to the name (a
// link, a swap of directories) reaches what is done in it.
#pragma once

#include <filesystem>
#include <string>

namespace win {

class RuntimeDirectory {
  public:
    // The directory of this process (opened at the first call, and again when the environment
    // that names it changed); nullptr, with the reason naming the directory and why, when no
    // safe one can be had.
    static const RuntimeDirectory* Get(std::string& reason);

    // Its descriptor, for the *at() calls.
    int fd() const { return fd_; }
    // Its name, for messages only.
    const std::filesystem::path& path() const { return path_; }
    // Why a directory was refused before this one was taken ("" when the first one served).
    const std::string& refused() const { return refused_; }

    // Opens a subdirectory (made 0700 when missing), checked as the directory itself; the
    // caller owns the descriptor. -1 with the reason when it cannot be had.
    int OpenSubdirectory(const char* name, std::string& reason) const;

    RuntimeDirectory(int fd, std::filesystem::path path, std::string refused, bool ownMade);
    ~RuntimeDirectory();
    RuntimeDirectory(const RuntimeDirectory&) = delete;
    RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

  private:
    int fd_;
    std::filesystem::path path_;
    std::string refused_;
    bool ownMade_;  // a private directory of this process, removed (when empty) at its end
    int creator_;   // the process that opened it (a forked child leaves it alone)
};

// Why a directory opened without following a link (fd) cannot serve as a private directory of
// this user: "" when it can (a directory owned by this user, mode 0700).
std::string PrivateDirectoryProblem(int fd);

}  // namespace win
