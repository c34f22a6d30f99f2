// Dialog templates of the installer.
#include "install/resources/resources.h"

namespace install {

namespace {

using win::ControlTemplate;

constexpr uint32_t kStaticLeftGroup =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::SS_LEFT;
constexpr uint32_t kStaticCenterGroup =
    win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::SS_CENTER;
constexpr uint32_t kDirectoryEdit = win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER |
                                    win::WS_TABSTOP | win::ES_LEFT | win::ES_AUTOHSCROLL;
constexpr uint32_t kButton = win::WS_CHILD | win::WS_VISIBLE | win::WS_GROUP | win::WS_TABSTOP;

win::DialogTemplate MainWindowTemplate() {
    win::DialogTemplate t;
    t.name = kMainTemplateName;
    t.className = kMainClassName;
    t.caption = "Install";
    t.style = win::WS_CAPTION | win::WS_SYSMENU | win::DS_LOCALEDIT;  // not visible when made
    t.x = 40;
    t.y = 40;
    t.cx = 244;
    t.cy = 186;
    auto& c = t.controls;
    c.push_back(ControlTemplate{"static", ID_TITLE, kStaticLeftGroup, "", 6, 3, 232, 11});
    for (int i = 0; i < 5; ++i) {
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

}  // namespace

void AddInstallDialogs(win::Resources& resources) {
    resources.dialogs.push_back(MainWindowTemplate());
}

}  // namespace install
