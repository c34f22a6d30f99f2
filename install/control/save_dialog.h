// The save-directory dialog: where the files of a directory that is emptied are saved first.
#pragma once

#include "install/control/installer_state.h"

namespace install {

// Runs the dialog on the record (a SaveDir beginning with "?" takes the drive of the record's
// Path). True after OK (the record's SaveDir holds the chosen directory with a trailing
// backslash), false after Cancel.
bool AskSaveDirectory(InstallerState& st, win::HWND window, DirectoryRecord& d);

// The dialog procedure of INSTALLSAVEDIR.
win::BOOL SAVEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace install
