/*
 * Decides what kind of installation will run and records it in the state's reinstallMode and
 * minimalMode flags. Detection of an earlier copy comes first, because the space check reads
 * reinstallMode both to reduce the sizes and to choose its questions. The space check sums the
 * needs of the directories by drive, compares each sum with the free space, and reduces the
 * outcome to one state that selects the question to ask. The user's answers then lead on, back to
 * editing or to the end of the program.
 */
#include "install/control/install_mode.h"

#include <array>
#include <optional>
#include <string>

#include "install/control/destination_checks.h"
#include "install/control/file_services.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"
#include "install/script/messages.h"
#include "install/script/text.h"

namespace install {

namespace {

constexpr std::string_view kWinIniName = "WIN.INI";

constexpr win::UINT kQuestion = win::MB_YESNOCANCEL | win::MB_ICONQUESTION;

// UpdateWindow paints at once instead of waiting for the message loop to reach the paint message.
void Repaint(win::HWND window) {
    win::InvalidateRect(window, nullptr, true);
    win::UpdateWindow(window);
}

// Whether reading the key names of the section yields at least one character.
bool SectionHasKeys(std::string_view section) {
    const std::vector<std::string> keys = win::GetProfileKeys(section);
    return !keys.empty() && !keys.front().empty();
}

// Unsigned 32-bit sums and differences that stop at their ends instead of wrapping.
uint32_t SaturatingAdd(uint32_t a, uint32_t b) {
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}
uint32_t SaturatingSub(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

// The totals for one drive letter. firstDirectory is the index of the first directory found on the
// drive, which receives the focus if the drive falls short; saving is what a minimal installation
// would take off required.
struct DriveEntry {
    char drive = 0;
    int firstDirectory = 0;
    uint32_t required = 0;
    uint32_t saving = 0;
    bool reclaimable = false;
};

// Whether a re-installation may free space in directory `index` by deleting or overwriting.
bool MayReclaim(InstallerState& st, const DirectoryRecord& d, int index) {
    // The Rule checks look at files directly in the directory and the SubRule checks at its
    // subdirectories, though a plain file also satisfies the SubRule deletion check. A directory
    // that does not exist counts as empty, so a deletion rule alone reclaims nothing there.
    const std::string_view path = Text(d.Path);
    if (d.Rule == DirRule::Delete && !IsDirectoryEmpty(path, kSearchFiles)) {
        return true;
    }
    if (d.SubRule == DirSubRule::Delete && !IsDirectoryEmpty(path, kSearchFilesAndDirectories)) {
        return true;
    }
    if (d.Rule == DirRule::Overwrite && WouldOverwriteFiles(st, path, index, 0)) {
        return true;
    }
    return d.SubRule == DirSubRule::Overwrite && WouldOverwriteFiles(st, path, index, 1);
}

// Yes, No or Cancel; a box that cannot be shown counts as Cancel.
int Ask(InstallerState& st, win::HWND window, InfoMessage number, std::string_view driveText,
        win::UINT defaultButton) {
    const int answer = ShowInstallMessage(st.script, {.owner = window,
                                                      .number = number,
                                                      .first = driveText,
                                                      .second = Text(st.script.application.Name),
                                                      .caption = Text(st.captionText),
                                                      .style = kQuestion | defaultButton});
    return answer == win::IDYES || answer == win::IDNO ? answer : win::IDCANCEL;
}

}  // namespace

// The WIN.INI section is looked up only when the program file was not found, so the message names
// one finding. With neither Abort nor Warn set, the installation goes on silently with
// reinstallMode on.
ScriptResult DetectPreviousInstallation(InstallerState& st, win::HWND window) {
    ScriptState& s = st.script;
    const ApplicationRecord& app = s.application;
    st.reinstallMode = false;
    std::string found;
    if (app.Options.has(AppOption::LookForExe) && win::SearchFile(Text(app.ExeName))) {
        found = FormatMessage(ResourceString(s, IDS_COPY_FOUND), {Text(app.ExeName)},
                              kResourceStringSize);
        st.reinstallMode = true;
    }
    if (!st.reinstallMode && app.Options.has(AppOption::LookForName) &&
        SectionHasKeys(Text(app.WinIniLabel))) {
        found = FormatMessage(ResourceString(s, IDS_LABEL_FOUND),
                              {Text(app.WinIniLabel), kWinIniName}, kResourceStringSize);
        st.reinstallMode = true;
    }
    if (!st.reinstallMode) {
        return ScriptResult::Done();
    }
    // Tested before Warn, so a script that sets both options ends here without offering a choice.
    if (app.Options.has(AppOption::Abort)) {
        ShowInstallMessage(s, {.owner = window,
                               .number = InfoMessage::PreviousAbort,
                               .first = Text(app.Name),
                               .second = found,
                               .caption = Text(st.captionText),
                               .style = win::MB_OK | win::MB_ICONHAND});
        Repaint(window);
        return ScriptResult::Failed();
    }
    if (app.Options.has(AppOption::Warn)) {
        const int answer =
            ShowInstallMessage(s, {.owner = window,
                                   .number = InfoMessage::PreviousWarn,
                                   .first = Text(app.Name),
                                   .second = found,
                                   .caption = Text(st.captionText),
                                   .style = win::MB_OKCANCEL | win::MB_ICONEXCLAMATION});
        if (answer == win::IDOK) {
            return ScriptResult::Done();
        }
        Repaint(window);
        return ScriptResult::Failed();
    }
    return ScriptResult::Done();
}

NextStep CheckDiskSpace(InstallerState& st, win::HWND window, uint16_t& focusIndex) {
    ScriptState& s = st.script;
    // Cleared before the directories are walked, because the overwrite check skips NoMinInstall
    // records while this flag is on.
    st.minimalMode = false;
    std::array<DriveEntry, kMaxDirectories> drives{};
    std::size_t driveCount = 0;

    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (IsDirectoryExcluded(st, d)) {
            continue;
        }
        const std::string_view path = Text(d.Path);
        // Folded to upper case so that "c:\app" and "C:\DATA" add to the same entry.
        const char letter = path.empty() ? '\0' : ToUpper(path[0]);
        DriveEntry* entry = nullptr;
        for (std::size_t k = 0; k < driveCount; ++k) {
            if (drives[k].drive == letter) {
                entry = &drives[k];
                break;
            }
        }
        if (entry == nullptr) {
            entry = &drives[driveCount++];
            entry->drive = letter;
            entry->firstDirectory = i;
        }
        uint32_t size = st.runtimeMode ? d.RuntimeSize : d.InstallSize;
        if (st.reinstallMode) {
            size = SaturatingSub(size, d.ReInstallSizeDiff);
        }
        entry->required = SaturatingAdd(entry->required, size);
        // A directory left out of a minimal installation saves its whole size, another one only
        // its MinSizeDiff. Directories of 500 and 300 on one drive, the first with a MinSizeDiff
        // of 100 and the second with NoMinInstall, give required 800 and saving 400.
        entry->saving = SaturatingAdd(
            entry->saving, d.Options.has(DirOption::NoMinInstall) ? size : d.MinSizeDiff);
        // One reclaimable directory is enough for the drive, so the disk searches stop after the
        // first.
        if (!entry->reclaimable && MayReclaim(st, d, i)) {
            entry->reclaimable = true;
        }
    }

