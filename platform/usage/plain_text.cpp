/*
 * Lays out a usage page as plain text for a terminal: synopsis, summary, version line, then the
 * titled sections. PlainText walks the page and hands each block to Render, which places the
 * indent or the term and leaves the filling of lines to Wrap. Examples bypass Wrap and keep their
 * own line breaks.
 */
#include <sstream>

#include "platform/usage/usage_page.h"

namespace usage {

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kIndent = 2;       // paragraphs and terms
constexpr std::size_t kTextColumn = 25;  // the explanation of a term
constexpr std::size_t kExampleIndent = 4;

// Appends text wrapped at word boundaries: the first line goes on from `column`, the others
// start at `indent`. A word longer than a line stands alone on its line.
void Wrap(std::string& out, std::string_view text, std::size_t column, std::size_t indent) {
    // The caller has already written the padding up to column; Wrap only counts from there.
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        // Runs of spaces give empty words, so they collapse into one space.
        if (word.empty()) {
            continue;
        }
        // The 1 is the space before the word: at column 70 a word of 8 ends at 79 and fits, one of
        // 9 moves down.
        if (!first && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

void Render(std::string& out, const Block& block) {
    switch (block.kind) {
        case Block::Kind::Paragraph:
            out.append(kIndent, ' ');
            Wrap(out, block.text, kIndent, kIndent);
            break;
        case Block::Kind::Item: {
            out.append(kIndent, ' ');
            out += block.term;
            std::size_t column = kIndent + block.term.size();
            // At least one space must follow the term. One of 22 characters ends at column 24 and
            // gets one space; one of 23 ends at 25, so its text starts on the next line. This also
            // keeps the unsigned subtraction below from wrapping round.
            if (column + 1 > kTextColumn) {
                out += '\n';
                column = 0;
            }
            out.append(kTextColumn - column, ' ');
            Wrap(out, block.text, kTextColumn, kTextColumn);
            break;
        }
        case Block::Kind::Example: {
            std::istringstream lines(block.text);
            std::string line;
            while (std::getline(lines, line)) {
                // Blank lines get no indent, which avoids trailing spaces.
                if (!line.empty()) {
                    out.append(kExampleIndent, ' ');
                }
                out += line;
                out += '\n';
            }
            break;
        }
    }
}

}  // namespace

std::string PlainText(const Page& page) {
    std::string out;
    for (std::size_t i = 0; i < page.synopsis.size(); ++i) {
        // The seven spaces match the width of "Usage: ", so the program names line up.
        out += i == 0 ? "Usage: " : "       ";
        out += page.name + " " + page.synopsis[i] + "\n";
    }
    std::string summary = page.summary;
    if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z') {
        summary[0] = static_cast<char>(summary[0] - 32);
    }
    Wrap(out, summary + ".", 0, 0);
    out += VersionLine(page.name);
    for (const Section& section : page.sections) {
        out += "\n" + section.title + ":\n";
        // Starts empty in each section, so no blank line follows the title.
        const Block* previous = nullptr;
        for (const Block& block : section.blocks) {
            // Paragraphs stand apart from what is around them.
            if (previous != nullptr && (block.kind == Block::Kind::Paragraph ||
                                        previous->kind == Block::Kind::Paragraph)) {
                out += '\n';
            }
            Render(out, block);
            previous = &block;
        }
    }
    return out;
}

}  // namespace usage
