#include "install/script/application.h"

#include "install/script/messages.h"
#include "install/script/section_fields.h"
#include "install/script/text.h"

namespace install {

void ClearApplication(ScriptState& s) {
    s.application = ApplicationRecord{};
}

int HaveApplication(const ScriptState& s) {
    return Text(s.application.Name).empty() ? 0 : 1;
}

Pos ParseApplicationOptions(ScriptState& s, uint8_t& options, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (word == "ABORT") {
            options |= APP_ABORT;
        } else if (word == "WARN") {
            options |= APP_WARN;
        } else if (word == "LOOK_FOR_EXE") {
            options |= APP_LOOK_FOR_EXE;
        } else if (word == "LOOK_FOR_NAME") {
            options |= APP_LOOK_FOR_NAME;
        } else {
            return false;
        }
        return true;
    });
}

int ParseApplicationSection(ScriptState& s) {
    if (HaveApplication(s)) {
        ReportError(s, ErrorCode::DuplicateApplication);
        return 0;
    }
    Pos pos = SingleRecordLine(s);
    if (!pos) {
        return 0;
    }
    ApplicationRecord& app = s.application;
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, app.Name, *pos, Trim::Trailing))) {
        return 0;
    }
    if (Text(app.Name).empty()) {
        ReportError(s, ErrorCode::NoApplicationName, {ScriptLineNumber(s)});
        return 0;
    }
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
        return 0;
    }
    if ((app.Options & APP_LOOK_FOR_EXE) != 0 && Text(app.ExeName).empty()) {
        ReportError(s, ErrorCode::NoExeName, {"LOOK_FOR_EXE", ScriptLineNumber(s)});
        return 0;
    }
    if ((app.Options & APP_LOOK_FOR_NAME) != 0 && Text(app.WinIniLabel).empty()) {
        ReportError(s, ErrorCode::NoWinIniLabel, {"LOOK_FOR_NAME", ScriptLineNumber(s)});
        return 0;
    }
    // Only ) may follow the options.
    if (!EndOfRecord(s, *pos, ErrorCode::InputError)) {
        return 0;
    }
    if (!BlankLineFollows(s)) {
        return 0;
    }
    return 1;
}

}  // namespace install
