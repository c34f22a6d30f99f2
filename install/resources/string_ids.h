// Numbers of the installer's string resources.
#pragma once

#include "platform/user/user.h"

namespace install {

inline constexpr win::UINT IDS_READING_PREFIX = 0;  // put before the texts of errors 1 to 34
inline constexpr win::UINT IDS_UNKNOWN_ERROR = 74;
inline constexpr win::UINT IDS_ALREADY_RUNNING = 200;
inline constexpr win::UINT IDS_DELETING = 201;
inline constexpr win::UINT IDS_MAKING_DIRECTORIES = 202;
inline constexpr win::UINT IDS_NEW_INSTALLATION = 203;
inline constexpr win::UINT IDS_PREVIOUS_FOUND = 204;
inline constexpr win::UINT IDS_RUNTIME_INSTALLATION = 205;
inline constexpr win::UINT IDS_RUNTIME_REINSTALLATION = 206;
inline constexpr win::UINT IDS_SAVING = 207;
inline constexpr win::UINT IDS_UPDATING_WIN_INI = 208;
inline constexpr win::UINT IDS_INSERT_DISKETTE = 209;
inline constexpr win::UINT IDS_DATA_NOT_FOUND = 210;
inline constexpr win::UINT IDS_CHANGE_DISKETTE = 211;
inline constexpr win::UINT IDS_CAPTION = 212;
inline constexpr win::UINT IDS_ERROR_CAPTION = 213;
inline constexpr win::UINT IDS_COPY_FOUND = 214;
inline constexpr win::UINT IDS_LABEL_FOUND = 215;
// WIN.INI could not be written or read: its path and the host's reason (Install Error, stop).
inline constexpr win::UINT IDS_WIN_INI_NOT_WRITTEN = 216;
inline constexpr win::UINT IDS_WIN_INI_NOT_READ = 217;
inline constexpr win::UINT IDS_INFO_SUFFIX = 500;
inline constexpr win::UINT IDS_LINE_BREAK = 600;

// Message numbers (ShowInstallMessage); 300 to 313 and 400 to 405 may be replaced by the script.
inline constexpr win::UINT MSG_PREVIOUS_ABORT = 300;
inline constexpr win::UINT MSG_BAD_RESPONSE = 301;
inline constexpr win::UINT MSG_COMPLETED = 302;
inline constexpr win::UINT MSG_MINIMAL_QUESTION = 303;
inline constexpr win::UINT MSG_REINSTALL_MINIMAL_FITS = 304;
inline constexpr win::UINT MSG_MINIMAL_SUBSET = 305;
inline constexpr win::UINT MSG_REINSTALL_NOTHING_FITS = 306;
inline constexpr win::UINT MSG_MINIMAL_FITS = 307;
inline constexpr win::UINT MSG_PREVIOUS_WARN = 308;
inline constexpr win::UINT MSG_HELP_INSTALL = 309;
inline constexpr win::UINT MSG_HELP_REINSTALL = 310;
inline constexpr win::UINT MSG_HELP_OPTIONS_INSTALL = 311;
inline constexpr win::UINT MSG_HELP_OPTIONS_REINSTALL = 312;
inline constexpr win::UINT MSG_NOT_ENOUGH_SPACE = 313;
inline constexpr win::UINT MSG_HELP_OPTIONS_ADDITION = 314;
inline constexpr win::UINT MSG_HELP_REINSTALL_ADDITION = 315;

}  // namespace install
