// Numbers of the installer's string resources.
#pragma once

#include "platform/user/user.h"

namespace install {

inline constexpr win::UINT IDS_READING_PREFIX = 0;  // put before the texts of errors 1 to 34
inline constexpr win::UINT IDS_UNKNOWN_ERROR = 74;
inline constexpr win::UINT IDS_DELETING = 201;
inline constexpr win::UINT IDS_MAKING_DIRECTORIES = 202;
inline constexpr win::UINT IDS_NEW_INSTALLATION = 203;
inline constexpr win::UINT IDS_PREVIOUS_FOUND = 204;
inline constexpr win::UINT IDS_RUNTIME_INSTALLATION = 205;
inline constexpr win::UINT IDS_RUNTIME_REINSTALLATION = 206;
inline constexpr win::UINT IDS_SAVING = 207;
inline constexpr win::UINT IDS_UPDATING_WIN_INI = 208;
inline constexpr win::UINT IDS_CAPTION = 212;
inline constexpr win::UINT IDS_ERROR_CAPTION = 213;
inline constexpr win::UINT IDS_COPY_FOUND = 214;
inline constexpr win::UINT IDS_LABEL_FOUND = 215;
// WIN.INI could not be written or read: its path and the host's reason (Install Error, stop).
inline constexpr win::UINT IDS_INFO_SUFFIX = 500;
inline constexpr win::UINT IDS_LINE_BREAK = 600;

// The messages of ShowInstallMessage, by the numbers of their strings; 300 to 313 and 400 to 405
// may be replaced by the script (the 400s per installation directory).
enum class InfoMessage : win::UINT {
    AlreadyRunning = 200,
    InsertDiskette = 209,
    DataNotFound = 210,
    ChangeDiskette = 211,
    WinIniNotWritten = 216,  // "Could not write the settings to file %s: %s."
    WinIniNotRead = 217,     // "Could not read the settings from file %s: %s."
    PreviousAbort = 300,
    BadResponse = 301,
    Completed = 302,
    MinimalQuestion = 303,
    ReinstallMinimalFits = 304,
    MinimalSubset = 305,
    ReinstallNothingFits = 306,
    MinimalFits = 307,
    PreviousWarn = 308,
    HelpInstall = 309,
    HelpReinstall = 310,
    HelpOptionsInstall = 311,
    HelpOptionsReinstall = 312,
    NotEnoughSpace = 313,
    HelpOptionsAddition = 314,
    HelpReinstallAddition = 315,
    MustBeEmpty = 400,
    SubMustBeEmpty = 401,
    SaveFiles = 402,
    WillDelete = 403,
    MayOverwrite = 404,
    ReinstallOverwrite = 405,
    SaveInside = 406,         // a save directory that is the directory saved or lies inside it
    NoSourceDirectory = 408,  // a DIR2DIR record whose source directory is not in the script
};

constexpr win::UINT StringId(InfoMessage message) {
    return static_cast<win::UINT>(message);
}

}  // namespace install
