// The busy cursor brackets around long work. Brackets nest: each EndBusyCursor restores the
// cursor that was active at its own BeginBusyCursor.
#pragma once

#include <cstdint>

#include "install/control/installer_state.h"

namespace install {

void BeginBusyCursor(InstallerState& st, uint16_t cursorName);
void EndBusyCursor(InstallerState& st);

}  // namespace install
