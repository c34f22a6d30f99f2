// Dialog templates of the installer.
#include "install/resources/resources.h"

namespace install {

namespace {

using win::ControlTemplate;

// WS_GROUP closes the group of the control before it, so arrow keys do not run from one field's
// group into the next.
constexpr uint32_t kStaticLeftGroup =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::SS_LEFT;
constexpr uint32_t kStaticCenterGroup =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::SS_CENTER;
// Sideways scrolling lets a path be longer than the field is wide.
constexpr uint32_t kDirectoryEdit = win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER |
                                    win::WS_TABSTOP | win::ES_LEFT | win::ES_AUTOHSCROLL;
constexpr uint32_t kButton = win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::WS_TABSTOP;

// The application's main window, built as a dialog template but with a window class of its own,
// unlike the small dialogs below. Its title, labels, fields, status and footer lines are empty
// here and need their text at run time.
win::DialogTemplate MainWindowTemplate() {
    win::DialogTemplate t;
    t.name = kMainTemplateName;
    t.className = kMainClassName;
    t.caption = "Install";
    // Leaving out WS_VISIBLE allows the texts to be filled in before the window is shown.
    t.style = win::WS_CAPTION | win::WS_SYSMENU | win::DS_LOCALEDIT;  // not visible when made
    t.x = 40;
    t.y = 40;
    t.cx = 244;
    t.cy = 186;
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", ID_TITLE, kStaticLeftGroup, "", 6, 3, 232, 11});
    // Five rows, 19 units apart. Row 0 has its label at 18 and its field at 16; row 4 has them at
    // 94 and 92, ending at 104, above the message box at 112. The ids count up with the row, so
    // ID_DIRLABEL and ID_DIREDIT each need five free numbers in sequence.
    for (int i = 0; i < 5; ++i) {
        // The label sits two units below the top of its field, which brings its text level with
        // the text inside the border.
        const int16_t labelY = static_cast<int16_t>(18 + 19 * i);
        const int16_t editY = static_cast<int16_t>(16 + 19 * i);
        c.push_back(
            ControlTemplate{"static", ID_DIRLABEL + i, kStaticLeftGroup, "", 6, labelY, 81, 11});
        c.push_back(
            ControlTemplate{"edit", ID_DIREDIT + i, kDirectoryEdit, "", 88, editY, 146, 12});
    }
    c.push_back(ControlTemplate{"button", ID_MSGGROUP,
                                win::WS_CHILD | win::WS_VISIBLE | win::BS_GROUPBOX,
                                "Install Messages", 6, 112, 232, 25});
    c.push_back(ControlTemplate{"static", ID_STATUS, kStaticLeftGroup, "", 8, 124, 226, 8});
    // The four buttons are 50 wide and start 58 apart, at 10, 68, 126 and 184, which leaves 8
    // units between them.
    c.push_back(ControlTemplate{"button", win::IDOK, kButton | win::BS_DEFPUSHBUTTON, "&Install",
                                10, 145, 50, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kButton | win::BS_PUSHBUTTON, "Cancel", 68,
                                145, 50, 14});
    c.push_back(ControlTemplate{"button", ID_OPTIONS, kButton | win::BS_PUSHBUTTON, "&Options...",
                                126, 145, 50, 14});
    c.push_back(ControlTemplate{"button", ID_HELP, kButton | win::BS_PUSHBUTTON, "&Help...", 184,
                                145, 50, 14});
    c.push_back(ControlTemplate{"static", ID_FOOTER1, kStaticCenterGroup, "", 1, 166, 242, 9});
    c.push_back(ControlTemplate{"static", ID_FOOTER2, kStaticCenterGroup, "", 1, 176, 242, 9});
    return t;
}

// The small modal dialogs: pop-up windows with a dialog frame and no caption.
constexpr uint32_t kSmallDialog = win::WS_POPUP | win::WS_DLGFRAME;
constexpr uint32_t kDefaultButton = kButton | win::BS_DEFPUSHBUTTON;
constexpr uint32_t kPushButton = kButton | win::BS_PUSHBUTTON;

// Sets the frame and size shared by the captionless dialogs; each caller adds its own controls.
// Position and size are in dialog units, which scale with the font.
win::DialogTemplate SmallDialog(const char* name, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    win::DialogTemplate t;
    t.name = name;
    t.style = kSmallDialog;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    return t;
}

win::DialogTemplate OptionsTemplate() {
    win::DialogTemplate t = SmallDialog(kOptionsTemplateName, 10, 10, 166, 100);
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", -1, kStaticCenterGroup, "Install Optional Directories", 4,
                                2, 166, 8});
    // The boxes have no WS_GROUP, so the arrow keys move among all five until the OK button starts
    // a new group. They run from 16 to 74, just above the buttons at 80. Each box switches its own
    // mark when clicked, and its label is empty until it is set at run time.
    for (int i = 0; i < 5; ++i) {
        c.push_back(ControlTemplate{
            "button", ID_OPTCHECK + i,
            win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_AUTOCHECKBOX, "", 40,
            static_cast<int16_t>(16 + 12 * i), 60, 10});
    }
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 25, 80, 32, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kPushButton, "Cancel", 67, 80, 32, 14});
    c.push_back(ControlTemplate{"button", ID_OPTHELP, kPushButton, "&Help", 109, 80, 32, 14});
    return t;
}

