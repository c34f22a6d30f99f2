// The running program's instance, its previous instance and the published instance data.
#include <filesystem>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/machine/machine.h"

namespace win {

namespace {
// The machine is the host directory drive C: stands for (or, when drive C: is held in memory,
// that drive, which only this process sees).
constexpr std::string_view kMachineDrive = "C:\\";
}  // namespace

bool Kernel::StartInstance() {
    if (std::optional<uint64_t> memory = dos::MemoryDriveId(kMachineDrive[0])) {
        return impl_->instances.StartInProcess(*memory, impl_->config.programName);
    }
    std::optional<std::filesystem::path> machine = dos::HostPath(kMachineDrive);
    if (!machine) {
        return false;
    }
    return impl_->instances.Start(*machine, impl_->config.programName);
}

HINSTANCE ThisInstance() {
    return machine::Current().kernel().impl().instances.Current();
}

HINSTANCE PreviousInstance() {
    return machine::Current().kernel().impl().instances.Previous();
}

void PublishInstanceData(std::string_view variable, uint16_t value) {
    machine::Current().kernel().impl().instances.Publish(variable, value);
}

std::optional<uint16_t> GetInstanceData(HINSTANCE previous, std::string_view variable) {
    return machine::Current().kernel().impl().instances.Read(previous, variable);
}

}  // namespace win
