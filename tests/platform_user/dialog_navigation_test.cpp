// The keyboard interface of dialogs, driven through input.h as a person would press keys.
#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

constexpr int kName = 101, kRadioA = 201, kRadioB = 202, kRadioC = 203, kCheck = 301, kRetry = 401;

std::vector<std::pair<WPARAM, uint16_t>> commands;  // id, notification code
BOOL RecordingProc(HWND, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND) {
        commands.emplace_back(w, HIWORD(l));
        return 1;
    }
    return msg == WM_INITDIALOG ? 1 : 0;
}

class DialogNavigationTest : public UserTest {
  protected:
    void SetUp() override {
        commands.clear();
        DialogTemplate t;
        t.name = "NAV";
        t.caption = "Navigation";
        t.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        t.cx = 200;
        t.cy = 120;
        t.controls = {
            Control("static", 100, SS_LEFT, "&Name:", 4, 4, 30, 8),
            Control("edit", kName, WS_BORDER | WS_TABSTOP, "", 40, 4, 100, 12),
            Control("button", 200, BS_GROUPBOX, "Kind", 4, 20, 100, 50),
            Control("button", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "&Alpha", 8, 30,
                    60, 10),
            Control("button", kRadioB, BS_AUTORADIOBUTTON, "&Beta", 8, 42, 60, 10),
            Control("button", kRadioC, BS_AUTORADIOBUTTON, "Gamma", 8, 54, 60, 10),
            Control("button", kCheck, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "&Verbose", 110, 30,
                    60, 10),
            Control("button", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK", 10, 100, 40,
                    14),
            Control("button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 60, 100, 40, 14),
            Control("button", kRetry, BS_PUSHBUTTON | WS_TABSTOP, "&Retry", 110, 100, 40, 14),
        };
        resources_.dialogs.push_back(t);
        dialog_ = CreateDialog(1, "NAV", 0, RecordingProc);
        ASSERT_NE(dialog_, 0);
        ASSERT_TRUE(IsWindowVisible(dialog_));
        ASSERT_EQ(GetFocus(), Item(kName));
    }

    HWND Item(int id) { return GetDlgItem(dialog_, id); }
    void Key(WPARAM vk, bool shift = false, bool alt = false) {
        ASSERT_TRUE(input::KeyDown(vk, shift, alt));
        DrainQueue(dialog_);
    }
    HWND dialog_ = 0;
};

TEST_F(DialogNavigationTest, TabAndShiftTabFollowTheTabStops) {
    CheckDlgButton(dialog_, kRadioB, BST_CHECKED);  // Tab into a group lands on its checked one
    std::vector<int> forward;
    for (int i = 0; i < 6; ++i) {
        Key(VK_TAB);
        forward.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(forward, (std::vector<int>{kRadioB, kCheck, IDOK, IDCANCEL, kRetry, kName}));
    std::vector<int> backward;
    for (int i = 0; i < 3; ++i) {
        Key(VK_TAB, true);
        backward.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(backward, (std::vector<int>{kRetry, IDCANCEL, IDOK}));
    EXPECT_TRUE(commands.empty());

    // A disabled or hidden control is passed over.
    EnableWindow(Item(IDCANCEL), false);
    ShowWindow(Item(kRetry), SW_HIDE);
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(kName));
}

TEST_F(DialogNavigationTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
    Key(VK_RETURN);  // focus in the edit: the default button
    SetFocus(Item(IDCANCEL));
    EXPECT_TRUE(win::tree::View(Item(IDCANCEL))->defaultPushButton);
    EXPECT_FALSE(win::tree::View(Item(IDOK))->defaultPushButton);
    Key(VK_RETURN);  // a focused push button is the default one
    SetFocus(Item(kCheck));
    EXPECT_TRUE(win::tree::View(Item(IDOK))->defaultPushButton);
    Key(VK_RETURN);
    using C = std::pair<WPARAM, uint16_t>;
    EXPECT_EQ(commands,
              (std::vector<C>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    // A disabled default button is not pressed.
    commands.clear();
    EnableWindow(Item(IDOK), false);
    Key(VK_RETURN);
    EXPECT_TRUE(commands.empty());
}

TEST_F(DialogNavigationTest, EscapeGivesCancelAndSpacePressesTheFocusedButton) {
    Key(VK_ESCAPE);
    SetFocus(Item(kCheck));
    Key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
    Key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_UNCHECKED);
    using C = std::pair<WPARAM, uint16_t>;
    EXPECT_EQ(commands,
              (std::vector<C>{{IDCANCEL, BN_CLICKED}, {kCheck, BN_CLICKED}, {kCheck, BN_CLICKED}}));
}

TEST_F(DialogNavigationTest, ArrowsMoveWithinTheRadioGroupAndChooseTheButton) {
    SetFocus(Item(kRadioA));
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioB), BST_CHECKED);
    Key(VK_DOWN);
    Key(VK_DOWN);  // wraps inside the group, never into the check box
    EXPECT_EQ(GetFocus(), Item(kRadioA));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioA), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioB), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioC), BST_UNCHECKED);
    Key(VK_UP);
    EXPECT_EQ(GetFocus(), Item(kRadioC));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioC), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioA), BST_UNCHECKED);
    // The edit wants the arrows itself: they move its caret, not the focus.
    SetFocus(Item(kName));
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(kName));
}

