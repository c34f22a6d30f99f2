// The installer's resources: its string table and dialog templates.
#pragma once

#include "platform/user/user.h"

namespace install {

// The whole set, handed to the platform's launcher.
const win::Resources& InstallResources();

// Control ids of the main window (QXINSTALL).
inline constexpr int ID_TITLE = 100;
inline constexpr int ID_DIRLABEL = 101;  // row i: 101 + i
inline constexpr int ID_DIREDIT = 106;   // row i: 106 + i
inline constexpr int ID_MSGGROUP = 111;
inline constexpr int ID_STATUS = 112;
inline constexpr int ID_OPTIONS = 113;
inline constexpr int ID_FOOTER1 = 120;
inline constexpr int ID_FOOTER2 = 121;
inline constexpr int ID_DIRTEXT = 130;   // row i: 130 + i (optional directory not installed)
inline constexpr int ID_DIRFRAME = 140;  // row i: 140 + i
inline constexpr int ID_HELP = 160;

inline constexpr char kMainClassName[] = "qxInstall";
inline constexpr char kMainTemplateName[] = "QXINSTALL";

// The optional-directories, help, run-time source, About and prompt dialogs.
inline constexpr char kOptionsTemplateName[] = "INSTALLOPTIONS";
inline constexpr char kHelpTemplateName[] = "INSTALLHELP";
inline constexpr char kRuntimeTemplateName[] = "INSTALLRUNTIME";
inline constexpr char kOtherTemplateName[] = "INSTALLOTHER";
inline constexpr char kAboutTemplateName[] = "ABOUT";
inline constexpr char kPromptTemplateName[] = "INSTALLPROMPT";
inline constexpr int ID_OPTCHECK = 150;  // row i: 150 + i
inline constexpr int ID_OPTHELP = 160;
inline constexpr int ID_HELPTEXT = 161;
inline constexpr int ID_ANSWER = 200;
inline constexpr int ID_QUESTION = 201;
inline constexpr int ID_DISKNAME = 204;
inline constexpr int ID_DRIVE_A = 205;
inline constexpr int ID_DRIVE_B = 206;
inline constexpr int ID_DRIVE_OTHER = 207;
inline constexpr int ID_OTHERDRIVE = 208;

// Parts of the set, defined beside their data.
void AddInstallStrings(win::Resources& resources);
void AddInstallDialogs(win::Resources& resources);

}  // namespace install
