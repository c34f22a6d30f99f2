/*
 * Turns records of files into lines of text and back, so that a list written by one process can be
 * read by a later one. Formatting escapes both paths, so the blanks and line ends that separate
 * words and lines never occur inside them. Parsing splits first and decodes afterwards, then
 * checks the decoded paths, since an escape can hold a slash, a dot or a zero byte.
 */
#include "platform/kernel/leftover_list.h"

#include <charconv>

#include "platform/kernel/percent_escapes.h"

namespace win::leftover {

namespace {

constexpr std::string_view kIntentMark = "-";

bool IsPlain(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '%';
}

std::string Encode(std::string_view text) {
    return PercentEncode(text, IsPlain);
}

// Only what Encode writes: plain bytes and escapes.
std::optional<std::string> Decode(std::string_view text) {
    for (unsigned char c : text) {
        if (c != '%' && !IsPlain(c)) {
            return std::nullopt;
        }
    }
    return PercentDecode(text);
}

// Whether a path below a root is one the walk can follow: relative, parts neither empty nor
// "." or "..", no zero byte.
bool IsPlainBelow(std::string_view below) {
    if (below.empty() || below.find('\0') != std::string_view::npos) {
        return false;
    }
    // For "A/../B" the second part is "..", which refuses the path; a leading, trailing or doubled
    // '/' gives an empty part and is refused as well.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = below.find('/', start);
        const std::string_view part = below.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// The words of a line, split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end - start));
        // Five words are too many for either form, so the split stops there and ParseLine refuses
        // the line by its count. Two blanks in a row give an empty word.
        if (end == std::string_view::npos || words.size() > 4) {
            return words;
        }
        start = end + 1;
    }
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view word) {
    unsigned long long value = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || r.ec != std::errc{} || r.ptr != word.data() + word.size()) {
        return std::nullopt;
    }
    // A value too large for the field's type changes in the cast and is refused, rather than
    // naming another device or inode.
    const auto number = static_cast<Number>(value);
    if (static_cast<unsigned long long>(number) != value) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string FormatLine(const ListedFile& file) {
    std::string line = file.byName
                           ? std::string(kIntentMark)
                           : std::to_string(static_cast<unsigned long long>(file.device)) + ' ' +
                                 std::to_string(static_cast<unsigned long long>(file.inode));
    // Device 5, inode 77, root "/a b" and below "X.TMP" give "5 77 /a%20b X.TMP".
    return line + ' ' + Encode(file.root) + ' ' + Encode(file.below) + '\n';
}

std::optional<ListedFile> ParseLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    ListedFile file;
    std::size_t at = 0;
    if (words.size() == 3 && words[0] == kIntentMark) {
        file.byName = true;
        at = 1;
    } else if (words.size() == 4) {
        std::optional<dev_t> device = ParseNumber<dev_t>(words[0]);
        std::optional<ino_t> inode = ParseNumber<ino_t>(words[1]);
        if (!device || !inode) {
            return std::nullopt;
        }
        file.device = *device;
        file.inode = *inode;
        at = 2;
    } else {
        return std::nullopt;
    }
    std::optional<std::string> root = Decode(words[at]);
    std::optional<std::string> below = Decode(words[at + 1]);
    // The root is opened as a C string, which a zero byte would end early.
    if (!root || !below || root->empty() || root->front() != '/' ||
        root->find('\0') != std::string::npos || !IsPlainBelow(*below)) {
        return std::nullopt;
    }
    file.root = std::move(*root);
    file.below = std::move(*below);
    return file;
}

std::vector<ListedFile> ParseList(std::string_view text) {
    std::vector<ListedFile> files;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // "5 77 /c AB.TMP" cut to "5 77 /c AB" would still parse, but as another file, so text
        // without its line end is dropped.
        if (end == std::string_view::npos) {
            break;
        }
        if (std::optional<ListedFile> f = ParseLine(text.substr(start, end - start))) {
            files.push_back(std::move(*f));
        }
        start = end + 1;
    }
    return files;
}

}  // namespace win::leftover