TEST_F(DialogNavigationTest, Mnemonics) {
    // Typing letters in the edit goes into the edit.
    Key('B');
    EXPECT_EQ(GetDlgItemText(dialog_, kName, 100), "b");
    EXPECT_EQ(GetFocus(), Item(kName));
    commands.clear();  // the edit's change notification
    // Alt+letter works anywhere.
    Key('B', false, true);
    EXPECT_EQ(GetFocus(), Item(kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioB), BST_CHECKED);
    // With the focus out of the edit, a plain letter is a mnemonic.
    Key('V');
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
    Key('R');  // a push button's mnemonic presses it
    // A label's mnemonic gives the focus to the control after it.
    Key('N');
    EXPECT_EQ(GetFocus(), Item(kName));
    EXPECT_EQ(GetDlgItemText(dialog_, kName, 100), "b");
    using C = std::pair<WPARAM, uint16_t>;
    EXPECT_EQ(commands,
              (std::vector<C>{{kRadioB, BN_CLICKED}, {kCheck, BN_CLICKED}, {kRetry, BN_CLICKED}}));
}

// A control that wants every key gets Enter and the arrows.
LRESULT WantsAllKeys(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_GETDLGCODE) {
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    }
    if (msg == WM_KEYDOWN) {
        Log().push_back(Logged{h, msg, w, l});
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

TEST_F(DialogNavigationTest, GetDlgCodeIsRespected) {
    SetFocus(Item(kCheck));
    SetWindowProc(Item(kCheck), WantsAllKeys);
    Key(VK_RETURN);
    Key(VK_DOWN);
    Key(VK_TAB);  // Tab still moves on
    EXPECT_TRUE(commands.empty());
    auto keys = LoggedOf(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, VK_RETURN);
    EXPECT_EQ(keys[1].wParam, VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(IDOK));
}

// The dialog manager selects the whole text of an edit it gives the focus to (first focus, Tab,
// a label's mnemonic, the dialog's activation), so that typing replaces a suggested text; a
// click places the caret and selects nothing.
TEST_F(DialogNavigationTest, AnEditGivenTheFocusByTheDialogHasItsTextSelected) {
    auto selection = [&] {
        auto sel = static_cast<uint32_t>(SendDlgItemMessage(dialog_, kName, EM_GETSEL, 0, 0));
        return std::pair<int, int>(LOWORD(sel), HIWORD(sel));
    };
    auto type = [&](std::string_view text) {
        for (char c : text) {
            ASSERT_TRUE(input::Char(c));
        }
        DrainQueue(dialog_);
    };
    DialogTemplate t = resources_.dialogs.back();
    t.name = "SUGGESTED";
    t.controls[1].text = "VTN";
    resources_.dialogs.push_back(t);
    DestroyWindow(dialog_);
    dialog_ = CreateDialog(1, "SUGGESTED", 0, RecordingProc);
    ASSERT_EQ(GetFocus(), Item(kName));
    EXPECT_EQ(selection(), (std::pair<int, int>(0, 3)));  // the first focus
    type("ABC");
    EXPECT_EQ(GetDlgItemText(dialog_, kName, 100), "ABC");

    for (int i = 0; i < 6; ++i) {  // Tab round to the edit again
        Key(VK_TAB);
    }
    ASSERT_EQ(GetFocus(), Item(kName));
    EXPECT_EQ(selection(), (std::pair<int, int>(0, 3)));
    type("XY");
    EXPECT_EQ(GetDlgItemText(dialog_, kName, 100), "XY");

    Key('N', false, true);  // the label's mnemonic
    EXPECT_EQ(selection(), (std::pair<int, int>(0, 2)));

    ASSERT_TRUE(input::Click(Item(kName)));  // a click: the caret after the text
    DrainQueue(dialog_);
    EXPECT_EQ(selection(), (std::pair<int, int>(2, 2)));
    type("Z");
    EXPECT_EQ(GetDlgItemText(dialog_, kName, 100), "XYZ");
}

TEST_F(DialogNavigationTest, ClicksActAsTheControlsDo) {
    ASSERT_TRUE(input::Click(Item(kRadioC)));
    ASSERT_TRUE(input::Click(Item(kCheck)));
    ASSERT_TRUE(input::Click(Item(IDOK)));
    DrainQueue(dialog_);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadioC), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
    EXPECT_EQ(GetFocus(), Item(IDOK));
    using C = std::pair<WPARAM, uint16_t>;
    EXPECT_EQ(commands,
              (std::vector<C>{{kRadioC, BN_CLICKED}, {kCheck, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    EnableWindow(Item(IDOK), false);
    EXPECT_FALSE(input::Click(Item(IDOK)));
    EXPECT_FALSE(input::Click(0x7777));
}

}  // namespace
}  // namespace usertest
