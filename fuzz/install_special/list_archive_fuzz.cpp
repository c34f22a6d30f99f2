// Any bytes as a list archive: the first byte chooses the file type (list archive, packed list
// archive or list archive of packed files), the rest follows the 8-byte header. The installer
// extracts or refuses; it never crashes or hangs, writes nothing outside the destination
// directory, and leaves no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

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

// A machine of its own for each input: drives C: and A: held in memory, the archive on A:.
void StartMachine(const std::string& archive) {
    static std::optional<vt::testing::TestMachine> machine;
    machine.reset();
    dos::Config config;
    config.memoryDrives['C'].directories = {"OUT"};
    config.memoryDrives['C'].freeBytes = kDiskLimit;
    config.memoryDrives['A'].files["FUZZ.ARC"] = archive;
    vt::testing::MachineSetup setup;
    setup.drives = std::move(config);
    setup.kernel.memoryLimit = kHeapLimit;
    setup.resources = &install::InstallResources();
    machine.emplace(std::move(setup));
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr uint8_t kTypes[] = {1, 3, 4};
    const uint8_t type = kTypes[data[0] % 3];
    std::string archive = {6, static_cast<char>(type), 0, 0x55, 0, 0, 0, 0};
    archive.append(reinterpret_cast<const char*>(data + 1), size - 1);
    StartMachine(archive);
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
    for (const dos::FindData& e : vt::testing::ListDos("C:\\*.*", dos::kAttrDirectory)) {
        Check(e.name == "OUT" || e.name == "TEMP" || e.name == "WINDOWS");
    }
    Check(vt::testing::ListDos("C:\\TEMP\\*.*", dos::kAttrDirectory).empty());
    for (const dos::FindData& e : vt::testing::ListDos("C:\\OUT\\*.*", dos::kAttrDirectory)) {
        Check((e.attrib & dos::kAttrDirectory) == 0 && install::IsPlainMemberName(e.name));
    }
    const std::vector<dos::FindData> onA = vt::testing::ListDos("A:\\*.*", dos::kAttrDirectory);
    Check(onA.size() == 1 && onA[0].name == "FUZZ.ARC");
    return 0;
}
