/*
 * Walks the directory records in index order and stops at the first one the installation cannot
 * use. For a record that is not excluded, the drive is tested first, then the clash with the
 * source drive, then the directory names.
 */
#include "install/control/destination_checks.h"

#include <string>

#include "install/script/directories.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/text.h"
#include "platform/dos/dos.h"

namespace install {

namespace {

// A value no upper-cased drive letter equals: the first installed directory's drive is tested.
constexpr char kNoDriveTested = 'z';

}  // namespace

bool IsDirectoryExcluded(const InstallerState& st, const DirectoryRecord& d) {
    if (d.OptionalState == 2) {
        return true;
    }
    if (st.minimalMode && d.Options.has(DirOption::NoMinInstall)) {
        return true;
    }
    if (st.reinstallMode && d.Options.has(DirOption::NoReinstall)) {
        return true;
    }
    if (st.runtimeMode && d.Options.has(DirOption::NoRuntime)) {
        return true;
    }
    return false;
}

ScriptResult CheckDrive(ScriptState& s, std::string_view path) {
    std::string drive;
    if (!path.empty()) {
        drive += ToUpper(path[0]);
    }
    if (path.size() > 1) {
        drive += path[1];
    }
    if (drive.size() < 2 || drive[0] < 'A' || drive[0] > 'Z' || drive[1] != ':') {
        ReportError(s, ErrorCode::InvalidDrive, {drive});
        return ScriptResult::Failed();
    }
    // The drive is tested by selecting it and reading back which drive is current. Numbers start
    // at 1, so "C:" gives 'C' - 'A' + 1 = 3. The remembered drive is selected again before the
    // result is judged, so a failure leaves the current drive as it was too.
    const int wanted = drive[0] - 'A' + 1;
    const int remembered = dos::GetDrive();
    dos::SetDrive(wanted);
    const int found = dos::GetDrive();
    dos::SetDrive(remembered);
    if (found != wanted) {
        ReportError(s, ErrorCode::NoSuchDrive, {drive});
        return ScriptResult::Failed();
    }
    return ScriptResult::Done();
}

ScriptResult ValidateDestinations(InstallerState& st, uint16_t& focus) {
    ScriptState& s = st.script;
    char lastTested = kNoDriveTested;
    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (IsDirectoryExcluded(st, d)) {
            continue;
        }
        // Set before the checks, so each failure below leaves the right index. Excluded records do
        // not touch it.
        focus = static_cast<uint16_t>(i);
        const std::string_view path = Text(d.Path);
        if (path.empty()) {
            ReportError(s, ErrorCode::MissingDriveOrPath);
            return ScriptResult::Failed();
        }
        const char letter = ToUpper(path[0]);
        // Neighbouring directories on one drive test it once: C:, C:, D: makes two CheckDrive
        // calls. A path without a colon in second place goes to CheckDrive even when its letter
        // matches, and is refused there.
        if (letter != lastTested || path.size() < 2 || path[1] != ':') {
            if (!CheckDrive(s, path)) {
                return ScriptResult::Failed();
            }
            lastTested = letter;
        }
        const std::string_view source = Text(st.sourceDrive);
        if (!source.empty() && letter == source[0]) {
            ReportError(s, ErrorCode::SourceDrive, {source});
            return ScriptResult::Failed();
        }
        // Only the part after the drive is checked: "C:\APP" passes "\APP", and "C:" alone passes
        // an empty name.
        if (!CheckPathNames(s, path.size() > 2 ? path.substr(2) : std::string_view{})) {
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();
}

}  // namespace install
