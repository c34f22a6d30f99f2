// The kernel of one machine and the kernel installed as current.
#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/kernel_impl.h"

namespace win {

namespace {
Kernel* current = nullptr;
}  // namespace

Kernel::Kernel(KernelConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Kernel::~Kernel() = default;

const KernelConfig& Kernel::config() const {
    return impl_->config;
}

Kernel& CurrentKernel() {
    if (current == nullptr) {
        std::fputs("platform: no kernel is installed\n", stderr);
        std::abort();
    }
    return *current;
}

bool HasCurrentKernel() {
    return current != nullptr;
}

ScopedKernel::ScopedKernel(Kernel& k) : previous_(current) {
    current = &k;
}

ScopedKernel::~ScopedKernel() {
    current = previous_;
}

std::string GetWindowsDirectory() {
    std::string dir = CurrentKernel().config().windowsDirectory;
    // "C:\" stays as it is; "C:\WINDOWS\" loses its last backslash.
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) {
        dir.pop_back();
    }
    return dir;
}

}  // namespace win
