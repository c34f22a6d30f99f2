// The peer of vtlimage's file work: replaces each named file of a directory by a copy of itself
// as a crash-safe conversion in place must, and converts nothing. What it costs is what the
// disk and the host's file calls ask of any program that keeps each file old or new through a
// crash of the machine; vtlimage's time beyond it is the conversion's own.
//
//     vtlimage_safe_replace DIR NAME...
//
// As vtlimage does, in halves of 30 files: each copy is written beside its file in a directory
// of its own, over the space of a file replaced in an earlier half once that replacement stands
// on the disk (of the spaces at hand, the one nearest in length); a half's copies are written
// through together (one flush per file, side by side) while the next half is written; each then
// takes its file's place by an exchange of names, and both directories are written through. The old
// files go at the end.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHalf = 30;
constexpr int kFlushers = 8;
constexpr char kSideDirectory[] = "~replace";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "vtlimage_safe_replace: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

void ReadAll(int fd, std::vector<char>& bytes, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Fail(name);
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            Fail("reading " + name);
        }
        done += static_cast<std::size_t>(got);
    }
}

void WriteAll(int fd, const std::vector<char>& bytes, const std::string& name) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            Fail("writing " + name);
        }
        done += static_cast<std::size_t>(put);
    }
}

// The copies of one half: each open, written, and named by its slot in the side directory.
struct Half {
    std::vector<Fd> files;
    std::vector<std::string> targets;
    std::vector<std::size_t> slots;
    std::vector<std::size_t> lengths;
    std::vector<std::thread> flushers;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};

    void StartFlush() {
        for (int t = 0; t < kFlushers; ++t) {
            flushers.emplace_back([this] {
                for (std::size_t i; (i = next++) < files.size();) {
                    if (::fdatasync(files[i].get()) != 0) {
                        failed = true;
                    }
                }
            });
        }
    }
};

std::string SlotName(std::size_t slot) {
    return "copy" + std::to_string(slot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vtlimage_safe_replace DIR NAME...\n");
        return 2;
    }
    const Fd dir(::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        Fail(argv[1]);
    }
    if (::mkdirat(dir.get(), kSideDirectory, 0700) != 0) {
        Fail(kSideDirectory);
    }
    const Fd side(::openat(dir.get(), kSideDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (side.get() < 0) {
        Fail(kSideDirectory);
    }

    std::vector<bool> spare(2 * kHalf, false);
    std::vector<bool> made(2 * kHalf, false);
    std::vector<std::size_t> lengths(2 * kHalf, 0);
    // Puts a flushed half in place: each copy takes its file's place, the old file staying in
    // the copy's slot; once both directories stand on the disk, the slots may be written over.
    // The half is then empty, ready for its next files.
    const auto place = [&](Half& half) {
        for (std::thread& flusher : half.flushers) {
            flusher.join();
        }
        if (half.failed) {
            Fail("flushing a copy");
        }
        for (std::size_t i = 0; i < half.files.size(); ++i) {
            half.files[i] = Fd();
            if (::renameat2(side.get(), SlotName(half.slots[i]).c_str(), dir.get(),
                            half.targets[i].c_str(), RENAME_EXCHANGE) != 0) {
                Fail("replacing " + half.targets[i]);
            }
        }
        if (::fsync(side.get()) != 0 || ::fsync(dir.get()) != 0) {
            Fail("flushing the directories");
        }
        for (std::size_t i = 0; i < half.slots.size(); ++i) {
            spare[half.slots[i]] = true;
            lengths[half.slots[i]] = half.lengths[i];
        }
        half.files.clear();
        half.targets.clear();
        half.slots.clear();
        half.lengths.clear();
        half.flushers.clear();
        half.next = 0;
    };

    std::vector<char> bytes;
    Half halves[2];
    int current = 0;
    bool previousPending = false;
    for (int a = 2; a < argc; ++a) {
        const std::string name = argv[a];
        {
            const Fd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (file.get() < 0) {
                Fail(name);
            }
            ReadAll(file.get(), bytes, name);
        }
        Half& half = halves[current];
        // A slot of this half not taken yet: the spare nearest in length, else an unused one.
        std::size_t slot = spare.size();
        std::size_t unused = spare.size();
        for (std::size_t s = static_cast<std::size_t>(current) * kHalf;
             s < static_cast<std::size_t>(current + 1) * kHalf; ++s) {
            if (std::find(half.slots.begin(), half.slots.end(), s) != half.slots.end()) {
                continue;
            }
            const auto distance = [&](std::size_t t) {
                return lengths[t] > bytes.size() ? lengths[t] - bytes.size()
                                                 : bytes.size() - lengths[t];
            };
            if (spare[s] && (slot == spare.size() || distance(s) < distance(slot))) {
                slot = s;
            } else if (!spare[s] && unused == spare.size()) {
                unused = s;
            }
        }
        if (slot == spare.size()) {
            slot = unused;
        }
        const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (spare[slot] ? 0 : O_CREAT | O_TRUNC);
        Fd copy(::openat(side.get(), SlotName(slot).c_str(), flags, 0644));
        if (copy.get() < 0) {
            Fail(SlotName(slot));
        }
        made[slot] = true;
        WriteAll(copy.get(), bytes, name);
        if (spare[slot] && ::ftruncate(copy.get(), static_cast<off_t>(bytes.size())) != 0) {
            Fail("cutting " + SlotName(slot));
        }
        ::sync_file_range(copy.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        half.files.push_back(std::move(copy));
        half.targets.push_back(name);
        half.slots.push_back(slot);
        half.lengths.push_back(bytes.size());
        if (half.files.size() == kHalf || a + 1 == argc) {
            // The half before is placed while this one is written through.
            if (previousPending) {
                place(halves[1 - current]);
            }
            half.StartFlush();
            previousPending = true;
            current = 1 - current;
        }
    }
    if (previousPending) {
        place(halves[1 - current]);
    }
    for (std::size_t slot = 0; slot < made.size(); ++slot) {
        if (made[slot] && ::unlinkat(side.get(), SlotName(slot).c_str(), 0) != 0) {
            Fail("deleting " + SlotName(slot));
        }
    }
    if (::unlinkat(dir.get(), kSideDirectory, AT_REMOVEDIR) != 0) {
        Fail(kSideDirectory);
    }
    return 0;
}