    // 0: everything fits. 1: a reclaimable drive is short, but a minimal installation fits. 2: a
    // reclaimable drive is too small even for that. 3: a drive with nothing to reclaim has room
    // only for a minimal installation. A state is replaced only by a higher one, so the first
    // drive that reached the final state is the one named.
    int state = 0;
    const DriveEntry* remembered = nullptr;
    std::string driveText;
    // focusIndex is written only for a drive that falls short; when everything fits, the caller's
    // value stays untouched.
    auto mark = [&](const DriveEntry& e) {
        focusIndex = static_cast<uint16_t>(e.firstDirectory);
        driveText = std::string{e.drive, ':'};
    };
    for (std::size_t k = 0; k < driveCount; ++k) {
        const DriveEntry& e = drives[k];
        uint32_t freeBytes = 0;
        if (QueryFreeSpace(e.drive, freeBytes) != 0) {
            return NextStep::EndProgram;
        }
        // What a minimal installation needs; a saving larger than the need leaves nothing.
        const uint32_t minimal = SaturatingSub(e.required, e.saving);
        // The free space does not yet include what deleting or overwriting would release, so a
        // shortage here leads to a question instead of a refusal.
        if (st.reinstallMode && e.reclaimable) {
            if (e.required <= freeBytes) {
                continue;
            }
            if (minimal < freeBytes) {
                if (state == 0) {
                    state = 1;
                    mark(e);
                }
            } else if (state < 2) {
                state = 2;
                remembered = &e;
                mark(e);
            }
            continue;
        }
        // Nothing can be released on this drive, so no answer could help: with required 800,
        // saving 400 and 300 free, the minimal need of 400 is still too much. The remaining drives
        // are not examined.
        if (minimal > freeBytes) {
            mark(e);
            ShowInstallMessage(s, {.owner = window,
                                   .number = InfoMessage::NotEnoughSpace,
                                   .first = driveText,
                                   .second = Text(s.application.Name),
                                   .caption = Text(st.captionText),
                                   .style = win::MB_OK | win::MB_ICONHAND});
            return NextStep::BackToEditing;
        }
        if (e.required > freeBytes && state != 3) {
            state = 3;
            mark(e);
        }
    }
    if (state == 0) {
        return NextStep::GoOn;
    }

