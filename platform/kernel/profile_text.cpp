/*
 * Reads and planned writes split the given text into lines held as byte offsets, find the section
 * by its header lines and parse the key lines below it. Nothing is kept between calls, so offsets
 * and views hold only for the text they were made from. Found values and names are handed back as
 * copies. A write takes two steps: PlanWrite works out one replacement as an offset, a count and
 * new bytes, and ApplyEdit carries it out on that same text.
 */
#include "platform/kernel/profile_text.h"

#include "platform/kernel/kernel_impl.h"

namespace win::profile {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// One line of the file: [begin, contentEnd) is its text without the line end, [begin, end)
// with it. A line ends in CR LF, LF or a CR alone; the last line may lack its end.
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    bool terminated = false;  // ends in a line end
};

// The lines cover the text without gaps, and empty text gives none. "a\r\n\r\nb" gives three: [0,
// 3) with content "a", [3, 5) with no content, and [5, 6), which is not terminated.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t stop = text.find_first_of("\r\n", pos);
        line.terminated = stop != std::string_view::npos;
        line.contentEnd = line.terminated ? stop : text.size();
        line.end = line.contentEnd;
        if (line.terminated) {
            // compare() stops at the end of the text, so a CR as the very last byte does not match
            // and counts as a one-byte line end.
            line.end = text.compare(stop, 2, "\r\n") == 0 ? stop + 2 : stop + 1;
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

std::string_view Content(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.contentEnd - line.begin);
}

// The section name of a header line, or nullopt.
std::optional<std::string_view> SectionName(std::string_view content) {
    std::string_view s = Trim(content);
    if (s.empty() || s.front() != '[') {
        return std::nullopt;
    }
    s.remove_prefix(1);
    std::size_t close = s.find(']');
    return Trim(s.substr(0, close));
}

// A key line's parts, as offsets into its content.
struct KeyLine {
    std::string_view key;
    std::size_t valueBegin = 0;  // after the '=' and the blanks that follow it
};

std::optional<KeyLine> ParseKeyLine(std::string_view content) {
    std::string_view s = Trim(content);
    if (s.empty() || s.front() == ';' || s.front() == '[') {
        return std::nullopt;
    }
    // The search runs on the untrimmed content, so that valueBegin counts from the line's first
    // byte; PlanWrite adds it to the line's begin.
    std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    KeyLine kl;
    kl.key = Trim(content.substr(0, eq));
    if (kl.key.empty()) {
        return std::nullopt;
    }
    kl.valueBegin = eq + 1;
    // For "key=" this stops at once with valueBegin equal to the content's size, which substr
    // still accepts: the value is empty.
    while (kl.valueBegin < content.size() && IsBlank(content[kl.valueBegin])) {
        ++kl.valueBegin;
    }
    return kl;
}

std::string ReadValue(std::string_view raw) {
    std::string_view v = Trim(raw);
    // The size test keeps a lone quote, which is both front and back, from being taken for a pair.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

// Where a section is in the lines: its header and the lines up to the next header.
struct SectionSpan {
    std::size_t header = 0;
    std::size_t first = 0;  // first line after the header
    std::size_t last = 0;   // one past its last line
};

std::optional<SectionSpan> FindSection(std::string_view text, const std::vector<Line>& lines,
                                       std::string_view section) {
    std::optional<SectionSpan> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> name = SectionName(Content(text, lines[i]));
        if (!name) {
            continue;
        }
        // Whatever its name, the next header closes the span, so a repeat of the same section is
        // not joined to the first.
        if (found) {
            found->last = i;
            return found;
        }
        if (EqualNoCase(*name, section)) {
            found = SectionSpan{i, i + 1, lines.size()};
        }
    }
    return found;
}

std::string_view LineEndOf(std::string_view text) {
    const std::size_t stop = text.find_first_of("\r\n");
    if (stop == std::string_view::npos || text.compare(stop, 2, "\r\n") == 0) {
        return "\r\n";
    }
    return text[stop] == '\n' ? "\n" : "\r";
}

bool HasForbiddenByte(std::string_view s) {
    // The length is given because the zero byte would otherwise end the literal and drop out of
    // the set.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::string_view DefaultValue(std::string_view defaultText) {
    while (!defaultText.empty() && IsBlank(defaultText.back())) {
        defaultText.remove_suffix(1);
    }
    return defaultText;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    std::vector<Line> lines = SplitLines(text);
    std::optional<SectionSpan> span = FindSection(text, lines, section);
    if (!span) {
        return std::nullopt;
    }
    for (std::size_t i = span->first; i < span->last; ++i) {
        std::string_view content = Content(text, lines[i]);
        std::optional<KeyLine> kl = ParseKeyLine(content);
        if (kl && EqualNoCase(kl->key, key)) {
            return ReadValue(content.substr(kl->valueBegin));
        }
    }
    return std::nullopt;
}

