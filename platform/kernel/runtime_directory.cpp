#include "platform/kernel/runtime_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

namespace win {

namespace {

constexpr mode_t kPrivate = 0700;
constexpr std::array kOwnSubdirectories = {"partial"};

std::string OctalMode(mode_t mode) {
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3) {
        text += static_cast<char>('0' + ((mode >> shift) & 7));
    }
    return text;
}

// Opens a directory (made 0700 in `parent` when missing) without following a link, and checks
// it; -1 with the reason otherwise, and `found` set when something stood there that is refused
// (not merely a directory that cannot be made).
int OpenPrivate(int parent, const std::string& name, const std::string& shown, std::string& reason,
                bool& found) {
    found = false;
    if (::mkdirat(parent, name.c_str(), kPrivate) != 0 && errno != EEXIST) {
        reason = shown + ": " + std::strerror(errno);
        return -1;
    }
    int fd;
    do {
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if ((error == ELOOP || error == ENOTDIR) &&
            ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            reason = shown + (S_ISLNK(st.st_mode) ? ": it is a link" : ": it is not a directory");
            found = true;
        } else {
            reason = shown + ": " + std::strerror(error);
        }
        return -1;
    }
    if (std::string problem = PrivateDirectoryProblem(fd); !problem.empty()) {
        ::close(fd);
        reason = shown + ": " + problem;
        found = true;
        return -1;
    }
    return fd;
}

int OpenPrivate(const std::filesystem::path& dir, std::string& reason, bool& found) {
    return OpenPrivate(AT_FDCWD, dir.string(), dir.string(), reason, found);
}

std::filesystem::path TemporaryDirectory() {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error || !temp.is_absolute()) {
        temp = "/tmp";
    }
    return temp;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Appends a reason to a list of them.
void Note(std::string& list, const std::string& reason) {
    list += (list.empty() ? "" : "; ") + reason;
}

std::unique_ptr<RuntimeDirectory> Open(std::string& reason) {
    std::string refused;   // what stood in a place and was not taken
    std::string problems;  // every reason, for a run that gets no directory at all
    std::string problem;
    bool found = false;
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/') {
        const std::filesystem::path dir = std::filesystem::path(runtime) / "vantrel-tools";
        const int fd = OpenPrivate(dir, problem, found);
        if (fd >= 0) {
            return std::make_unique<RuntimeDirectory>(fd, dir, std::string(), false);
        }
        // A runtime directory that cannot take ours: the temporary directory, as without one.
        Note(found ? refused : problems, problem);
    }
    const std::filesystem::path temp = TemporaryDirectory();
    // The temporary directory is shared by every user: the name says whose it is.
    const std::string stem = "vantrel-tools-" + std::to_string(::geteuid());
    const std::filesystem::path dir = temp / stem;
    int fd = OpenPrivate(dir, problem, found);
    if (fd >= 0) {
        return std::make_unique<RuntimeDirectory>(fd, dir, refused, false);
    }
    Note(found ? refused : problems, problem);
    // Taken by someone else: a new directory of this process's own, which no one else can
    // have made (mkdtemp makes it 0700 or fails).
    std::string pattern = (temp / (stem + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        Note(problems, pattern + ": " + std::strerror(errno));
    } else if (fd = OpenPrivate(std::filesystem::path(pattern), problem, found); fd < 0) {
        Note(problems, problem);
    } else {
        return std::make_unique<RuntimeDirectory>(fd, pattern, refused, true);
    }
    reason = refused;
    Note(reason, problems);
    return nullptr;
}

struct Opened {
    std::string runtime;
    std::string temp;
    std::unique_ptr<RuntimeDirectory> directory;
    std::string reason;
};

}  // namespace

std::string PrivateDirectoryProblem(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return "it is not a directory";
    }
    if (st.st_uid != ::geteuid()) {
        return "it is owned by user " + std::to_string(st.st_uid) + ", not by this user";
    }
    if ((st.st_mode & 07777) != kPrivate) {
        return "its mode is " + OctalMode(st.st_mode & 07777) + ", not 0700";
    }
    return {};
}

RuntimeDirectory::RuntimeDirectory(int fd, std::filesystem::path path, std::string refused,
                                   bool ownMade)
    : fd_(fd),
      path_(std::move(path)),
      refused_(std::move(refused)),
      ownMade_(ownMade),
      creator_(static_cast<int>(::getpid())) {}

RuntimeDirectory::~RuntimeDirectory() {
    if (ownMade_ && creator_ == static_cast<int>(::getpid())) {
        // What this process left in its own directory is of no use to anyone.
        for (const char* name : kOwnSubdirectories) {
            ::unlinkat(fd_, name, AT_REMOVEDIR);
        }
        ::rmdir(path_.c_str());
    }
    ::close(fd_);
}

const RuntimeDirectory* RuntimeDirectory::Get(std::string& reason) {
    static Opened opened;
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    const std::string temp = TemporaryDirectory().string();
    // A forked child shares its parent's directory; tests change the environment between runs.
    if (!opened.directory || opened.runtime != runtime || opened.temp != temp) {
        opened.directory.reset();
        opened.reason.clear();
        opened.runtime = runtime;
        opened.temp = temp;
        opened.directory = Open(opened.reason);
    }
    if (!opened.directory) {
        reason = opened.reason;
        return nullptr;
    }
    return opened.directory.get();
}

int RuntimeDirectory::OpenSubdirectory(const char* name, std::string& reason) const {
    bool found = false;
    return OpenPrivate(fd_, name, (path_ / name).string(), reason, found);
}

}  // namespace win
