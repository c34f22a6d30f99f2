#include "install/resources/resources.h"

namespace install {

const win::Resources& InstallResources() {
    static const win::Resources resources = [] {
        win::Resources r;
        AddInstallStrings(r);
        AddInstallDialogs(r);
        return r;
    }();
    return resources;
}

}  // namespace install
