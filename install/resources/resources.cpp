/*
 * Builds the string, dialog and copy resources once, on the first call, and returns that same
 * object to every caller.
 */
#include "install/resources/resources.h"

#include "install/resources/copy_resources.h"

namespace install {

const win::Resources& InstallResources() {
    static const win::Resources resources = [] {
        win::Resources r;
        // Goes first because it assigns the whole string table, so strings added before it would
        // be lost.
        AddInstallStrings(r);
        AddInstallDialogs(r);
        AddCopyResources(r);
        return r;
    }();
    return resources;
}

}  // namespace install
