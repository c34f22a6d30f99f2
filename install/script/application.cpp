/*
 * Reads the script's application section into s.application, the single application record of the
 * run. The fields come in a fixed order, and each reading step returns the position where the next
 * one starts, or nothing on failure, which ends the section. Checks that tie an option to a field
 * wait until the options, which come last, have been read. A non-empty Name is the only sign that
 * the section has been read, so the record has to be cleared before another script is parsed.
 */
#include "install/script/application.h"

#include "install/script/messages.h"
#include "install/script/section_fields.h"
#include "install/script/text.h"

namespace install {

// Replaces every field at once. This matters most for Options, because the parser only adds flags
// to it and would otherwise keep those of an earlier read.
void ClearApplication(ScriptState& s) {
    s.application = ApplicationRecord{};
}

bool HaveApplication(const ScriptState& s) {
    return Text(s.application.Name).empty() ? 0 : 1;
}

// Flags add up, so the order of words does not matter and a repeated word changes nothing: ABORT
// WARN ABORT leaves both Abort and Warn set. No pair of options is refused here. The words are
// compared exactly.
Pos ParseApplicationOptions(ScriptState& s, OptionSet<AppOption>& options, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (word == "ABORT") {
            options |= AppOption::Abort;
        } else if (word == "WARN") {
            options |= AppOption::Warn;
        } else if (word == "LOOK_FOR_EXE") {
            options |= AppOption::LookForExe;
        } else if (word == "LOOK_FOR_NAME") {
            options |= AppOption::LookForName;
        } else {
            // Tells ParseOptionWords that the word is not an application option.
            return false;
        }
        return true;
    });
}

// Fills the record in place, not through a temporary copy. If a step fails after the name has been
// read, the partly filled record stays in s.application and HaveApplication answers true for it.
ScriptResult ParseApplicationSection(ScriptState& s) {
    // Has to come before any field is read, since reading would overwrite the record of the first
    // section.
    if (HaveApplication(s)) {
        ReportError(s, ErrorCode::DuplicateApplication);
        return ScriptResult::Failed();
    }
    Pos pos = SingleRecordLine(s);
    if (!pos) {
        return ScriptResult::Failed();
    }
    ApplicationRecord& app = s.application;
    // The || chain stops at the first empty pos, so *pos is only read after the step before it has
    // succeeded. Keep that order when adding a field.
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.Name, *pos, Trim::Trailing))) {
        return ScriptResult::Failed();
    }
    // The name is required because HaveApplication takes an empty one to mean that there is no
    // application.
    if (Text(app.Name).empty()) {
        ReportError(s, ErrorCode::NoApplicationName, {ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    // The order here is the order of the fields in the script. Title, footer lines and intro
    // message keep their trailing spaces, while the label, module name and executable name are
    // trimmed.
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.WinIniLabel, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.ModuleName, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = StringField(s, app.Title, *pos, Trim::No)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.FooterLines[0], *pos, Trim::No)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.FooterLines[1], *pos, Trim::No)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.IntroMessage, *pos, Trim::No)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.ExeName, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = ParseApplicationOptions(s, app.Options, *pos))) {
        return ScriptResult::Failed();
    }
    // An empty ExeName is allowed unless LOOK_FOR_EXE asks for it. The test stands here because
    // the options are read after the name.
    if (app.Options.has(AppOption::LookForExe) && Text(app.ExeName).empty()) {
        ReportError(s, ErrorCode::NoExeName, {"LOOK_FOR_EXE", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    // The same rule for LOOK_FOR_NAME, which needs a WIN.INI label to look for.
    if (app.Options.has(AppOption::LookForName) && Text(app.WinIniLabel).empty()) {
        ReportError(s, ErrorCode::NoWinIniLabel, {"LOOK_FOR_NAME", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    // Only ) may follow the options.
    if (!EndOfRecord(s, *pos, ErrorCode::InputError)) {
        return ScriptResult::Failed();
    }
    if (!BlankLineFollows(s)) {
        return ScriptResult::Failed();
    }
    return ScriptResult::Done();
}

}  // namespace install
