// The installer's main window: the qxInstall class and its window procedure, the start
// message, the Install and Cancel commands, and the small services on its controls.
#pragma once

#include <string_view>

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

// The class window procedure of qxInstall; works on the state its window holds.
win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

bool RegisterMainWindowClass(InstallerState& st);
// Makes the main window from its template, holding the state from its first message on; 0 when
// it cannot be made.
win::HWND CreateMainWindow(InstallerState& st);

// The steps of the start message, the Install command and Cancel.
void StartInstaller(InstallerState& st, win::HWND window);
void InstallCommand(InstallerState& st, win::HWND window);
void CancelCommand(InstallerState& st, win::HWND window);
// After a failed check: the buttons work again, the focus is on the path of directory focus.
void ReturnToEditing(InstallerState& st, win::HWND window, uint16_t focus);
// IM_INSTALLFILE: installs file record index and posts the next one, or IM_FINISH after the
// last; a record that fails ends the program.
void InstallFileMessage(InstallerState& st, win::HWND window, win::LPARAM index);
// IM_FINISH: the WIN.INI settings, the message of success, and the end.
void FinishInstallation(InstallerState& st, win::HWND window);
// Reads every directory's edit field (hidden ones too), trimmed, back into its record.
bool StoreEditedPaths(InstallerState& st, win::HWND window);

void LocateScript(InstallerState& st);
void BuildCaption(InstallerState& st, std::string_view name);
void ShowStatus(InstallerState& st, win::HWND window, int controlId, win::UINT stringId);
void EnableInstallButtons(win::HWND window, bool enable);
void FreeScriptTables(InstallerState& st);

// Arranging the dialog for the number of directories.
void LayoutMainWindow(InstallerState& st, win::HWND window);
void MoveControlUp(win::HWND window, int id, int distance);
void ScreenRectToClient(win::HWND window, win::RECT& rect);

}  // namespace install
