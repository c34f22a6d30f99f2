// Diskette sources from arbitrary files: archives, compressed images, containers and raw
// images, read as --floppy reads them. A fault of this process is a fault of our own code; a
// container whose decoder child failed or was stopped ("the ... image is damaged") is a fault
// that the confinement kept out, counted apart and told at the end.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/platform_dos_image/walk_volume.h"
#include "platform/dos/image/diskette_source.h"

namespace {

// The source must be a host file: one private temporary file, kept open and written over for
// each input, removed at the end.
struct SourceFile {
    std::string path = (std::filesystem::temp_directory_path() / "vt-fuzz-source-XXXXXX").string();
    int fd = ::mkstemp(path.data());
    ~SourceFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(path.c_str());
    }
    bool Write(const uint8_t* data, size_t size) const {
        if (fd < 0 || ::ftruncate(fd, 0) != 0) {
            return false;
        }
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
};

long contained = 0;

void TellContained() {
    std::fprintf(stderr, "diskette source: %ld faults of the container decoder kept in its child\n",
                 contained);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dos::image;
    static SourceFile source;
    static bool told = std::atexit(TellContained) == 0;
    (void)told;
    if (!source.Write(data, size)) {
        return 0;
    }
    std::string why;
    auto media = ExpandDisketteSource(source.path, why);
    if (!media) {
        return 0;
    }
    int opened = 0;
    for (const DisketteMedium& m : *media) {
        if (++opened > 3) {
            break;
        }
        std::unique_ptr<Volume> volume = OpenMedium(m, why);
        if (volume) {
            std::vector<std::string> p;
            fuzzing::WalkBudget budget;
            budget.entries = 500;
            fuzzing::WalkVolume(*volume, p, budget);
        } else if (why.find(" image is damaged") != std::string::npos) {
            ++contained;
        }
    }
    return 0;
}
