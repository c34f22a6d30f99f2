// The installer: its entry point handed to the platform's launcher.
#include "install/control/entry.h"
#include "install/resources/resources.h"
#include "platform/launch/launch.h"

namespace {
const launch::Program program{
    .name = "install",
    .run = &install::Run,
    .resources = &install::InstallResources(),
    .argumentIsPath = false,
    .startOnDisketteA = true,
};
}  // namespace

int main(int argc, char** argv) {
    return launch::Main(program, argc, argv);
}
