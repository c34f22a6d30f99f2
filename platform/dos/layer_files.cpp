// The files of a layer: their bytes in memory or in unlinked scratch files, and open files.
#include "platform/dos/layer_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/dos/file_system_impl.h"
#include "platform/dos/image/dos_time.h"

namespace dos::detail {

namespace {
std::atomic<uint64_t> nextId{1};
}  // namespace

uint64_t NewLayerId() {
    return nextId.fetch_add(1);
}

LayerSpace::~LayerSpace() {
    // rmdir takes only an empty directory; NewFile leaves no names behind, so this one can go.
    if (!scratch.empty()) {
        ::rmdir(scratch.c_str());
    }
}

UniqueFd LayerSpace::NewFile() {
    if (scratch.empty()) {
        std::string name = scratchTemplate.string();
        if (name.empty()) {
            errno = ENOENT;
            return UniqueFd();
        }
        // mkdtemp writes the real name over the template, so it gets a copy. scratch is set only
        // on success, and a later call tries again after a failure.
        if (::mkdtemp(name.data()) == nullptr) {
            return UniqueFd();
        }
        scratch = name;
    }
    UniqueFd fd(::open(scratch.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd) {
        return fd;
    }
    // A host without unnamed files: a named one, unlinked at once.
    std::string name = scratch + "/layer-XXXXXX";
    fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd) {
        ::unlink(name.c_str());
    }
    return fd;
}

LayerContent::LayerContent(std::shared_ptr<LayerSpace> s) : space(std::move(s)) {
    Touch();
}

LayerContent::~LayerContent() {
    // The bound keeps the unsigned count from wrapping below zero.
    space->inMemory -= std::min<uint64_t>(space->inMemory, memory.size());
}

void LayerContent::Touch() {
    image::PackDosTime(std::time(nullptr), date, time);
}

// The bytes stay in memory until all of them are written, so a failure leaves the content as it
// was and UniqueFd closes the unfinished file.
bool LayerContent::Spill() {
    UniqueFd fd = space->NewFile();
    if (!fd) {
        return FailHost(errno);
    }
    std::size_t done = 0;
    while (done < memory.size()) {
        ssize_t n = ::pwrite(fd.get(), memory.data() + done, memory.size() - done,
                             static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return FailHost(n < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(n);
    }
    space->inMemory -= std::min<uint64_t>(space->inMemory, memory.size());
    // A fresh vector gives the storage back, where clear() would keep its capacity.
    memory = std::vector<std::byte>();
    file = std::move(fd);
    return true;
}

// Weighs only the growth against the bound. With 60 MiB held by the layer, a file growing by 4 MiB
// stays in memory, as 64 is not past the bound; growing by 5 MiB moves this one file to scratch
// and leaves the others. A file already in scratch needs no room made.
bool LayerContent::Reserve(uint64_t length) {
    if (file || length <= memory.size()) {
        return true;
    }
    const uint64_t more = length - memory.size();
    if (space->inMemory + more > LayerSpace::kMemoryBytes && !space->scratchTemplate.empty()) {
        return Spill();
    }
    memory.resize(static_cast<std::size_t>(length));  // the new bytes are zeros
    space->inMemory += more;
    return true;
}

void LayerContent::Grow(uint64_t end) {
    if (end > size) {
        space->added += static_cast<int64_t>(end - size);
        size = end;
    }
}

// The count may be smaller than the buffer, at the end of the file or when pread gives less, so
// callers go by the result.
int64_t LayerContent::ReadAt(uint64_t at, std::span<std::byte> buffer) const {
    if (at >= size) {
        return 0;
    }
    std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - at));
    if (!file) {
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
        return static_cast<int64_t>(count);
    }
    for (;;) {
        ssize_t n = ::pread(file.get(), buffer.data(), count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            FailHost(errno);
            return -1;
        }
        return static_cast<int64_t>(n);
    }
}

bool LayerContent::WriteAt(uint64_t at, std::span<const std::byte> data) {
    const uint64_t end = at + data.size();
    // Must run before the storage is chosen below, since it may move the content from memory to a
    // scratch file.
    if (!Reserve(std::max(end, size))) {
        return false;
    }
    if (!file) {
        std::copy(data.begin(), data.end(), memory.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(file.get(), data.data() + done, data.size() - done,
                                 static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return FailHost(n < 0 ? errno : ENOSPC);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // Comes after all the data is written, so a write that fails leaves size and the layer's added
    // count unchanged.
    Grow(end);
    Touch();
    return true;
}

bool LayerContent::Resize(uint64_t length) {
    if (length > size && !Reserve(length)) {
        return false;
    }
    // Reserve may just have moved the bytes into a file, which still has the old length; ftruncate
    // then extends it with zeros. In memory Reserve has done the growing already, so only a cut is
    // left for the step below.
    if (file && ::ftruncate(file.get(), static_cast<off_t>(length)) != 0) {
        return FailHost(errno);
    }
    if (!file && length < memory.size()) {
        space->inMemory -= std::min<uint64_t>(space->inMemory, memory.size() - length);
        memory.resize(static_cast<std::size_t>(length));
    }
    // Signed, because a cut takes bytes away: going from 100 to 40 adds -60.
    space->added += static_cast<int64_t>(length) - static_cast<int64_t>(size);
    size = length;
    Touch();
    return true;
}

namespace {

// A file of the layer, open.
class LayerFile final : public DriveFile {
  public:
    explicit LayerFile(std::shared_ptr<LayerContent> content) : content_(std::move(content)) {}

    int64_t Read(std::span<std::byte> buffer) override {
        int64_t n = content_->ReadAt(static_cast<uint64_t>(position_), buffer);
        if (n > 0) {
            position_ += n;
        }
        return n;
    }

    int64_t Write(std::span<const std::byte> data, bool& full) override {
        if (data.empty()) {
            return 0;
        }
        if (!content_->WriteAt(static_cast<uint64_t>(position_), data)) {
            // A full disk is not a failed call here: full is set, the count is 0 and the position
            // stays. Other errors give -1.
            if (LastError() == Error::DiskFull) {
                full = true;
                return 0;
            }
            return -1;
        }
        position_ += static_cast<int64_t>(data.size());
        return static_cast<int64_t>(data.size());
    }

    int64_t Seek(int64_t offset, Whence whence) override {
        return MovePosition(position_, Length(), offset, whence);
    }

    int64_t Position() override { return position_; }
    // Taken from the shared content at each call, so growth through another open file of the same
    // content shows at once.
    int64_t Length() override { return static_cast<int64_t>(content_->size); }
    bool Truncate(int64_t length) override {
        return content_->Resize(static_cast<uint64_t>(length));
    }
    bool Flush() override { return true; }  // the layer is written nowhere
    bool Close() override { return true; }

  private:
    std::shared_ptr<LayerContent> content_;
    int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<DriveFile> OpenLayerFile(std::shared_ptr<LayerContent> content) {
    return std::make_unique<LayerFile>(std::move(content));
}

}  // namespace dos::detail
