// Any texts as the numbers and the label of instpack's making commands: --split TYPE MAXSIZE,
// --archive TYPE and --image SIZE [--label TEXT], on small inputs of the fuzzer's own. The first
// byte chooses the command; the rest is cut into the texts at each "\n--next--\n". instpack
// makes the files or refuses with a message; it never crashes or hangs, gives a known exit
// status, and writes nothing but its outputs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "fuzz/scratch_path.h"
#include "tools/instpack/cli.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kOutputs = 4;  // the outputs --split is given

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The scratch directory, with the inputs made once.
struct Scratch {
    fuzzing::ScratchPath place{"instpack_numbers"};
    Scratch() {
        std::error_code ec;
        fs::create_directories(place.path() / "in" / "disk", ec);
        std::ofstream(place.path() / "in" / "DATA.TXT", std::ios::binary) << std::string(600, 'x');
        std::ofstream(place.path() / "in" / "disk" / "INSTALL.INF", std::ios::binary) << "[file]\n";
    }
};

const fs::path& Root() {
    static const Scratch scratch;
    return scratch.place.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t command = data[0] % 3;
    std::vector<std::string> texts = fuzzing::PieceCopies(data + 1, size - 1, 2, true);

    const fs::path& root = Root();
    const fs::path out = root / "out";
    std::error_code ec;
    fs::remove_all(out, ec);
    if (!fs::create_directories(out, ec)) {
        return 0;  // no scratch space: nothing to try
    }
    const std::string input = (root / "in" / "DATA.TXT").string();
    std::set<std::string> outputs;
    std::vector<std::string> args;
    if (command == 0) {
        args = {"--split", texts[0], texts[1], input};
        for (std::size_t n = 0; n < kOutputs; ++n) {
            args.push_back((out / ("SEG" + std::to_string(n))).string());
            outputs.insert("SEG" + std::to_string(n));
        }
    } else if (command == 1) {
        args = {"--archive", texts[0], (out / "ARCHIVE").string(), input};
        outputs.insert("ARCHIVE");
    } else {
        args = {"--image", texts[0], (out / "DISK.IMG").string(), (root / "in" / "disk").string(),
                "--label", texts[1]};
        outputs.insert("DISK.IMG");
    }

    std::ostringstream said;
    std::ostringstream err;
    const int status = instpack::RunInstpack(args, said, err);
    Check(status == instpack::kExitOk || status == instpack::kExitFailed ||
          status == instpack::kExitUsage);
    Check(status == instpack::kExitOk || !err.str().empty());
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        Check(outputs.contains(entry.path().filename().string()));
    }
    Check(fs::file_size(input, ec) == 600);
    return 0;
}
