/*
 * Builds the converter's strings, its dialog template and its icon name in memory and hands them
 * out as one shared object. The window and message code reach the entries by number, so the
 * controls take theirs from dialog_ids.h. The string numbers are written out as literals and must
 * be kept equal to those in string_ids.h by hand.
 */
#include "vtlimage/resources/resources.h"

#include <string>

#include "vtlimage/resources/dialog_ids.h"

namespace vtlimage {

namespace {

// Goes into the style of each control, because one without WS_VISIBLE would be created hidden.
constexpr uint32_t kChild = win::WS_CHILD | win::WS_VISIBLE;

win::ControlTemplate Control(const char* className, int id, uint32_t style, std::string text,
                             int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return win::ControlTemplate{className, id, kChild | style, std::move(text), x, y, cx, cy};
}

win::DialogTemplate MainDialog() {
    win::DialogTemplate d;
    d.name = kDialogName;
    d.className = kClassName;
    d.caption = "Convert Vantrel Images";
    // Without WS_VISIBLE the window stays hidden until it is shown, and without a sizing border
    // the user cannot pull it out of step with the fixed positions below.
    d.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_MINIMIZEBOX;
    // At the default horizontal position, at the top.
    d.x = win::CW_USEDEFAULT;
    d.y = 0;
    d.cx = 240;
    d.cy = 108;
    // The order matters: it is the tab order, and Alt+D on the label moves to the control after
    // it, the edit box. Labels end at 4 + 64 = 68 and values start at 72. The buttons span 62 to
    // 178, which leaves 62 on either side of the width of 240.
    d.controls = {
        Control("static", ID_DIRECTORY_LABEL, win::SS_RIGHT, "&Data Directory:", 4, 10, 64, 10),
        Control("edit", ID_DIRECTORY, win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP, "",
                72, 8, 160, 12),
        Control("static", ID_SEPARATOR, win::SS_CENTER, std::string(37, '_'), 4, 22, 232, 10),
        Control("static", ID_STATUS_LABEL, win::SS_RIGHT, "Status:", 4, 38, 64, 10),
        Control("static", ID_STATUS, win::SS_LEFT, "", 72, 38, 164, 10),
        Control("static", ID_CATEGORY_LABEL, win::SS_RIGHT, "Category:", 4, 52, 64, 10),
        Control("static", ID_CATEGORY, win::SS_LEFT, "", 72, 52, 164, 10),
        Control("static", ID_ITEM_LABEL, win::SS_RIGHT, "Item:", 4, 66, 64, 10),
        Control("static", ID_ITEM, win::SS_LEFT, "", 72, 66, 164, 10),
        Control("button", ID_CONVERT, win::BS_DEFPUSHBUTTON | win::WS_TABSTOP, "&Convert", 62, 86,
                50, 14),
        Control("button", ID_CANCEL, win::BS_PUSHBUTTON | win::WS_TABSTOP, "Cancel", 128, 86, 50,
                14),
    };
    return d;
}

win::Resources MakeResources() {
    win::Resources r;
    // Message n is entry 2000 + n, and MessageText appends entry 12, the number and ")", so
    // message 13 ends in " (INFO-13)". Only the first "%s" is replaced, so a text can hold one at
    // most.
    r.strings = {
        {2, "Converting..."},
        {8, "Completed successfully."},
        {9, "Completed with an error."},
        {10, "Select 'Convert' to convert directory."},
        {11,
         "Once converted, the images can no longer be displayed under older versions of "
         "Windows.  Therefore, you may want to backup your data before converting.  Select "
         "Cancel to stop the conversion."},
        {12, " (INFO-"},
        {2001, "Couldn't open input file: %s"},
        {2002, "Couldn't open output file: %s"},
        {2003, "A newer version of Windows is required to run VTLIMAGE.EXE."},
        {2004, "Input file %s is not a valid Windows 3-plane bitmap."},
        {2005, "Can only convert 1 or 3 bits-per-pixel bitmaps."},
        {2006,
         "Couldn't allocate enough memory to convert the image.  Close some windows and try "
         "again."},
        {2007,
         "There is not enough disk space to convert image file.  Free some space and try "
         "again."},
        {2008, "Enter the path name of a Vantrel data directory in the Edit box."},
        {2009, "Couldn't re-read header from output file: %s"},
        {2010, "This image is of an unrecognized format and cannot be converted."},
        {2011, "Could not remove old image file, %s."},
        {2012, "%s is not a valid Vantrel image file."},
        {2013,
         "Cannot find Vantrel category information file, objects.pim, in the named directory."},
        {2014, "VtlImage is already running."},
        {2015,
         "The named directory still holds data of Vantrel 1.0.  Convert it with VTLCONV1.EXE "
         "first, then convert its images."},
    };
    r.dialogs = {MainDialog()};
    r.icons = {kIconName};
    return r;
}

}  // namespace

const win::Resources& ProgramResources() {
    // Built on the first call, not at namespace scope, because main.cpp calls this while its own
    // global is being initialized, when a global here might not exist yet. The object lives until
    // the program ends, so the address kept there stays valid.
    static const win::Resources resources = MakeResources();
    return resources;
}

}  // namespace vtlimage
