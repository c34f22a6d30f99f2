// The converter's start-up test of its data directory on any command line, any WIN.INI setting
// and any objects.pim: the input is cut at each "\n--next--\n" into the command line, the text of
// the "Data" setting and the bytes of C:\DATA\OBJECTS.PIM. The test decides without crashing;
// it accepts a directory only when its objects.pim carries the 1.0 signature, and a refused
// directory leaves no name behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "platform/dos/dos.h"
#include "tests/support/machine/test_machine.h"
#include "vtlconv1/formats/signature.h"
#include "vtlconv1/pipeline/converter_state.h"
#include "vtlconv1/pipeline/directory_tests.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A text a profile line can hold: its line ends and zero bytes become spaces.
std::string ProfileValue(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = fuzzing::PieceCopies(data, size, 3, true);
    static std::optional<vt::testing::TestMachine> machine;
    machine.reset();
    vt::testing::MachineSetup setup;
    dos::MemoryDriveConfig c;
    c.directories = {"DATA", "WINDOWS", "TEMP", "EMPTY"};
    c.files["DATA\\OBJECTS.PIM"] = pieces[2];
    setup.drives.memoryDrives['C'] = std::move(c);
    setup.drives.workingDirectory = "C:\\";
    setup.winIni = "[Vantrel]\nData=" + ProfileValue(pieces[1]) + "\n";
    setup.kernel.memoryLimit = 1 << 20;
    machine.emplace(std::move(setup));

    vtlconv1::ConverterState state;
    vtlconv1::TakeCommandLine(state, pieces[0]);
    Check(state.dataDir.size() <= vtlconv1::kMaxTypedDirectory);
    const vtlconv1::DirResult result = vtlconv1::ReadDirectorySetting(state);
    Check(result >= vtlconv1::DIR_TOO_LONG && result <= vtlconv1::DIR_OK);
    if (result != vtlconv1::DIR_OK) {
        Check(state.dataDir.empty());
        return 0;
    }
    // Accepted: the directory's objects.pim starts with the 1.0 signature.
    Check(!state.dataDir.empty() && state.dataDir.back() == '\\');
    std::optional<std::string> objects = vt::testing::ReadDosFile(state.dataDir + "objects.pim");
    Check(objects.has_value());
    vtlconv1::Signature head{};
    Check(objects->size() >= head.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        head[i] = static_cast<decltype(head)::value_type>((*objects)[i]);
    }
    Check(vtlconv1::IsSignature10(head));
    return 0;
}