win::DialogTemplate HelpTemplate() {
    win::DialogTemplate t = SmallDialog(kHelpTemplateName, 10, 10, 202, 150);
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", -1, kStaticCenterGroup, "Install Help", 4, 4, 194, 8});
    // A multi-line field without ES_AUTOHSCROLL wraps its text at the right edge, so a vertical
    // scroll bar is enough for a long help text.
    c.push_back(ControlTemplate{"edit", ID_HELPTEXT,
                                win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_VSCROLL |
                                    win::WS_TABSTOP | win::ES_LEFT | win::ES_MULTILINE,
                                "", 6, 16, 188, 110});
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 84, 130, 32, 14});
    return t;
}

// Asks for the floppy drive. The instruction is put together from separate static lines around the
// diskette's name.
win::DialogTemplate RuntimeTemplate() {
    win::DialogTemplate t = SmallDialog(kRuntimeTemplateName, 10, 10, 166, 123);
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", -1, kStaticCenterGroup, "Runtime Install", 0, 2, 166, 8});
    c.push_back(ControlTemplate{"static", -2, kStaticLeftGroup, "Insert the diskette labeled:", 6,
                                23, 143, 8});
    // RUNTIMEDLGPROC writes the first diskette's name here; if that record cannot be read, the
    // line stays blank.
    c.push_back(ControlTemplate{"static", ID_DISKNAME, kStaticLeftGroup, "", 20, 33, 120, 8});
    c.push_back(
        ControlTemplate{"static", -3, kStaticLeftGroup, "into a floppy drive.", 6, 43, 143, 8});
    c.push_back(ControlTemplate{"static", -4, kStaticLeftGroup,
                                "Please indicate which floppy drive you", 6, 56, 152, 8});
    c.push_back(ControlTemplate{"static", -5, kStaticLeftGroup, "are using:", 6, 66, 42, 8});
    // Plain radio buttons do not change their own mark; ChooseDrive does it on each click.
    constexpr uint32_t kRadio = win::WS_CHILD | win::WS_VISIBLE | win::BS_RADIOBUTTON;
    // WS_GROUP stands on the first button only, which ties the three together for the arrow keys.
    // The OK button's own WS_GROUP ends the set.
    c.push_back(ControlTemplate{"button", ID_DRIVE_A, kRadio | win::WS_GROUP | win::WS_TABSTOP,
                                "&A", 40, 78, 20, 12});
    c.push_back(ControlTemplate{"button", ID_DRIVE_B, kRadio, "&B", 70, 78, 20, 12});
    // The letter T is the shortcut because O already belongs to OK.
    c.push_back(ControlTemplate{"button", ID_DRIVE_OTHER, kRadio, "O&ther", 100, 78, 40, 12});
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 46, 100, 32, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kPushButton, "Cancel", 88, 100, 32, 14});
    return t;
}

