/*
 * Passes the arguments after the program name to RunExport.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/vtlexport/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vtlexport::RunExport(args, std::cout, std::cerr);
}
