/*
 * Turns a script into plain text lines without starting an installation. Describe reads the script
 * from the current directory into a ScriptState of its own and passes it to DescribeScript, which
 * walks the records and appends one line or more for each. Names are formed with
 * DirectoryLabelName, the function TakeValuesByName also compares with, so a label printed here is
 * accepted there.
 */
#include "install/control/script_description.h"

#include "install/control/values_by_name.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/prompt.h"
#include "install/script/script_reader.h"
#include "install/script/text.h"
#include "platform/dos/dos.h"

namespace install {

namespace {

// One option for any mode is enough: a directory that is optional only at run time counts as
// optional here too, since no mode is known.
bool Optional(const DirectoryRecord& d) {
    return d.Options.has(DirOption::NewOptionalYes) || d.Options.has(DirOption::NewOptionalNo) ||
           d.Options.has(DirOption::ReinstallOptionalYes) ||
           d.Options.has(DirOption::ReinstallOptionalNo) ||
           d.Options.has(DirOption::RuntimeOptionalYes) ||
           d.Options.has(DirOption::RuntimeOptionalNo);
}

// "ProgramDir (label Program)", or the label alone for a directory without a WIN.INI key.
std::string DirectoryNames(const DirectoryRecord& d) {
    const std::string label = DirectoryLabelName(d);
    if (Text(d.KeyWord).empty()) {
        return label;
    }
    return std::string(Text(d.KeyWord)) + (label.empty() ? "" : " (label " + label + ")");
}

}  // namespace

// The directories are walked twice so that the optional ones come after the prompt. GetDirectory
// fills d again on each turn and ends the loop by returning false past the last record.
std::string DescribeScript(ScriptState& s) {
    std::string out;
    const ApplicationRecord& app = s.application;
    out += "product: " + std::string(Text(app.Name));
    if (!Text(app.Title).empty()) {
        out += " (" + std::string(Text(app.Title)) + ")";
    }
    out += '\n';
    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (!Optional(d)) {
            out += "directory " + DirectoryNames(d) + ": " + std::string(Text(d.Path)) + '\n';
        }
    }
    if (HavePrompt(s)) {
        const PromptRecord& p = s.prompt.record;
        // TakeValuesByName passes over a prompt with an empty key, hence the note in place of a
        // name.
        const std::string_view key = Text(p.KeyWord);
        out +=
            "prompt " + (key.empty() ? std::string("(no key: not set by name)") : std::string(key));
        out += " (format " +
               (Text(p.Format).empty() ? std::string("any") : std::string(Text(p.Format))) + "): ";
        out += std::string(Text(p.Answer)) + '\n';
        if (!Text(p.Title).empty()) {
            out += "  title: " + std::string(Text(p.Title)) + '\n';
        }
        if (std::string question = PromptText(s); !question.empty()) {
            out += "  question: " + question + '\n';
        }
    }
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (Optional(d)) {
            // The choice shown is the one for a new installation: a directory with NewOptionalYes
            // and RuntimeOptionalNo reads "(selected)".
            const bool selected = !d.Options.has(DirOption::NewOptionalNo);
            out += "optional directory " + DirectoryNames(d) + ": " + std::string(Text(d.Path)) +
                   (selected ? " (selected)" : " (not selected)") + '\n';
        }
    }
    DisketteRecord disk;
    for (int i = 0; GetDiskette(s, disk, i); ++i) {
        out += "diskette " + std::to_string(i + 1) + ": " + std::string(Text(disk.Name)) + '\n';
    }
    return out;
}

platform::Outcome Describe(win::HINSTANCE instance, std::string& text) {
    ScriptState s;
    // Set before ReadScript, which may already have an error to report.
    s.messages.instance = instance;
    std::string path = dos::GetCurrentDirectory();
    // A root such as "C:\" already ends in a backslash, "C:\SETUP" needs one. The test for empty
    // comes first because back() must not be called on an empty string.
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += kScriptFileName;
    if (!ReadScript(s, path)) {
        return platform::Outcome::Failed();
    }
    text = DescribeScript(s);
    return platform::Outcome::Succeeded();
}

}  // namespace install
