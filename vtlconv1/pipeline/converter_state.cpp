#include "vtlconv1/pipeline/converter_state.h"

#include <cstdio>
#include <cstdlib>

namespace vtlconv1 {

namespace {
ConverterState* current = nullptr;
}  // namespace

ConverterState& State() {
    if (current == nullptr) {
        std::fputs("vtlconv1: no converter state\n", stderr);
        std::abort();
    }
    return *current;
}

ConverterState* CurrentState() {
    return current;
}

void SetState(ConverterState* state) {
    current = state;
}

}  // namespace vtlconv1
