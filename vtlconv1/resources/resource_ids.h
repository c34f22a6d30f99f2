// Control ids, template and class names, and string ids of the converter.
#pragma once

#include <string_view>

#include "platform/user/user.h"

namespace vtlconv1 {

// Names the template that RunConverter passes to CreateDialog; it must match the name set in
// ConvertDialog.
inline constexpr std::string_view kDialogName = "CONVERT";
// RegisterConvertClass registers this name and the dialog template asks for it. If the two
// differed, the dialog would not reach WNDPROC.
inline constexpr std::string_view kClassName = "Convert";
inline constexpr std::string_view kIconName = "Convert";
inline constexpr std::string_view kBoxCaption = "Convert";

// Controls of the CONVERT dialog.
inline constexpr int ID_TITLE = -1;
// Negative ids go to the labels, the group box and the notices, for which WNDPROC has no command.
inline constexpr int ID_DIRECTORY_LABEL = -2;
inline constexpr int ID_DIRECTORY = 2001;
inline constexpr int ID_MESSAGE_GROUP = -3;
inline constexpr int ID_MESSAGES = 2002;
inline constexpr int ID_CONVERT = 2003;
// Equal to IDCANCEL, which Windows dialog handling also sends for Escape, so that key takes the
// same way out as the button.
inline constexpr int ID_CANCEL = 2;
inline constexpr int ID_NOTICE_1 = -4;
inline constexpr int ID_NOTICE_2 = -5;

// String ids.
inline constexpr win::UINT IDS_DIR_MISSING = 1000;
inline constexpr win::UINT IDS_DIR_CONVERTED = 1001;
inline constexpr win::UINT IDS_DIR_EMPTY = 1002;
// OnInit puts this one into the message area without a box.
inline constexpr win::UINT IDS_MAIN_DIR_CONVERTED = 1003;
inline constexpr win::UINT IDS_ALREADY_RUNNING = 1004;
inline constexpr win::UINT IDS_PRESS_CONVERT = 1005;
inline constexpr win::UINT IDS_DIR_INVALID = 1006;
inline constexpr win::UINT IDS_CLOSE_VANTREL = 1007;
inline constexpr win::UINT IDS_BACKUP = 1008;
inline constexpr win::UINT IDS_COMPLETED = 1009;
inline constexpr win::UINT IDS_DIR_TOO_LONG = 1010;
// From here on the ids belong to step results; kOutcomes pairs them with the codes.
inline constexpr win::UINT IDS_TEMP_OPEN = 1502;
inline constexpr win::UINT IDS_ALREADY = 1503;
inline constexpr win::UINT IDS_READ = 1504;
inline constexpr win::UINT IDS_TEMP_WRITE = 1505;
inline constexpr win::UINT IDS_SWAP = 1506;
inline constexpr win::UINT IDS_HEADER = 1507;
inline constexpr win::UINT IDS_NOT_DATA = 1508;
inline constexpr win::UINT IDS_MISSING = 1509;
inline constexpr win::UINT IDS_WRITE = 1510;
inline constexpr win::UINT IDS_DATA_PROBLEM = 1511;
inline constexpr win::UINT IDS_NO_MEMORY = 1512;
inline constexpr win::UINT IDS_OPEN = 1513;

}  // namespace vtlconv1
