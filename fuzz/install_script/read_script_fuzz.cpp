// Any bytes as install.inf: the reader reports or accepts, and never crashes, hangs or takes
// memory without bound (the global heap is limited as a small machine's would be).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "install/script/files.h"
#include "install/script/script_reader.h"
#include "install/script/script_state.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace {

constexpr std::size_t kHeapLimit = 256 * 1024;

struct Machine {
    Machine() {
        root = std::filesystem::temp_directory_path() /
               ("vt_fuzz_read_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        dos::Config config;
        config.drives['C'] = root;
        fs = std::make_unique<dos::FileSystem>(config);
        scopedFs = std::make_unique<dos::ScopedFileSystem>(*fs);
        win::SetResources(&install::InstallResources());
        win::KernelConfig kc;
        kc.memoryLimit = kHeapLimit;
        kernel = std::make_unique<win::Kernel>(kc);
        scopedKernel = std::make_unique<win::ScopedKernel>(*kernel);
    }
    ~Machine() {
        scopedKernel.reset();
        kernel.reset();
        scopedFs.reset();
        fs.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::filesystem::path root;
    std::unique_ptr<dos::FileSystem> fs;
    std::unique_ptr<dos::ScopedFileSystem> scopedFs;
    // One heap for every input: the state frees every block it took when it goes.
    std::unique_ptr<win::Kernel> kernel;
    std::unique_ptr<win::ScopedKernel> scopedKernel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Machine machine;
    {
        std::ofstream out(machine.root / "INSTALL.INF", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    install::ScriptState state;
    if (install::ReadScript(state, "C:\\INSTALL.INF") == 1) {
        // A script that was accepted can be walked through its accessors.
        install::DirectoryRecord d;
        for (int i = 0; install::GetDirectory(state, d, i) == 1; ++i) {
            for (int k = 0; install::GetSubdirectory(state, i, k); ++k) {
            }
        }
        install::FileRecord f;
        for (int i = 0; install::GetFileRecord(state, f, i) == 1; ++i) {
        }
    }
    return 0;
}
