#include "install/control/installer_state.h"

#include <cstdio>
#include <cstdlib>

namespace install {

namespace {
InstallerState* current = nullptr;
}

InstallerState& CurrentInstallerState() {
    if (current == nullptr) {
        std::fputs("install: no installer state is installed\n", stderr);
        std::abort();
    }
    return *current;
}

bool HasInstallerState() {
    return current != nullptr;
}

ScopedInstallerState::ScopedInstallerState(InstallerState& state) : previous_(current) {
    current = &state;
}

ScopedInstallerState::~ScopedInstallerState() {
    current = previous_;
}

}  // namespace install
