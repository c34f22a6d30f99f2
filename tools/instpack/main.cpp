/*
 * Hands the arguments after the program name to RunInstpack and returns its result as the exit
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/instpack/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return instpack::RunInstpack(args, std::cout, std::cerr);
}