// Opened on top of the run-time dialog when neither A: nor B: is chosen.
win::DialogTemplate OtherTemplate() {
    win::DialogTemplate t = SmallDialog(kOtherTemplateName, 10, 10, 144, 56);
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", -1, kStaticLeftGroup, "Enter the source floppy drive:", 6,
                                10, 124, 8});
    // Eight units wide and without sideways scrolling, so there is room for about one letter;
    // OTHERDLGPROC reads no more than one. The label ends at 130, right where the field begins.
    c.push_back(ControlTemplate{"edit", ID_OTHERDRIVE,
                                win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_GROUP |
                                    win::WS_TABSTOP | win::ES_LEFT,
                                "", 130, 8, 8, 12});
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 35, 30, 32, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kPushButton, "Cancel", 77, 30, 32, 14});
    return t;
}

win::DialogTemplate AboutTemplate() {
    win::DialogTemplate t = SmallDialog(kAboutTemplateName, 20, 20, 200, 94);
    auto& c = t.controls;
    // These lines have fixed text that is not looked up by id, so they can share -1.
    c.push_back(ControlTemplate{"static", -1, kStaticCenterGroup, "Tovarin", 0, 12, 190, 8});
    c.push_back(ControlTemplate{"static", -1, kStaticCenterGroup, "Version 1.1d", 0, 26, 190, 8});
    c.push_back(
        ControlTemplate{"static", -1, kStaticCenterGroup, "Installation program", 0, 50, 200, 8});
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 80, 74, 32, 14});
    return t;
}

// The prompt dialog has a caption bar.
win::DialogTemplate PromptTemplate() {
    // Not made with SmallDialog, because it needs the title bar and the modal frame instead of the
    // plain dialog frame.
    win::DialogTemplate t;
    t.name = kPromptTemplateName;
    t.caption = "Prompt";
    t.style = win::WS_POPUP | win::WS_CAPTION | win::DS_MODALFRAME;
    t.x = 16;
    t.y = 16;
    t.cx = 212;
    t.cy = 100;
    auto& c = t.controls;
    // An edit field instead of a static text, so that a long question wraps and can be scrolled.
    // Without WS_TABSTOP it is passed over, and the focus starts in the answer field.
    c.push_back(ControlTemplate{"edit", ID_QUESTION,
                                win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_VSCROLL |
                                    win::ES_LEFT | win::ES_MULTILINE,
                                "", 6, 6, 200, 52});
    // Scrolls sideways, so the answer may be longer than the 200 units shown.
    c.push_back(ControlTemplate{"edit", ID_ANSWER,
                                win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_TABSTOP |
                                    win::ES_LEFT | win::ES_AUTOHSCROLL,
                                "", 6, 64, 200, 12});
    c.push_back(ControlTemplate{"button", win::IDOK, kDefaultButton, "&OK", 50, 82, 40, 14});
    c.push_back(ControlTemplate{"button", win::IDCANCEL, kPushButton, "Cancel", 122, 82, 40, 14});
    return t;
}

}  // namespace

// Code that opens a dialog names its template, so a dialog missing from this list could not be
// made. The save-directory dialog is added separately by AddCopyResources. The templates are
// appended, so a second call on the same resources would enter them twice.
void AddInstallDialogs(win::Resources& resources) {
    resources.dialogs.push_back(MainWindowTemplate());
    resources.dialogs.push_back(OptionsTemplate());
    resources.dialogs.push_back(HelpTemplate());
    resources.dialogs.push_back(RuntimeTemplate());
    resources.dialogs.push_back(OtherTemplate());
    resources.dialogs.push_back(AboutTemplate());
    resources.dialogs.push_back(PromptTemplate());
}

}  // namespace install
