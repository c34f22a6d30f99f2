// Any bytes as a list archive: the first byte chooses the file type (list archive, packed list
// archive or list archive of packed files), the rest follows the 8-byte header. The installer
// extracts or refuses; it never crashes or hangs, writes nothing outside the destination
// directory, and leaves no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "install/resources/resources.h"
#include "install/script/script_state.h"
#include "install/transfer/list_archive.h"
#include "install/transfer/special_files.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/support/machine/test_machine.h"

namespace {

constexpr std::size_t kHeapLimit = 512 * 1024;
constexpr uint64_t kDiskLimit = 4 * 1024 * 1024;  // bounds what a member list can make

struct Machine {
    Machine() {
        root = std::filesystem::temp_directory_path() /
               ("vt_fuzz_list_archive_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "c" / "OUT");
        std::filesystem::create_directories(root / "a");
        dos::Config config;
        config.drives['C'] = root / "c";
        config.drives['A'] = root / "a";
        config.freeLimit['C'] = kDiskLimit;
        win::KernelConfig kc;
        kc.memoryLimit = kHeapLimit;
        machine.emplace(vt::testing::MachineSetup{
            .drives = config, .kernel = kc, .resources = &install::InstallResources()});
    }
    ~Machine() {
        machine.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::filesystem::path root;
    std::optional<vt::testing::TestMachine> machine;
};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Machine machine;
    if (size == 0) {
        return 0;
    }
    static constexpr uint8_t kTypes[] = {1, 3, 4};
    const uint8_t type = kTypes[data[0] % 3];
    {
        std::ofstream out(machine.root / "a" / "FUZZ.ARC", std::ios::binary | std::ios::trunc);
        const char header[8] = {6, static_cast<char>(type), 0, 0x55, 0, 0, 0, 0};
        out.write(header, sizeof header);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    install::ScriptState script;
    install::TransferState buffer;
    install::TransferContext context{script, buffer, [] { return uint16_t{0}; }};
    install::SplitState split;
    install::FileRecord record;
    install::SetText(record.Source, "FUZZ.ARC");
    std::string destination = "C:\\OUT\\FUZZ.ARC";
    install::InstallSpecialFile(context, split, record, "A:\\FUZZ.ARC", destination);

    // Only the destination directory, the temporary directory and the Windows directory exist
    // on C:, the temporary directory is empty, and every member is a plain name.
    for (const auto& e : std::filesystem::directory_iterator(machine.root / "c")) {
        const std::string name = e.path().filename().string();
        Check(name == "OUT" || name == "TEMP" || name == "WINDOWS");
    }
    if (std::filesystem::exists(machine.root / "c" / "TEMP")) {
        Check(std::filesystem::is_empty(machine.root / "c" / "TEMP"));
    }
    for (const auto& e : std::filesystem::directory_iterator(machine.root / "c" / "OUT")) {
        Check(e.is_regular_file() && install::IsPlainMemberName(e.path().filename().string()));
        std::filesystem::remove(e.path());
    }
    Check(std::filesystem::directory_iterator(machine.root / "a")->path().filename() == "FUZZ.ARC");
    return 0;
}
