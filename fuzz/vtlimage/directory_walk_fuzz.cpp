// The image converter's walk of a data directory on any objects.pim and any entry files: the
// input is cut at each "\n--next--\n" into objects.pim, the entry files of objects 0 and 1 and an
// image file, which stands under the names of the first fields of the first entries of both
// objects. The walk ends without crashing, leaves no temporary file or directory behind, and
// changes neither objects.pim nor the entry files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "tests/support/machine/test_machine.h"
#include "vtlimage/resources/resources.h"
#include "vtlimage/walk/data_layout.h"
#include "vtlimage/walk/directory_walk.h"
#include "vtlimage/walk/image_state.h"

namespace {

constexpr int kEntries = 2;  // of each object, with an image
constexpr int kFields = 3;   // of each entry, with an image

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = fuzzing::PieceCopies(data, size, 4, true);
    static vt::testing::AnsweringFrontEnd frontEnd;
    static std::optional<vt::testing::TestMachine> machine;
    machine.reset();
    frontEnd.boxes.clear();
    dos::MemoryDriveConfig c;
    c.directories = {"DATA", "WINDOWS", "TEMP"};
    c.files["DATA\\objects.pim"] = pieces[0];
    for (int object = 0; object < 2; ++object) {
        c.files["DATA\\" + vtlimage::EntryFileName(object)] = pieces[1 + object];
        for (int entry = 0; entry < kEntries; ++entry) {
            for (int field = 0; field < kFields; ++field) {
                c.files["DATA\\" + vtlimage::ImageFileName(object, entry, field)] = pieces[3];
            }
        }
    }
    c.freeBytes = 8 * 1024 * 1024;
    vt::testing::MachineSetup setup;
    setup.drives.memoryDrives['C'] = std::move(c);
    setup.drives.workingDirectory = "C:\\";
    setup.kernel.memoryLimit = 4 * 1024 * 1024;
    setup.resources = &vtlimage::ProgramResources();
    setup.frontEnd = &frontEnd;
    machine.emplace(std::move(setup));

    vtlimage::ImageConverterState state;
    state.instance = win::ThisInstance();
    vtlimage::WalkDataDirectory(state, 0, "C:\\DATA");

    Check(!dos::Exists("C:\\DATA\\~sheep.dib"));
    Check(!dos::Exists("C:\\DATA\\~sheep"));
    Check(vt::testing::ReadDosFile("C:\\DATA\\objects.pim") == pieces[0]);
    for (int object = 0; object < 2; ++object) {
        Check(vt::testing::ReadDosFile("C:\\DATA\\" + vtlimage::EntryFileName(object)) ==
              pieces[1 + object]);
    }
    return 0;
}
