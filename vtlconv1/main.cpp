// vtlconv1: converts a Vantrel data directory from data format 1.0 to 1.1.
#include "platform/launch/launch.h"
#include "vtlconv1/pipeline/win_main.h"
#include "vtlconv1/resources/command_line_help.h"
#include "vtlconv1/resources/resources.h"

namespace {

const launch::Program program{
    .name = "vtlconv1",
    .run = vtlconv1::Run,
    .resources = &vtlconv1::ProgramResources(),
    .argumentIsPath = true,
    .help = &vtlconv1::CommandLineHelp,
};

}  // namespace

int main(int argc, char** argv) {
    return launch::Main(program, argc, argv);
}
