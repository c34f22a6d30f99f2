// The text of a program's --help and of its manual page, kept once as a page of sections and
// rendered either way: as plain text for the terminal or as troff for man(1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace usage {

// One block of a section: a paragraph of running text, a term with its explanation (an option,
// an argument, a status), or an example shown as written (lines separated by '\n').
struct Block {
    enum class Kind { Paragraph, Item, Example };
    Kind kind = Kind::Paragraph;
    std::string term;  // Item only
    std::string text;
};

Block Paragraph(std::string text);
Block Item(std::string term, std::string text);
Block Example(std::string lines);

struct Section {
    std::string title;  // "Options"; the manual page shows it in capitals
    std::vector<Block> blocks;
};

struct Page {
    std::string name;                   // the command as it is called: "vtlinstall"
    int manualSection = 1;              // 1 for commands
    std::string summary;                // one line, lower case: "install an application ..."
    std::vector<std::string> synopsis;  // what follows the name, one form a line
    std::vector<Section> sections;      // in order
};

// The --help text: the synopsis, the summary, the version, then each section, wrapped to fit
// 79 columns.
std::string PlainText(const Page& page);

// The manual page in the man macros: NAME, SYNOPSIS, then each section.
std::string Troff(const Page& page);

// The project's version ("1.0.0") and the line --version prints: "NAME (TITLE) VERSION".
std::string_view ProjectVersion();
std::string VersionLine(std::string_view name);

}  // namespace usage
