// Any bytes as one to three special files of one type, installed one after another as the file
// records of a script would be: packed files (type 2), or the segments of a split file (16) or
// of a split packed file (19), joined in one split state. The first byte chooses the type and
// how many files; the rest is cut into the files at each "\n--next--\n", each a whole file with
// its header (the type byte set to the chosen type). The installer installs or refuses; it
// never crashes or hangs, writes nothing but the destination (and, while a split file is being
// joined, its partial file beside it), and leaves no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "install/format/special_header.h"
#include "install/resources/resources.h"
#include "install/script/script_state.h"
#include "install/transfer/special_files.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "tests/support/machine/test_machine.h"

namespace {

constexpr std::size_t kHeapLimit = 512 * 1024;
constexpr uint64_t kDiskLimit = 4 * 1024 * 1024;  // bounds what an expanded size can make
constexpr std::size_t kMaxFiles = 3;
constexpr uint8_t kTypes[] = {install::format::kPackedFile, install::format::kSplitFile,
                              install::format::kSplitPackedFile};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A machine of its own for each input: drives C: and A: held in memory, the files on A:.
void StartMachine(const std::vector<std::string>& files) {
    static std::optional<vt::testing::TestMachine> machine;
    machine.reset();
    dos::Config config;
    config.memoryDrives['C'].directories = {"OUT"};
    config.memoryDrives['C'].freeBytes = kDiskLimit;
    for (std::size_t n = 0; n < files.size(); ++n) {
        config.memoryDrives['A'].files["FUZZ" + std::to_string(n) + ".SPC"] = files[n];
    }
    vt::testing::MachineSetup setup;
    setup.drives = std::move(config);
    setup.kernel.memoryLimit = kHeapLimit;
    setup.resources = &install::InstallResources();
    machine.emplace(std::move(setup));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t type = kTypes[data[0] % 3];
    const std::size_t count = 1 + (data[0] / 3) % kMaxFiles;
    std::vector<std::string> files = fuzzing::PieceCopies(data + 1, size - 1, count);
    for (std::string& file : files) {
        if (file.size() > 1) {
            file[1] = static_cast<char>(type);
        }
    }
    StartMachine(files);
    install::ScriptState script;
    install::TransferState buffer;
    install::TransferContext context{script, buffer, [] { return uint16_t{0}; }};
    install::SplitState split;
    for (std::size_t n = 0; n < files.size(); ++n) {
        install::FileRecord record;
        const std::string name = "FUZZ" + std::to_string(n) + ".SPC";
        install::SetText(record.Source, name);
        std::string destination = "C:\\OUT\\FUZZ.DAT";
        if (install::InstallSpecialFile(context, split, record, "A:\\" + name, destination) != 1) {
            break;  // a script's run ends at the first failure
        }
    }
    split = install::SplitState{};  // a run that ends gives up the file being joined

    // Only the destination directory, the temporary directory and the Windows directory exist
    // on C:, the temporary directory is empty, the destination holds at most the file (and the
    // partial file of a split file being joined, gone once the state is), the sources are kept.
    for (const dos::FindData& e : vt::testing::ListDos("C:\\*.*", dos::kAttrDirectory)) {
        Check(e.name == "OUT" || e.name == "TEMP" || e.name == "WINDOWS");
    }
    Check(vt::testing::ListDos("C:\\TEMP\\*.*", dos::kAttrDirectory).empty());
    for (const dos::FindData& e : vt::testing::ListDos("C:\\OUT\\*.*", dos::kAttrDirectory)) {
        Check(e.name == "FUZZ.DAT");
    }
    Check(vt::testing::ListDos("A:\\*.*", dos::kAttrDirectory).size() == files.size());
    return 0;
}
