#include "platform/launch/help.h"

#include <algorithm>

#include "platform/launch/options.h"

namespace launch {

namespace {

usage::Section OptionsSection() {
    usage::Section section{"Options", {}};
    section.blocks.push_back(usage::Paragraph(
        "The platform's options give the machine the program runs on: its drives, its Windows "
        "directory, whether a person answers. They may stand before, between or after the "
        "program's arguments; \"--\" ends them, and every argument after it is the program's. "
        "An option's value follows it (--drive C=DIR) or is joined to it with \"=\" "
        "(--drive=C=DIR). Any other argument that begins with \"-\" is an error."));
    // These two are written out by hand; the other options come from PlatformOptions(), so one
    // added there appears in the help without a change here.
    section.blocks.push_back(usage::Item("-h, --help", "print this help and exit; nothing runs"));
    section.blocks.push_back(usage::Item("--version", "print the version and exit; nothing runs"));
    for (const OptionSpec& option : PlatformOptions()) {
        std::string term(option.name);
        // An option that takes a value is shown with it, as in "--drive C=DIR"; one without stands
        // alone.
        if (!option.value.empty()) {
            term += ' ';
            term += option.value;
        }
        section.blocks.push_back(usage::Item(term, std::string(option.help)));
    }
    return section;
}

usage::Section TerminalSection() {
    return {"Terminal interface",
            {usage::Paragraph(
                "When standard input and output are terminals and --batch is not given, the "
                "program runs in the terminal: Tab and Shift+Tab move between controls, Enter "
                "presses the default button, Escape cancels, Alt+letter presses a shortcut, F10 "
                "(or Alt+Space) opens the system menu, F2 changes diskettes, Ctrl+C ends the "
                "program. Otherwise every run is a batch run, answered by the rules of the "
                "response file (--answers) and, where none applies, by each box's default.")}};
}

usage::Section ExitStatusSection() {
    return {"Exit status",
            {usage::Item("0", "the program's job succeeded"),
             usage::Item("1", "it ended otherwise (failed or cancelled)"),
             usage::Item("2", "bad options or response file; nothing ran"),
             usage::Item("3",
                         "the batch run gave up on a box or window that kept coming back, a "
                         "rule of the response file could not be carried out, or a diskette "
                         "the --floppy list does not have was asked for (see vtlanswers(5))")}};
}

usage::Section FilesSection() {
    return {"Files",
            {usage::Item("$XDG_DATA_HOME/vantrel-tools/C",
                         "the default drive C: (~/.local/share/vantrel-tools/C when "
                         "XDG_DATA_HOME is not set), made on first use with WINDOWS, which "
                         "holds WIN.INI, and TEMP in it")}};
}

// The other programs' pages and the script's.
usage::Section SeeAlsoSection(std::string_view name) {
    std::string pages;
    for (std::string_view page : {"vtlinstall(1)", "vtlconv1(1)", "vtlimage(1)", "instpack(1)",
                                  "install.inf(5)", "vtlanswers(5)"}) {
        if (page.substr(0, page.find('(')) != name) {
            if (!pages.empty()) {
                pages += ", ";
            }
            pages += page;
        }
    }
    return {"See also", {usage::Paragraph(pages)}};
}

}  // namespace

usage::Page HelpPage(const usage::Page& own, std::string_view name) {
    usage::Page page;
    page.name = std::string(name);
    page.summary = own.summary.empty() ? "a program run under the platform" : own.summary;
    for (const std::string& form : own.synopsis) {
        page.synopsis.push_back("[OPTION...] " + form);
    }
    // Only a program that gave no synopsis gets the general form; the loop above has added nothing
    // for it.
    if (page.synopsis.empty()) {
        page.synopsis.push_back("[OPTION...] [--] [ARGUMENT...]");
    }
    // Without a section titled "Examples" this is the end of the list: all the program's sections
    // then go before the options, and the later insert adds none. With Arguments, Examples and
    // Notes, the order is Arguments, Options, Terminal interface, Examples, Notes, then the
    // closing sections.
    auto examples = std::find_if(own.sections.begin(), own.sections.end(),
                                 [](const usage::Section& s) { return s.title == "Examples"; });
    page.sections.assign(own.sections.begin(), examples);
    page.sections.push_back(OptionsSection());
    page.sections.push_back(TerminalSection());
    page.sections.insert(page.sections.end(), examples, own.sections.end());
    page.sections.push_back(ExitStatusSection());
    page.sections.push_back(FilesSection());
    page.sections.push_back(SeeAlsoSection(name));
    return page;
}

std::string HelpText(const std::string& programName) {
    // The empty page makes HelpPage() use its stand-by summary and synopsis.
    return usage::PlainText(HelpPage(usage::Page{}, programName));
}

}  // namespace launch
