/*
 * Adds the save-directory dialog and two message texts to the installer's resources. The dialog is
 * found later by its template name and the messages by their number, so those must match what the
 * dialog code uses.
 */
#include "install/resources/copy_resources.h"

namespace install {

namespace {

using win::ControlTemplate;

constexpr uint32_t kStaticLeftGroup =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::SS_LEFT;
// WS_GROUP on every button makes each one a group of its own, so Tab moves between them and the
// arrow keys do not.
constexpr uint32_t kButton = win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::WS_TABSTOP;

win::DialogTemplate SaveDirectoryTemplate() {
    win::DialogTemplate t;
    t.name = kSaveTemplateName;
    t.style = win::WS_POPUP | win::WS_DLGFRAME;
    t.x = 10;
    t.y = 10;
    t.cx = 180;
    t.cy = 86;
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", -1, kStaticLeftGroup, "Save files from directory:", 6, 4,
                                110, 12});
    // Empty here; SAVEDLGPROC fills this line with the record's Path and the edit field with its
    // SaveDir.
    c.push_back(ControlTemplate{"static", ID_SAVEFROM, kStaticLeftGroup, "", 12, 18, 136, 12});
    c.push_back(ControlTemplate{"static", -2, kStaticLeftGroup, "to directory:", 6, 32, 84, 12});
    // The field scrolls sideways, so a path may be longer than the 156 units shown.
    c.push_back(ControlTemplate{"edit", ID_SAVETO,
                                win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_GROUP |
                                    win::WS_TABSTOP | win::ES_LEFT | win::ES_AUTOHSCROLL,
                                "", 12, 46, 156, 12});
    c.push_back(ControlTemplate{"button", win::IDOK, kButton | win::BS_DEFPUSHBUTTON, "&OK", 42, 64,
                                32, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kButton | win::BS_PUSHBUTTON, "Cancel",
                                102, 64, 32, 14});
    return t;
}

}  // namespace

void AddCopyResources(win::Resources& resources) {
    // The order of the two %s is fixed by the caller: for SaveInside the saved directory comes
    // first and the typed one second.
    resources.strings.insert({
        {StringId(InfoMessage::SaveInside),
         "The files of %s cannot be saved to %s, which is that directory or lies inside it.  "
         "Please choose another directory."},
        {StringId(InfoMessage::NoSourceDirectory),
         "The information file copies %s from directory number %s, which it does not define.  "
         "The installation ends."},
    });
    resources.dialogs.push_back(SaveDirectoryTemplate());
}

}  // namespace install
