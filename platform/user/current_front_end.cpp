// The front end of this run, and the diskette requests programs pass on to it.
#include "platform/frontend/frontend.h"
#include "platform/user/diskette_request.h"

namespace frontend {

namespace {
FrontEnd* currentFrontEnd = nullptr;
}

void SetFrontEnd(FrontEnd* frontEnd) {
    currentFrontEnd = frontEnd;
}

FrontEnd* CurrentFrontEnd() {
    return currentFrontEnd;
}

}  // namespace frontend

namespace win {

void RequestDiskette(const dos::DisketteRequest& request) {
    if (frontend::FrontEnd* frontEnd = frontend::CurrentFrontEnd()) {
        frontEnd->DisketteRequested(request);
    }
}

}  // namespace win
