/*
 * Matches names given on the command line, ignoring case, with the directories and the prompt of a
 * script that has already been read. A directory's path goes straight into its record, while the
 * prompt's answer waits in st.promptValue until RunPrompt applies it.
 */
#include "install/control/values_by_name.h"

#include "install/script/directories.h"
#include "install/script/prompt.h"
#include "install/script/text.h"
#include "platform/ascii/ascii_case.h"
#include "platform/kernel/kernel.h"

namespace install {

std::string DirectoryLabelName(const DirectoryRecord& d) {
    std::string name;
    for (char c : Text(d.Label)) {
        if (c != '&') {
            name += c;
        }
    }
    // Colons and spaces are stripped in any mix, so "&Data dir: " gives "Data dir"; a label of
    // "&:" gives an empty name.
    while (!name.empty() && (name.back() == ':' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

std::vector<std::string> NamesOfScript(ScriptState& s) {
    std::vector<std::string> names;
    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (!Text(d.KeyWord).empty()) {
            names.emplace_back(Text(d.KeyWord));
        }
        if (std::string label = DirectoryLabelName(d); !label.empty()) {
            names.push_back(std::move(label));
        }
    }
    if (HavePrompt(s) && !Text(s.prompt.record.KeyWord).empty()) {
        names.emplace_back(Text(s.prompt.record.KeyWord));
    }
    return names;
}

// Stops at the first value that cannot be placed; those before it have already been stored.
std::optional<std::string> TakeValuesByName(InstallerState& st) {
    ScriptState& s = st.script;
    for (const auto& [name, value] : win::ValuesByName()) {
        bool taken = false;
        DirectoryRecord d;
        // The first match in script order wins, and directories go before the prompt, so a name
        // they share sets the directory.
        for (int i = 0; !taken && GetDirectory(s, d, i); ++i) {
            if ((!Text(d.KeyWord).empty() && ascii::EqualNoCase(Text(d.KeyWord), name)) ||
                ascii::EqualNoCase(DirectoryLabelName(d), name)) {
                // One place is kept for the terminator: a field of size 41 would take 40
                // characters.
                if (value.size() >= d.Path.size()) {
                    return "--set " + name + ": a path of at most " +
                           std::to_string(d.Path.size() - 1) + " characters";
                }
                SetText(d.Path, value);
                // d is a working copy; without this call the new path would be lost.
                PutDirectory(s, d, i);
                taken = true;
            }
        }
        PromptRecord& p = s.prompt.record;
        if (!taken && HavePrompt(s) && !Text(p.KeyWord).empty() &&
            ascii::EqualNoCase(Text(p.KeyWord), name)) {
            if (value.size() >= p.Answer.size()) {
                return "--set " + name + ": an answer of at most " +
                       std::to_string(p.Answer.size() - 1) + " characters";
            }
            // Only the length has been checked; the response format is tested when the dialog's OK
            // is pressed.
            st.promptValue = value;
            taken = true;
        }
        if (!taken) {
            std::string names;
            for (const std::string& n : NamesOfScript(s)) {
                names += (names.empty() ? "" : ", ") + n;
            }
            return "--set " + name + ": the script has no directory or prompt of that name (" +
                   (names.empty() ? std::string("it names none") : "its names: " + names) + ")";
        }
    }
    return std::nullopt;
}

}  // namespace install
