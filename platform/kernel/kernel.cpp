// The kernel of one machine.
#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"

#include "platform/kernel/kernel_impl.h"

namespace win {

Kernel::Kernel(KernelConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Kernel::~Kernel() = default;

const KernelConfig& Kernel::config() const {
    return impl_->config;
}

std::string GetWindowsDirectory() {
    std::string dir = machine::Current().kernel().config().windowsDirectory;
    // "C:\" stays as it is; "C:\WINDOWS\" loses its last backslash.
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) {
        dir.pop_back();
    }
    return dir;
}

}  // namespace win
