// Any bytes as install.inf: the reader reports or accepts, and never crashes, hangs or takes
// memory without bound (the global heap is limited as a small machine's would be). A failed
// read shows exactly one box and an accepted one none, and no box is longer than the message
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

// Built once per process: drive C: held in memory, the kernel and its heap, the resources and
// the front end.
struct Machine {
    Machine() {
        vt::testing::MachineSetup setup;
        setup.drives.memoryDrives['C'];
        setup.kernel.memoryLimit = kHeapLimit;
        setup.resources = &install::InstallResources();
        setup.frontEnd = &counter;
        machine.emplace(std::move(setup));
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    BoxCounter counter;
    // One heap for every input: the state frees every block it took when it goes.
    std::optional<vt::testing::TestMachine> machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Machine machine;
    if (!vt::testing::PutDosFile("C:\\INSTALL.INF",
                                 std::string(reinterpret_cast<const char*>(data), size))) {
        std::fputs("the script could not be written\n", stderr);
        std::abort();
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
