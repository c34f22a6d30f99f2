// The machine made current by the innermost Scope.
#include <cstdio>
#include <cstdlib>

#include "platform/machine/machine.h"

namespace machine {

namespace {
Machine* current = nullptr;
}  // namespace

Machine& Current() {
    if (current == nullptr) {
        std::fputs("platform: no machine is current\n", stderr);
        std::abort();
    }
    return *current;
}

bool HasCurrent() {
    return current != nullptr;
}

Scope::Scope(Machine& machine) : previous_(current) {
    current = &machine;
}

Scope::~Scope() {
    current = previous_;
}

}  // namespace machine
