/*
 * Composes an installer test's starting machine in two steps: a DOS configuration with a host
 * directory as drive C:, then a setup that takes over such a configuration.
 */
#include "tests/install_script/installer_setup.h"

#include <utility>

#include "install/resources/resources.h"

namespace install::testing {

dos::Config DriveC(const std::filesystem::path& root) {
    dos::Config config;
    config.drives['C'] = root;
    config.workingDirectory = "C:\\";
    return config;
}

vt::testing::MachineSetup InstallerSetup(dos::Config drives, frontend::FrontEnd& frontEnd,
                                         std::optional<std::size_t> memoryLimit) {
    vt::testing::MachineSetup setup;
    setup.drives = std::move(drives);
    setup.kernel.memoryLimit = memoryLimit;
    setup.kernel.programName = "install";
    setup.resources = &InstallResources();
    // Only the address is kept, so the front end must outlive the setup.
    setup.frontEnd = &frontEnd;
    return setup;
}

}  // namespace install::testing
