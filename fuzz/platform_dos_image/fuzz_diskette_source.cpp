// Diskette sources from arbitrary files: archives, compressed images, containers and raw
// images, read as --floppy reads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/platform_dos_image/walk_volume.h"
#include "platform/dos/image/diskette_source.h"

namespace {

// The source must be a host file: one private temporary file, written again for each input
// and removed at the end.
struct SourceFile {
    std::string path = (std::filesystem::temp_directory_path() / "vt-fuzz-source-XXXXXX").string();
    SourceFile() {
        int fd = ::mkstemp(path.data());
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ~SourceFile() { ::unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dos::image;
    static SourceFile source;
    const std::string& path = source.path;
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            return 0;
        }
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string why;
    auto media = ExpandDisketteSource(path, why);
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
            int budget = 500;
            fuzzing::WalkVolume(*volume, p, budget);
        }
    }
    return 0;
}
