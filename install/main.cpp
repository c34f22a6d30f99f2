// The installer: its entry point handed to the platform's launcher.
#include "install/control/entry.h"
#include "install/control/script_description.h"
#include "install/resources/command_line_help.h"
#include "install/resources/resources.h"
#include "platform/launch/launch.h"

namespace {
const launch::Program program{
    .name = "vtlinstall",
    .run = &install::Run,
    .resources = &install::InstallResources(),
    .argumentIsPath = false,
    .startOnDisketteA = true,
    .writesSettings = true,
    .writesTempFiles = true,
    .help = &install::CommandLineHelp,
    .takesValues = true,
    .describe = &install::Describe,
};
}  // namespace

int main(int argc, char** argv) {
    return launch::Main(program, argc, argv);
}