std::vector<std::string> ListKeys(std::string_view text, std::string_view section) {
    section = Trim(section);
    std::vector<std::string> keys;
    std::vector<Line> lines = SplitLines(text);
    std::optional<SectionSpan> span = FindSection(text, lines, section);
    if (!span) {
        return keys;
    }
    for (std::size_t i = span->first; i < span->last; ++i) {
        std::optional<KeyLine> kl = ParseKeyLine(Content(text, lines[i]));
        if (kl) {
            // A key that stands twice in the section is listed twice, although FindValue reads
            // only its first line.
            keys.emplace_back(kl->key);
        }
    }
    return keys;
}

std::vector<std::string> ListSections(std::string_view text) {
    std::vector<std::string> sections;
    for (const Line& line : SplitLines(text)) {
        std::optional<std::string_view> name = SectionName(Content(text, line));
        if (!name) {
            continue;
        }
        bool seen = false;
        for (const std::string& s : sections) {
            // Compared without case against the names kept so far: "[Fonts]" followed by "[FONTS]"
            // lists only "Fonts".
            seen = seen || EqualNoCase(s, *name);
        }
        if (!seen) {
            sections.emplace_back(*name);
        }
    }
    return sections;
}

bool CanWrite(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (HasForbiddenByte(section) || HasForbiddenByte(key) || HasForbiddenByte(value)) {
        return false;
    }
    if (section.empty() || section.find(']') != std::string_view::npos) {
        return false;
    }
    // The empty test must come first, as front() needs at least one character.
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';') {
        return false;
    }
    return true;
}

std::optional<Edit> PlanWrite(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!CanWrite(section, key, value)) {
        return std::nullopt;
    }
    section = Trim(section);
    key = Trim(key);
    const std::string_view eol = LineEndOf(text);
    std::vector<Line> lines = SplitLines(text);
    std::optional<SectionSpan> span = FindSection(text, lines, section);

    Edit edit;
    // Text that is not empty has at least one line, so back() is valid. "[a]\nx=1" gains
    // "\n\n[b]\ny=2\n": the first LF ends the open line and the second makes the blank one.
    if (!span) {
        edit.offset = text.size();
        if (!text.empty()) {
            if (!lines.back().terminated) {
                edit.inserted += eol;
            }
            edit.inserted += eol;
        }
        edit.inserted += '[';
        edit.inserted += section;
        edit.inserted += ']';
        edit.inserted += eol;
        edit.inserted += key;
        edit.inserted += '=';
        edit.inserted += value;
        edit.inserted += eol;
        return edit;
    }

    // Starts at the header, so that a section without key lines gets its key directly below it.
    std::size_t after = span->header;  // the line the new key follows
    for (std::size_t i = span->first; i < span->last; ++i) {
        std::string_view content = Content(text, lines[i]);
        std::optional<KeyLine> kl = ParseKeyLine(content);
        if (!kl) {
            continue;
        }
        if (EqualNoCase(kl->key, key)) {
            // In "Key = old" at offset 0 the value begins at 6 and the content ends at 9, so 3
            // bytes go. Quotes and trailing blanks of the old value go too, but the line end
            // stays.
            edit.offset = lines[i].begin + kl->valueBegin;
            edit.removed = lines[i].contentEnd - edit.offset;
            edit.inserted = value;
            return edit;
        }
        after = i;
    }
    // Comments and blank lines after the last key line stay below the new key. When that line has
    // no end, one is put before the key and none after it, so the file still ends without one.
    const Line& line = lines[after];
    edit.offset = line.end;
    if (!line.terminated) {
        edit.inserted += eol;
    }
    edit.inserted += key;
    edit.inserted += '=';
    edit.inserted += value;
    if (line.terminated) {
        edit.inserted += eol;
    }
    return edit;
}

// The edit must have been planned on this very text: its range has to lie inside it, or the size
// sum wraps and substr throws.
std::string ApplyEdit(std::string_view text, const Edit& edit) {
    std::string out;
    out.reserve(text.size() - edit.removed + edit.inserted.size());
    out.append(text.substr(0, edit.offset));
    out.append(edit.inserted);
    out.append(text.substr(edit.offset + edit.removed));
    return out;
}

}  // namespace win::profile
