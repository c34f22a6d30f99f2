// Writes the manual page of one program, from the same page its --help prints:
//   vt_manpage NAME OUTPUT    NAME: vtlinstall, vtlconv1, vtlimage, instpack or vtlextract
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "install/resources/command_line_help.h"
#include "platform/launch/help.h"
#include "platform/usage/usage_page.h"
#include "tools/instpack/command_line_help.h"
#include "tools/vtlextract/command_line_help.h"
#include "vtlconv1/resources/command_line_help.h"
#include "vtlimage/resources/command_line_help.h"

// Exit status 2 means a wrong argument count or an unknown name, 1 a failed write, 0 a page
// written in full.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vt_manpage NAME OUTPUT\n";
        return 2;
    }
    const std::string_view name = argv[1];
    usage::Page page;
    // Names match exactly, case included: "VtlInstall" falls through to the error.
    if (name == "vtlinstall") {
        page = launch::HelpPage(install::CommandLineHelp(name), name);
    } else if (name == "vtlconv1") {
        page = launch::HelpPage(vtlconv1::CommandLineHelp(name), name);
    } else if (name == "vtlimage") {
        page = launch::HelpPage(vtlimage::CommandLineHelp(name), name);
    } else if (name == "instpack") {
        // This help is already a usage::Page, so it skips the launch::HelpPage step used above.
        page = instpack::CommandLineHelp(name);
    } else if (name == "vtlextract") {
        page = vtlextract::CommandLineHelp(name);
    } else {
        std::cerr << "vt_manpage: no page for " << name << "\n";
        return 2;
    }
    // Opened only after the name is accepted, since truncation would otherwise empty an existing
    // page on a mistyped name.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << usage::Troff(page);
    // Closing flushes buffered text, so the test below catches late write errors as well as a
    // failed open.
    out.close();
    if (!out) {
        std::cerr << "vt_manpage: " << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
