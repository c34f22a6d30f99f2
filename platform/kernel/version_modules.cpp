// GetVersion and the module presence test.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/machine/machine.h"

namespace win {

namespace {
// The MS-DOS Executive; a system without it is run-time Windows.
constexpr std::string_view kExecutiveModule = "MSDOS";
// Module handles are small nonzero numbers: the Executive first, then the configured modules.
constexpr uint16_t kFirstModuleHandle = 0x0100;
}  // namespace

uint16_t GetVersion() {
    return machine::Current().kernel().config().version;
}

const std::vector<std::pair<std::string, std::string>>& ValuesByName() {
    return machine::Current().kernel().config().values;
}

uint16_t GetModuleHandle(std::string_view name) {
    const KernelConfig& config = machine::Current().kernel().config();
    if (!config.runtime && EqualNoCase(name, kExecutiveModule)) {
        return kFirstModuleHandle;
    }
    constexpr std::size_t kMaxModules = 0xFFFF - kFirstModuleHandle;
    for (std::size_t i = 0; i < config.modules.size() && i < kMaxModules; ++i) {
        if (EqualNoCase(name, config.modules[i])) {
            return static_cast<uint16_t>(kFirstModuleHandle + 1 + i);
        }
    }
    return 0;
}

}  // namespace win
