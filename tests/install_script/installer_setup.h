// The machine an installer test starts from: its drives, a kernel running "install" (with a
// memory limit when given), the installer's resources and the test's front end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "tests/support/machine/test_machine.h"

namespace install::testing {

// Drive C: alone, on this host directory, its root the working directory.
dos::Config DriveC(const std::filesystem::path& root);

vt::testing::MachineSetup InstallerSetup(dos::Config drives, frontend::FrontEnd& frontEnd,
                                         std::optional<std::size_t> memoryLimit = std::nullopt);

}  // namespace install::testing
