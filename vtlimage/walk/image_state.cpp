#include "vtlimage/walk/image_state.h"

#include <cstdio>
#include <cstdlib>

namespace vtlimage {

namespace {
ImageConverterState* current = nullptr;
}

ImageConverterState& State() {
    if (current == nullptr) {
        std::fputs("vtlimage: no program state installed\n", stderr);
        std::abort();
    }
    return *current;
}

void SetState(ImageConverterState* state) {
    current = state;
}

}  // namespace vtlimage
