// The running program's instance, its previous instance and the published instance data.
#include <filesystem>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"

namespace win {

namespace {
// The machine is the host directory drive C: stands for.
constexpr std::string_view kMachineDrive = "C:\\";
}  // namespace

bool Kernel::StartInstance() {
    if (!dos::HasCurrent()) {
        return false;
    }
    std::optional<std::filesystem::path> machine = dos::HostPath(kMachineDrive);
    if (!machine) {
        return false;
    }
    return impl_->instances.Start(*machine, impl_->config.programName);
}

HINSTANCE CurrentInstance() {
    return CurrentKernel().impl().instances.Current();
}

HINSTANCE PreviousInstance() {
    return CurrentKernel().impl().instances.Previous();
}

void PublishInstanceData(std::string_view variable, uint16_t value) {
    CurrentKernel().impl().instances.Publish(variable, value);
}

std::optional<uint16_t> GetInstanceData(HINSTANCE previous, std::string_view variable) {
    return CurrentKernel().impl().instances.Read(previous, variable);
}

}  // namespace win
