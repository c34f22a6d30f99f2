// Fuzzes the conversion of one image file: whatever the file holds, the conversion must not
// crash, must leave no temporary file, must keep a refused or skipped image unchanged and must
// write a converted image whose headers describe what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/machine/test_machine.h"
#include "vtlimage/bitmap/convert_image.h"

namespace {

// A machine of its own for each input, its drive C: held in memory with the image in it.
std::optional<vt::testing::TestMachine>& TheMachine() {
    static std::optional<vt::testing::TestMachine> machine;
    return machine;
}

void StartMachine(const uint8_t* data, std::size_t size) {
    TheMachine().reset();
    dos::MemoryDriveConfig c;
    c.files["00100002.013"].assign(reinterpret_cast<const char*>(data), size);
    vt::testing::MachineSetup setup;
    setup.drives.memoryDrives['C'] = std::move(c);
    TheMachine().emplace(std::move(setup));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::string bytes = vt::testing::ReadDosFile(path).value_or(std::string());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    StartMachine(data, size);
    int messages = 0;
    const int result = vtlimage::ConvertImageFile("C:\\00100002.013", "C:\\~sheep.dib",
                                                  [&](int, std::string_view) { ++messages; });
    const std::vector<uint8_t> after = ReadAll("C:\\00100002.013");
    const std::vector<uint8_t> before(data, data + size);
    Check(!dos::Exists("C:\\~sheep.dib"), "temporary file left");
    if (result <= 0) {
        Check(after == before, "refused or skipped image changed");
        Check((result < 0) == (messages == 1) && (result == 0) == (messages == 0),
              "one message for a failure, none for a skip");
    } else {
        Check(messages == 0, "message for a converted image");
        Check(after.size() >= 61 &&
                  std::string(after.begin(), after.begin() + 7) == std::string("QX011\0\2", 7),
              "prefix of a converted image");
        const uint32_t bitsOffset = Le32(after, 7 + 10);
        const uint32_t imageSize = Le32(after, 21 + 20);
        Check(Le32(after, 7 + 2) == bitsOffset + imageSize, "file size field");
        Check(after.size() == 7ull + bitsOffset + imageSize, "file ends where its header says");
    }
    return 0;
}
