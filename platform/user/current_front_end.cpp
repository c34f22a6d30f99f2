// The front end of this run.
#include "platform/frontend/frontend.h"

namespace ui {

namespace {
FrontEnd* currentFrontEnd = nullptr;
}

void SetFrontEnd(FrontEnd* frontEnd) {
    currentFrontEnd = frontEnd;
}

FrontEnd* CurrentFrontEnd() {
    return currentFrontEnd;
}

}  // namespace ui
