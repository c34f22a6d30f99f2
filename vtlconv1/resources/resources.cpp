/*
 * Holds the converter's strings and its one dialog as data built in code. ProgramResources builds
 * them on its first call and hands out the same object afterwards. The string ids are those that
 * the message functions load, and the control ids are those that the window procedure looks up, so
 * both sides must change together. Strings meant for a file name carry one "%s", which
 * FormatFileMessage replaces.
 */
#include "vtlconv1/resources/resources.h"

#include <string>
#include <utility>

#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

// Added to the style of each control, since a control without these bits would not be a visible
// part of the dialog.
constexpr uint32_t kChild = win::WS_CHILD | win::WS_VISIBLE;

win::ControlTemplate Control(const char* className, int id, uint32_t style, std::string text,
                             int16_t x, int16_t y, int16_t cx, int16_t cy) {
    // The text is taken by value and moved, so a temporary made from a literal is not copied
    // again.
    return win::ControlTemplate{className, id, kChild | style, std::move(text), x, y, cx, cy};
}

win::DialogTemplate ConvertDialog() {
    win::DialogTemplate d;
    d.name = std::string(kDialogName);
    // Naming the registered class makes WNDPROC the window procedure of the dialog itself, which
    // is why RunConverter gives CreateDialog no dialog procedure.
    d.className = std::string(kClassName);
    d.caption = "Convert Vantrel Data";
    // WS_VISIBLE is left out: the window stays hidden until OnInit shows it, so a start refused
    // because Vantrel is running does not show it first.
    d.style =
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::DS_LOCALEDIT;
    d.x = 32;
    d.y = 20;
    // Sizes are in dialog units, which scale with the font. The lowest notice ends at 130 + 10 =
    // 140, inside the height of 142.
    d.cx = 225;
    d.cy = 142;
    // The order is the tab order: edit field, Convert, Cancel. The directory label must stand
    // directly before the edit field, because its Alt+D mnemonic moves the focus to the next
    // control that can take it. The message text ends at 63 + 32 = 95, inside the group box that
    // ends at 53 + 44 = 97.
    d.controls = {
        Control("static", ID_TITLE, win::SS_CENTER, "Convert Data from 1.0 to 1.1", 0, 2, 222, 10),
        Control("static", ID_DIRECTORY_LABEL, win::SS_LEFT, "&Directory to Update:", 13, 17, 85,
                10),
        Control("edit", ID_DIRECTORY, win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL, "",
                16, 32, 196, 12),
        Control("button", ID_MESSAGE_GROUP, win::BS_GROUPBOX, "Convert Messages", 7, 53, 207, 44),
        Control("static", ID_MESSAGES, win::SS_LEFT, "", 12, 63, 190, 32),
        Control("button", ID_CONVERT, win::BS_DEFPUSHBUTTON | win::WS_TABSTOP, "&Convert", 38, 102,
                40, 14),
        Control("button", ID_CANCEL, win::BS_PUSHBUTTON | win::WS_TABSTOP, "Cancel", 128, 102, 40,
                14),
        Control("static", ID_NOTICE_1, win::SS_CENTER, "Vantrel Data Converter 1.0 to 1.1", 0, 120,
                225, 10),
        Control("static", ID_NOTICE_2, win::SS_CENTER, "Free to copy and share.", 0, 130, 225, 10),
    };
    return d;
}

win::Resources MakeResources() {
    win::Resources r;
    // Keep each text under 256 characters, the size ShowMessage loads with. Texts with "%s" are
    // loaded with the smaller limit of 243, and the result with the name filled in is cut to 255.
    // The "%s" must agree with namesFile in kOutcomes.
    r.strings = {
        {IDS_DIR_MISSING,
         "The directory specified cannot be found, please enter a valid directory. (INFO 14)"},
        {IDS_DIR_CONVERTED, "The directory specified has already been converted. (INFO 15)"},
        {IDS_DIR_EMPTY, "Please enter the name of a directory to convert."},
        {IDS_MAIN_DIR_CONVERTED,
         "The Main Data directory has already been converted.  If you have another directory "
         "(Data, Tutorial, transfer) to convert, please enter it above. (INFO 16)"},
        {IDS_ALREADY_RUNNING, "Convert is already running. (INFO 17)"},
        {IDS_PRESS_CONVERT, "Press 'Convert' to update the Data directory."},
        {IDS_DIR_INVALID, "The directory specified is not a valid data directory. (INFO 18)"},
        {IDS_CLOSE_VANTREL, "Please close Vantrel before running Convert."},
        {IDS_BACKUP,
         "Before running Convert, make sure that you have a backup of your data.  Press OK to "
         "continue with Convert or Cancel to quit and backup your data."},
        {IDS_COMPLETED,
         "Conversion completed successfully.  You may enter the name of another directory to "
         "convert or press Cancel to exit."},
        {IDS_DIR_TOO_LONG,
         "The directory name is too long, please enter a directory of at most 116 characters."},
        {IDS_TEMP_OPEN, "Could not open temporary file. Cannot continue conversion. (INFO 2)"},
        {IDS_ALREADY,
         "File '%s' already converted. Will continue conversion of other files. (INFO 3)"},
        {IDS_READ, "Could not read from file '%s'. Cannot continue conversion. (INFO 4)"},
        {IDS_TEMP_WRITE, "Could not write to temporary file. Cannot continue conversion. (INFO 5)"},
        {IDS_SWAP, "Could not swap converted file '%s'. Cannot continue conversion. (INFO 6)"},
        {IDS_HEADER, "Could not update all headers. Cannot continue conversion. (INFO 7)"},
        {IDS_NOT_DATA, "Non data file found. Will continue conversion of other files. (INFO 8)"},
        {IDS_MISSING,
         "File necessary for conversion not found. Cannot continue conversion. (INFO 9)"},
        {IDS_WRITE, "Could not write file '%s'. Cannot continue conversion. (INFO 10)"},
        {IDS_DATA_PROBLEM,
         "Convert has detected a possible data problem. Please contact Technical Support. "
         "(INFO 11)"},
        {IDS_NO_MEMORY,
         "Conversion completed successfully. Integrity checking not run. Please contact "
         "Technical Support. (INFO 12)"},
        {IDS_OPEN, "Could not open file '%s'. Cannot continue conversion. (INFO 13)"},
    };
    r.dialogs = {ConvertDialog()};
    return r;
}

}  // namespace

const win::Resources& ProgramResources() {
    // A local static is initialised once, even with several threads calling, and lives until the
    // program ends, so the returned reference stays valid.
    static const win::Resources resources = MakeResources();
    return resources;
}

}  // namespace vtlconv1
