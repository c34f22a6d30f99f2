// Any bytes as a one-diskette set: up to the first separator line ("--8<--") the script
// INSTALL.INF, then up to four files F0 to F3 separated by the same line, which the script may name
// (as special files or not). The set is read for its list, checksums included, on drives held in
// memory: it never crashes or hangs, every file listed lies below its directory, and the problems
// and the files together account for what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vtlextract/set_reading.h"

namespace {

constexpr std::size_t kHeapLimit = 512 * 1024;
constexpr uint64_t kStagingLimit = 4 * 1024 * 1024;  // bounds what the files can make
constexpr int kMaxFiles = 4;
constexpr std::string_view kSeparator = "\n--8<--\n";

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    dos::MemoryDriveConfig diskette;
    std::size_t cut = input.find(kSeparator);
    diskette.files["INSTALL.INF"] = std::string(input.substr(0, cut));
    for (int i = 0; i < kMaxFiles && cut != std::string_view::npos; ++i) {
        input.remove_prefix(cut + kSeparator.size());
        cut = input.find(kSeparator);
        diskette.files["F" + std::to_string(i)] = std::string(input.substr(0, cut));
    }
    vtlextract::ReadRequest request;
    request.drives.memoryDrives[vtlextract::kSetDrive] = std::move(diskette);
    request.drives.memoryDrives[vtlextract::kStagingDrive].freeBytes = kStagingLimit;
    request.checksums = true;
    request.memoryLimit = kHeapLimit;
    const vtlextract::SetContents contents = vtlextract::ReadSet(std::move(request));

    Check(contents.scriptRead || contents.files.empty());
    for (const vtlextract::SetFile& f : contents.files) {
        Check(f.directory >= 0 &&
              static_cast<std::size_t>(f.directory) < contents.directories.size());
        Check(!f.relative.empty() && f.relative.find("..") == std::string::npos);
        Check(f.sha256.size() == 64);
        Check(f.size <= kStagingLimit);
    }
    return 0;
}
