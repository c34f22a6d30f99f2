// Fuzzes the conversion of one image file: whatever the file holds, the conversion must not
// crash, must leave no temporary file, must keep a refused or skipped image unchanged and must
// write a converted image whose headers describe what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/machine/test_machine.h"
#include "vtlimage/bitmap/convert_image.h"

namespace {

// Drive C: of a machine of its own is a host directory of this process, removed at exit.
class Drive {
  public:
    Drive() : root_(MakeRoot()) { machine_.emplace(Setup(root_)); }
    ~Drive() {
        machine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;
    const std::filesystem::path& root() const { return root_; }

  private:
    static std::filesystem::path MakeRoot() {
        std::filesystem::path root =
            std::filesystem::temp_directory_path() /
            ("vtlimage-fuzz-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(root);
        return root;
    }
    static vt::testing::MachineSetup Setup(const std::filesystem::path& root) {
        vt::testing::MachineSetup setup;
        setup.drives.drives['C'] = root;
        return setup;
    }

    std::filesystem::path root_;
    std::optional<vt::testing::TestMachine> machine_;  // goes before its directory
};

Drive& TheDrive() {
    static Drive drive;
    return drive;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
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
    Drive& drive = TheDrive();
    const std::filesystem::path image = drive.root() / "00100002.013";
    const std::filesystem::path temp = drive.root() / "~sheep.dib";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int messages = 0;
    const int result = vtlimage::ConvertImageFile("C:\\00100002.013", "C:\\~sheep.dib",
                                                  [&](int, std::string_view) { ++messages; });
    const std::vector<uint8_t> after = ReadAll(image);
    const std::vector<uint8_t> before(data, data + size);
    Check(!std::filesystem::exists(temp), "temporary file left");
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
    std::filesystem::remove(image);
    return 0;
}
