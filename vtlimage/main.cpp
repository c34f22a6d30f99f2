// vtlimage: converts the old planar images of a Vantrel data directory.
#include "platform/launch/launch.h"
#include "vtlimage/resources/command_line_help.h"
#include "vtlimage/resources/resources.h"
#include "vtlimage/walk/win_main.h"

namespace {

const launch::Program program{
    .name = "vtlimage",
    .run = vtlimage::Run,
    .resources = &vtlimage::ProgramResources(),
    .argumentIsPath = true,
    .help = &vtlimage::CommandLineHelp,
};

}  // namespace

int main(int argc, char** argv) {
    return launch::Main(program, argc, argv);
}
