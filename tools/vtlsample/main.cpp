// vtlsample DESCRIPTION DIRECTORY: writes the data directory of format 1.0 that DESCRIPTION
// describes into DIRECTORY, made afresh. A build tool: the sample diskettes carry what it
// writes.
#include <exception>
#include <fstream>
#include <iostream>

#include "tools/vtlsample/data_directory_writer.h"
#include "tools/vtlsample/sample_description.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vtlsample DESCRIPTION DIRECTORY\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) {
            std::cerr << "vtlsample: cannot read " << argv[1] << '\n';
            return 1;
        }
        vtlsample::WriteDataDirectory(vtlsample::ReadDescription(in), argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "vtlsample: " << argv[1] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
