#include <sstream>

#include "platform/usage/usage_page.h"

namespace usage {

namespace {

// Escapes text for one troff input line: backslashes print as themselves, the hyphens of a
// word that begins with one (an option) are minus signs, so that they copy as typed, and a
// line that would begin with a control character does not.
std::string Escape(std::string_view text, bool allHyphens = false) {
    std::string out;
    bool optionWord = false;
    char previous = ' ';
    for (char c : text) {
        if (c == ' ') {
            optionWord = false;
        } else if (c == '-' && (previous == ' ' || previous == '(' || previous == '[' ||
                                previous == '"' || previous == '\'')) {
            optionWord = true;
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (optionWord || allHyphens)) {
            out += "\\-";
        } else {
            out += c;
        }
        previous = c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// A term in bold, with the metavariables after an option word in italics: "--drive X=DIR".
std::string Term(std::string_view term) {
    std::string out;
    std::size_t start = 0;
    bool option = !term.empty() && term[0] == '-';
    while (start <= term.size()) {
        std::size_t end = term.find(' ', start);
        if (end == std::string_view::npos) {
            end = term.size();
        }
        std::string_view word = term.substr(start, end - start);
        bool bold = !option || (!word.empty() && word[0] == '-');
        if (!out.empty()) {
            out += ' ';
        }
        out += (bold ? "\\fB" : "\\fI") + Escape(word, true) + "\\fR";
        start = end + 1;
    }
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

}  // namespace

std::string Troff(const Page& page) {
    std::string out;
    out += ".TH " + Upper(page.name) + " " + std::to_string(page.manualSection) +
           " \"\" \"Vantrel disk tools " + std::string(ProjectVersion()) + "\" \"" +
           (page.manualSection == 1 ? "User Commands" : "File Formats") + "\"\n";
    out += ".nh\n";  // option names and keywords are not broken across lines
    out += ".SH NAME\n" + Escape(page.name, true) + " \\- " + Escape(page.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (std::size_t i = 0; i < page.synopsis.size(); ++i) {
        if (i > 0) {
            out += ".br\n";
        }
        out += "\\fB" + Escape(page.name, true) + "\\fR " + Escape(page.synopsis[i], true) + "\n";
    }
    for (const Section& section : page.sections) {
        out += ".SH " + Upper(section.title) + "\n";
        for (const Block& block : section.blocks) {
            switch (block.kind) {
                case Block::Kind::Paragraph:
                    out += ".PP\n" + Escape(block.text) + "\n";
                    break;
                case Block::Kind::Item:
                    out += ".TP\n" + Term(block.term) + "\n" + Escape(block.text) + "\n";
                    break;
                case Block::Kind::Example: {
                    out += ".PP\n.RS 4\n.nf\n";
                    std::istringstream lines(block.text);
                    std::string line;
                    while (std::getline(lines, line)) {
                        out += Escape(line, true) + "\n";
                    }
                    out += ".fi\n.RE\n";
                    break;
                }
            }
        }
    }
    return out;
}

}  // namespace usage
