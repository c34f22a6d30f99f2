// Arbitrary bytes as a list of a run's temporary files in the runtime directory (the very file
// a hostile process would plant): parsing must not crash, every file it names must lie below
// an absolute drive root by plain parts only (never "." or "..", never empty), and every file
// must be written back and read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/leftover_list.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void CheckBelow(std::string_view below) {
    Check(!below.empty() && below.find('\0') == std::string_view::npos);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = below.find('/', start);
        const std::string_view part = below.substr(start, end - start);
        Check(!part.empty() && part != "." && part != "..");
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<win::leftover::ListedFile> files = win::leftover::ParseList(text);
    std::string written;
    for (const win::leftover::ListedFile& f : files) {
        Check(!f.root.empty() && f.root.front() == '/');
        Check(f.root.find('\0') == std::string::npos);
        CheckBelow(f.below);
        const std::string line = win::leftover::FormatLine(f);
        Check(!line.empty() && line.back() == '\n');
        Check(line.find('\n') == line.size() - 1);  // one file, one line
        written += line;
    }
    const std::vector<win::leftover::ListedFile> again = win::leftover::ParseList(written);
    Check(again.size() == files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Check(again[i].byName == files[i].byName && again[i].device == files[i].device &&
              again[i].inode == files[i].inode && again[i].root == files[i].root &&
              again[i].below == files[i].below);
    }
    return 0;
}
