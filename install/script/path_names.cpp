/*
 * Checks the directory names of a path one by one, reporting the first bad one, and completes
 * paths with a backslash.
 */
#include "install/script/path_names.h"

#include "install/script/messages.h"

namespace install {

namespace {
// The colon is refused too, so the caller must take the drive off first; the dot rules out names
// with an extension.
constexpr std::string_view kBadNameCharacters = ".+[]|*=/\\?><:;, \t";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
}  // namespace

ScriptResult CheckPathNames(ScriptState& s, std::string_view text) {
    if (text.empty()) {
        return ScriptResult::Done();
    }
    std::size_t i = IsSeparator(text[0]) ? 1 : 0;
    for (;;) {
        std::size_t j = i;
        while (j < text.size() && !IsSeparator(text[j])) {
            ++j;
        }
        bool last = j >= text.size();
        std::string_view name = text.substr(i, j - i);
        // An empty name passes only at the end, so "DIR\" and a lone "\" are accepted while "A\\B"
        // is not.
        if (name.empty() && !last) {
            ReportError(s, ErrorCode::MissingDriveOrPath);
            return ScriptResult::Failed();
        }
        if (name.size() > kMaxDirectoryName) {
            ReportError(s, ErrorCode::DirectoryNameTooLong, {name});
            return ScriptResult::Failed();
        }
        if (name.find_first_of(kBadNameCharacters) != std::string_view::npos) {
            ReportError(s, ErrorCode::BadPathCharacter, {name});
            return ScriptResult::Failed();
        }
        if (last) {
            return ScriptResult::Done();
        }
        i = j + 1;
    }
}

void AppendBackslash(std::string& path) {
    // After a drive alone, a backslash would change the meaning: "C:" is the drive's current
    // directory, "C:\" its root.
    if (!path.empty() && path.size() != 2 && path.back() != '\\') {
        path += '\\';
    }
}

}  // namespace install
