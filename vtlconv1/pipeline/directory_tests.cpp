/*
 * Settles which directory is converted and whether its objects.pim still carries the 1.0
 * signature. TakeCommandLine must come before ReadDirectorySetting, which tests the dataDir it
 * left or, if that is empty, the WIN.INI setting; ValidateEnteredDirectory overwrites dataDir with
 * the edit field's text. Both end in CheckDataDirectory, which closes dataDir with a backslash so
 * that file names can be appended directly. Callers go on only with a result above zero.
 */
#include "vtlconv1/pipeline/directory_tests.h"

#include <array>
#include <string>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/signature.h"
#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

constexpr std::string_view kProfileSection = "Vantrel";
constexpr std::string_view kProfileKey = "Data";
// One more character than a directory may have, so that a longer setting shows as too long
// instead of being cut to another directory's name.
constexpr std::size_t kProfileReadSize = kDataDirSize + 1;

void TrimTrailingBlanks(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
}

// C:\DATA\ becomes C:\DATA; a drive root such as C:\ keeps its backslash.
void RemoveTrailingBackslash(std::string& text) {
    if (!text.empty() && text.back() == '\\' &&
        !(text.size() >= 2 && text[text.size() - 2] == ':')) {
        text.pop_back();
    }
}

// An empty name counts as missing, which is how an absent WIN.INI setting ends up as DIR_MISSING.
bool DirectoryExists(const std::string& dir) {
    return !dir.empty() && dos::Access(dir, 0) == 0;
}

}  // namespace

void TakeCommandLine(ConverterState& state, std::string_view commandLine) {
    state.dirFromCommandLine = !commandLine.empty();
    std::string taken(commandLine);
    TrimTrailingBlanks(taken);
    RemoveTrailingBackslash(taken);
    state.commandLineTooLong = taken.size() > kMaxTypedDirectory;
    state.dataDir = state.commandLineTooLong ? std::string() : taken;
}

DirResult CheckDataDirectory(ConverterState& state) {
    if (state.dataDir.empty() || state.dataDir.back() != '\\') {
        state.dataDir.push_back('\\');
    }
    if (state.dataDir.size() > kMaxDirectoryLength) {
        return DIR_TOO_LONG;
    }
    win::OFSTRUCT of;
    // Opening for writing as well makes a file that can only be read fail here, before any step
    // has run.
    win::HFILE file = win::OpenFile(state.dataDir + "objects.pim", of, win::OF_READWRITE);
    if (file == win::HFILE_ERROR) {
        return DIR_INVALID;
    }
    Signature head{};
    int64_t got = win::_lread(file, head);
    win::_lclose(file);
    // A file shorter than the signature, even an empty one, also counts as DIR_CONVERTED.
    return got == static_cast<int64_t>(head.size()) && IsSignature10(head) ? DIR_OK : DIR_CONVERTED;
}

DirResult ReadDirectorySetting(ConverterState& state) {
    if (state.dataDir.empty()) {
        state.dataDir = win::GetProfileString(kProfileSection, kProfileKey, "", kProfileReadSize);
        if (state.dataDir.size() > kMaxTypedDirectory) {
            state.dataDir.clear();
            return DIR_TOO_LONG;
        }
    }
    if (!DirectoryExists(state.dataDir)) {
        state.dataDir.clear();
        return DIR_MISSING;
    }
    DirResult r = CheckDataDirectory(state);
    if (r <= 0) {
        if (r == DIR_CONVERTED) {
            state.convertedDir = state.dataDir;
        }
        // OnInit copies dataDir into the edit field, so a refused directory leaves the field
        // empty.
        state.dataDir.clear();
        return r;
    }
    return DIR_OK;
}

DirResult ValidateEnteredDirectory(ConverterState& state, win::HWND window) {
    // The size of 130 leaves room for 129 characters, one above the limit, so an overlong entry is
    // refused below and not silently cut.
    state.dataDir = win::GetDlgItemText(window, ID_DIRECTORY, kDataDirSize);
    TrimTrailingBlanks(state.dataDir);
    if (state.dataDir.empty()) {
        return DIR_EMPTY;
    }
    if (state.dataDir.size() > kMaxTypedDirectory) {
        state.dataDir.clear();
        return DIR_TOO_LONG;
    }
    RemoveTrailingBackslash(state.dataDir);
    if (!DirectoryExists(state.dataDir)) {
        state.dataDir.clear();
        return DIR_MISSING;
    }
    if (state.dataDir.back() != '\\') {
        state.dataDir.push_back('\\');
    }
    DirResult r = CheckDataDirectory(state);
    return r <= 0 ? r : DIR_OK;
}

void ShowDirectoryMessage(win::HINSTANCE instance, win::HWND owner, DirResult result) {
    switch (result) {
        case DIR_EMPTY:
            ShowMessage(instance, owner, IDS_DIR_EMPTY);
            break;
        case DIR_MISSING:
            ShowMessage(instance, owner, IDS_DIR_MISSING);
            break;
        case DIR_CONVERTED:
            ShowMessage(instance, owner, IDS_DIR_CONVERTED);
            break;
        case DIR_INVALID:
            ShowMessage(instance, owner, IDS_DIR_INVALID);
            break;
        case DIR_TOO_LONG:
            ShowMessage(instance, owner, IDS_DIR_TOO_LONG);
            break;
        default:
            break;
    }
}

}  // namespace vtlconv1
