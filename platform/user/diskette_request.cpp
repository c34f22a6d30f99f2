// The diskette requests programs pass on to the machine's front end.
#include "platform/user/diskette_request.h"
#include "platform/frontend/frontend.h"
#include "platform/machine/machine.h"

namespace win {

void RequestDiskette(const dos::DisketteRequest& request) {
    if (frontend::FrontEnd* frontEnd = machine::Current().frontEnd()) {
        frontEnd->DisketteRequested(request);
    }
}

void DeclareDiskettes(const dos::DisketteSet& set) {
    if (frontend::FrontEnd* frontEnd = machine::Current().frontEnd()) {
        frontEnd->DisketteSetDeclared(set);
    }
}

}  // namespace win