    // Indexed by state; the first element only fills the place of state 0, which has already
    // returned.
    static constexpr InfoMessage kStateQuestion[] = {
        InfoMessage{}, InfoMessage::ReinstallMinimalFits, InfoMessage::ReinstallNothingFits,
        InfoMessage::MinimalFits};
    const int answer = Ask(st, window, kStateQuestion[state], driveText, win::MB_DEFBUTTON2);
    if (answer == win::IDCANCEL) {
        return NextStep::EndProgram;
    }
    // Yes goes on with the full installation, relying on the space to be reclaimed. No leads to
    // the offer of a minimal one, and a second No goes back to editing.
    if (state == 1) {
        if (answer == win::IDYES) {
            return NextStep::GoOn;
        }
        const int minimalAnswer =
            Ask(st, window, InfoMessage::MinimalQuestion, driveText, win::MB_DEFBUTTON2);
        if (minimalAnswer == win::IDCANCEL) {
            return NextStep::EndProgram;
        }
        if (minimalAnswer == win::IDYES) {
            st.minimalMode = true;
            return NextStep::GoOn;
        }
        return NextStep::BackToEditing;
    }
    if (state == 2) {
        if (answer == win::IDNO) {
            return NextStep::BackToEditing;
        }
        // Without a saving on the remembered drive a minimal installation would need just as much
        // there, so the second question is left out.
        if (remembered == nullptr || remembered->saving == 0) {
            return NextStep::GoOn;
        }
        const int subsetAnswer = Ask(st, window, InfoMessage::MinimalSubset,
                                     Text(s.application.Name), win::MB_DEFBUTTON1);
        if (subsetAnswer == win::IDCANCEL) {
            return NextStep::EndProgram;
        }
        // No also goes on, but with the full installation; only Cancel stops here.
        if (subsetAnswer == win::IDYES) {
            st.minimalMode = true;
        }
        return NextStep::GoOn;
    }
    // State 3 remains: Yes accepts the minimal installation, and No returns to the directories.
    if (answer == win::IDYES) {
        st.minimalMode = true;
        return NextStep::GoOn;
    }
    return NextStep::BackToEditing;
}

}  // namespace install
