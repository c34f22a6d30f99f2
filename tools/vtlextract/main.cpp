/*
 * Hands the arguments after the program's name to RunVtlextract and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/vtlextract/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vtlextract::RunVtlextract(args, std::cout, std::cerr);
}
