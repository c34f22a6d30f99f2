/*
 * Reads the script's question into s.prompt.record and matches answers against a response format.
 * ParsePromptSection fills the record field by field and sets s.prompt.read last; HavePrompt
 * reports that flag, and a second section is refused while it is set. The question's text lives in
 * a global memory block held by handle in the record: the parser allocates it, PromptText copies
 * it out, and ClearPrompt and FreePrompt release it. CheckResponseFormat runs during parsing, so
 * in a format that passed, MatchResponse finds an unescaped * only at the end and a backslash only
 * before another character.
 */
#include "install/script/prompt.h"

#include <algorithm>
#include <cstring>

#include "install/script/messages.h"
#include "install/script/section_fields.h"

namespace install {

void ClearPrompt(ScriptState& s) {
    // Must come before the record is reset, which would lose the handle.
    ReleaseBlock(s.prompt.record.Text);
    s.prompt.record = PromptRecord{};
    s.prompt.read = false;
}

void FreePrompt(ScriptState& s) {
    // The read flag and the other fields stay as they are, so HavePrompt still answers as before.
    ReleaseBlock(s.prompt.record.Text);
}

bool HavePrompt(const ScriptState& s) {
    return s.prompt.read;
}

std::string PromptText(const ScriptState& s) {
    if (s.prompt.record.Text == 0) {
        return {};
    }
    win::GlobalLocked locked(s.prompt.record.Text);
    std::string text;
    // The block can be larger than the text, so the terminator and not the block's size ends the
    // copy.
    for (std::byte b : locked.bytes()) {
        if (b == std::byte{0}) {
            break;
        }
        text += static_cast<char>(b);
    }
    return text;
}

// Adds bits to the set without clearing it, and accepts opposites together: NO_REINSTALL with
// REINSTALL_ONLY gives 0x03.
Pos ParsePromptOptions(ScriptState& s, OptionSet<PromptOption>& options, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (word == "USE_STICK") {
            options |= PromptOption::UseStick;
        } else if (word == "SAVE_STICK") {
            options |= PromptOption::SaveStick;
        } else if (word == "NO_REINSTALL") {
            options |= PromptOption::NoReinstall;
        } else if (word == "REINSTALL_ONLY") {
            options |= PromptOption::ReinstallOnly;
        } else if (word == "NO_RUNTIME") {
            options |= PromptOption::NoRuntime;
        } else if (word == "RUNTIME_ONLY") {
            options |= PromptOption::RuntimeOnly;
        } else {
            return false;
        }
        return true;
    });
}

ScriptResult CheckResponseFormat(ScriptState& s, std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        bool last = i + 1 == format.size();
        if (format[i] == '*' && !last) {
            ReportError(s, ErrorCode::BadResponseFormat, {ScriptLineNumber(s), '*'});
            return ScriptResult::Failed();
        }
        if (format[i] == '\\') {
            if (last) {
                ReportError(s, ErrorCode::BadResponseFormat, {ScriptLineNumber(s), '\\'});
                return ScriptResult::Failed();
            }
            // Skips the escaped character, so "\*#" is accepted although its star is not last,
            // while "#*#" is refused.
            ++i;
        }
    }
    return ScriptResult::Done();
}

// Walks format and answer side by side, one answer character per format element. An empty format
// accepts any answer.
bool MatchResponse(std::string_view format, std::string& answer) {
    if (format.empty()) {
        return true;
    }
    std::size_t f = 0;
    std::size_t a = 0;
    while (f < format.size() && a < answer.size()) {
        const char fc = format[f];
        char& ac = answer[a];
        bool ok = true;
        // Small a, n and x select the same class as their capitals, but only the capitals change
        // the answer below: "A" turns b into B, "a" leaves it.
        switch (ToUpper(fc) == 'A' || ToUpper(fc) == 'N' || ToUpper(fc) == 'X' ? ToUpper(fc) : fc) {
            case '#':
                ok = IsDigit(ac);
                break;
            case 'A':
                ok = IsLetter(ac);
                break;
            case 'N':
                ok = IsLetter(ac) || IsDigit(ac);
                break;
            case 'X':
                break;
            case '*':
                // The rest of the answer is accepted unread and keeps its case.
                return true;
            case '\\':
                // The character after the backslash is compared as it stands, so "\A" matches only
                // a capital A.
                ++f;
                if (f >= format.size()) {
                    return false;
                }
                ok = ac == format[f];
                break;
            default:
                ok = ac == fc;
                break;
        }
        if (!ok) {
            return false;
        }
        if (fc == 'A' || fc == 'N' || fc == 'X') {
            ac = ToUpper(ac);
        }
        ++f;
        ++a;
    }
    // One side has run out. A used-up format needs a used-up answer; otherwise the match holds
    // only if the star comes next: "##*" accepts "12" but not "1".
    if (f >= format.size()) {
        return a >= answer.size();
    }
    return format[f] == '*';
}

ScriptResult ParsePromptSection(ScriptState& s) {
    if (HavePrompt(s)) {
        ReportError(s, ErrorCode::DuplicatePrompt);
        return ScriptResult::Failed();
    }
    Pos pos = SingleRecordLine(s);
    if (!pos) {
        return ScriptResult::Failed();
    }
    PromptRecord& p = s.prompt.record;
    // Each step starts where the one before it ended, and the first failure stops the chain, so
    // the order of the calls is the order of the fields in the line.
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = StringField(s, p.Title, *pos, Trim::No)) ||
        !(pos = NextFieldOrReport(s, *pos))) {
        return ScriptResult::Failed();
    }
    // The question takes as much as the rest of the line allows, in its own block.
    const std::size_t size = std::min(LineText(s, *pos).size() + 1, kLongTextSize);
    // Frees a block left from an earlier attempt before its handle is overwritten.
    ReleaseBlock(p.Text);
    p.Text = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, size);
    if (p.Text == 0) {
        ReportError(s, ErrorCode::NoMemory);
        return ScriptResult::Failed();
    }
    std::string text;
    if (!(pos = ParseString(s, text, *pos, size))) {
        return ScriptResult::Failed();
    }
    {
        win::GlobalLocked locked(p.Text);
        // The terminator must fit as well, because PromptText reads up to it.
        if (!locked || locked.bytes().size() < text.size() + 1) {
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
        }
        std::memcpy(locked.bytes().data(), text.data(), text.size());
        locked.bytes()[text.size()] = std::byte{0};
    }
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, p.KeyWord, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = StringField(s, p.Format, *pos, Trim::No)) ||
        !CheckResponseFormat(s, Text(p.Format)) || !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, p.Answer, *pos, Trim::No)) || !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = ParsePromptOptions(s, p.Options, *pos))) {
        return ScriptResult::Failed();
    }
    // Can be checked only now, as the options come last in the line. An empty key word is fine
    // when neither stick option is set.
    if (Text(p.KeyWord).empty() && p.Options.has(PromptOption::UseStick)) {
        ReportError(s, ErrorCode::NoKeyWord, {"USE_STICK", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (Text(p.KeyWord).empty() && p.Options.has(PromptOption::SaveStick)) {
        ReportError(s, ErrorCode::NoKeyWord, {"SAVE_STICK", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (!EndOfRecord(s, *pos, ErrorCode::InputError)) {
        return ScriptResult::Failed();
    }
    if (!BlankLineFollows(s)) {
        return ScriptResult::Failed();
    }
    // Set only after every check has passed, so a section that failed does not count as a prompt.
    s.prompt.read = true;
    return ScriptResult::Done();
}

}  // namespace install
