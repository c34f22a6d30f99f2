/*
 * Stores the state's address under one property name and reads it back by the same name, so the
 * cast matches what was stored.
 */
#include "install/control/installer_state.h"

namespace install {

InstallerState* StateOf(win::HWND window) {
    return static_cast<InstallerState*>(win::GetProp(window, kStateProperty));
}

win::WindowProp StateProperty(InstallerState& st) {
    return win::WindowProp{kStateProperty, &st};
}

}  // namespace install
