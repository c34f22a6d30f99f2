// Any bytes as install.inf: the reader reports or accepts, and never crashes, hangs or takes
// memory without bound (the global heap is limited as a small machine's would be). A failed
// read shows exactly one box and an accepted one none, and no box is longer than the message
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "install/script/files.h"
#include "install/script/messages.h"
#include "install/script/script_reader.h"
#include "install/script/script_state.h"
#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/support/machine/test_machine.h"

namespace {

constexpr std::size_t kHeapLimit = 256 * 1024;

// Counts the boxes of one input and checks each against the message buffer.
class BoxCounter : public frontend::FrontEnd {
  public:
    int AnswerBox(const frontend::BoxRequest& box) override {
        if (box.text.size() >= install::kErrorMessageSize) {
            std::fprintf(stderr, "box of %zu characters\n", box.text.size());
            std::abort();
        }
        ++boxes;
        return win::IDOK;
    }
    frontend::WaitAnswer Wait(const frontend::WaitRequest&) override {
        return frontend::WaitAnswer::End;
    }

    int boxes = 0;
};

// The drive's directory: in memory when the host has a memory file system, so that writing
// each input costs no disk traffic.
std::filesystem::path DriveRoot() {
    std::error_code ec;
    std::filesystem::path base("/dev/shm");
    if (!std::filesystem::is_directory(base, ec)) {
        base = std::filesystem::temp_directory_path();
    }
    return base / ("vt_fuzz_read_script_" + std::to_string(::getpid()));
}

// Built once per process: the drive, the kernel and its heap, the resources and the front end.
struct Machine {
    Machine() : root(DriveRoot()) {
        std::filesystem::create_directories(root);
        script = root / "INSTALL.INF";
        dos::Config config;
        config.drives['C'] = root;
        win::KernelConfig kc;
        kc.memoryLimit = kHeapLimit;
        machine.emplace(vt::testing::MachineSetup{.drives = config,
                                                  .kernel = kc,
                                                  .resources = &install::InstallResources(),
                                                  .frontEnd = &counter});
    }
    ~Machine() {
        machine.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::filesystem::path root;
    std::filesystem::path script;
    BoxCounter counter;
    // One heap for every input: the state frees every block it took when it goes.
    std::optional<vt::testing::TestMachine> machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Machine machine;
    {
        std::ofstream out(machine.script, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    machine.counter.boxes = 0;
    install::ScriptState state;
    const int result = install::ReadScript(state, "C:\\INSTALL.INF") ? 1 : 0;
    if (machine.counter.boxes != (result == 1 ? 0 : 1)) {
        std::fprintf(stderr, "ReadScript gave %d after %d boxes\n", result, machine.counter.boxes);
        std::abort();
    }
    if (result == 1) {
        // A script that was accepted can be walked through its accessors.
        install::DirectoryRecord d;
        for (int i = 0; install::GetDirectory(state, d, i); ++i) {
            for (int k = 0; install::GetSubdirectory(state, i, k); ++k) {
            }
        }
        install::FileRecord f;
        for (int i = 0; install::GetFileRecord(state, f, i); ++i) {
        }
    }
    return 0;
}
