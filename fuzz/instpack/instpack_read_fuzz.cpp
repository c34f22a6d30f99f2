// Any bytes as one to three special files given to instpack --list and --unpack. The first byte
// chooses the command and how many files; the rest is cut into the files at each "\n--next--\n".
// instpack reads, reports or refuses; it never crashes or hangs, gives a known exit status, and
// writes nothing but the destination (a file, or the members inside a directory).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "tools/instpack/cli.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFiles = 3;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A scratch directory for the files, in memory when the machine offers it: every run writes a
// few files and removes them again.
const fs::path& Root() {
    static const fs::path root = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("vt_fuzz_instpack_read_" + std::to_string(::getpid()));
    }();
    return root;
}

// Every path under dir, relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        names.push_back(fs::relative(entry.path(), dir).string());
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const bool unpack = (choice & 1) != 0;
    const size_t files = 1 + (choice >> 1) % kMaxFiles;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    const fs::path& root = Root();
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!fs::create_directories(root / "in", ec) || !fs::create_directories(root / "out", ec)) {
        return 0;  // no scratch space: nothing to try
    }
    std::vector<std::string> args{unpack ? "--unpack" : "--list"};
    const std::vector<std::string_view> pieces = fuzzing::Pieces(rest, files);
    for (size_t n = 0; n < pieces.size(); ++n) {
        const fs::path path = root / "in" / ("FILE" + std::to_string(n) + ".BIN");
        std::ofstream(path, std::ios::binary)
            .write(pieces[n].data(), static_cast<std::streamsize>(pieces[n].size()));
        args.push_back(path.string());
    }
    const fs::path dest = root / "out" / "DEST";
    if (unpack) {
        args.push_back(dest.string());
    }

    std::ostringstream out;
    std::ostringstream err;
    const int status = instpack::RunInstpack(args, out, err);
    Check(status == instpack::kExitOk || status == instpack::kExitFailed ||
          status == instpack::kExitUsage);
    Check(status == instpack::kExitOk || !err.str().empty());

    // The inputs are all still there, and only the destination was written (a failure may leave
    // part of it).
    Check(Tree(root / "in").size() == pieces.size());
    if (unpack) {
        for (const std::string& name : Tree(root / "out")) {
            Check(name == "DEST" || name.starts_with("DEST/"));
        }
        Check(status != instpack::kExitOk || fs::exists(dest, ec));
    }
    fs::remove_all(root, ec);
    return 0;
}
