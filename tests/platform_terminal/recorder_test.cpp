// Recording: the actions worked out for a key must be what the dialog manager does with it
// (checked by giving the key to a real dialog), and the written lines must read back as the
// rules that replay them.
#include "platform/frontend/terminal/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/user/input.h"
#include "platform/user/tree.h"
#include "platform/user/window_manager.h"
#include "tests/support/machine/test_machine.h"

namespace terminal {
namespace {

// Lets the template's controls be written as a table, one call each. Position and size are in
// dialog units, not in cells or pixels.
win::ControlTemplate Control(std::string className, int id, uint32_t style, std::string text,
                             int16_t x, int16_t y, int16_t cx, int16_t cy) {
    win::ControlTemplate c;
    c.className = std::move(className);
    c.id = id;
    c.style = style;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

// Shared by LoggingProc, a plain function that cannot reach the fixture, and the tests. It
// outlives a single test, so it has to be cleared before its contents are compared.
std::vector<int>& Commands() {
    static std::vector<int> commands;
    return commands;
}

win::BOOL LoggingProc(win::HWND, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // The control id comes in w and the notification code in the high word of l. Testing the code
    // keeps out what an edit reports while it is typed in.
    if (msg == win::WM_COMMAND && win::HIWORD(l) == win::BN_CLICKED) {
        Commands().push_back(w);
    }
    return 0;
}

// A test asks the recorder what a key means, hands the same key to the dialog through Give, and
// compares the answer with the clicks LoggingProc wrote down.
class RecorderTest : public testing::Test {
  protected:
    RecorderTest() {
        using namespace win;
        DialogTemplate d;
        d.name = "ASKDLG";
        d.caption = "Ask";
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        d.cx = 200;
        d.cy = 100;
        // WS_GROUP on 202 opens the radio group and on button 1 opens the next one, so the arrow
        // keys stay within 202 to 204. Buttons 1 and 2 are IDOK and IDCANCEL, the ids the dialog
        // manager uses for Enter and Escape.
        d.controls = {
            Control("static", 100, SS_LEFT, "&Path:", 8, 8, 40, 8),
            Control("edit", 101, ES_AUTOHSCROLL | WS_TABSTOP, "", 48, 8, 100, 12),
            Control("button", 201, BS_AUTOCHECKBOX | WS_TABSTOP, "&Backup", 8, 24, 60, 8),
            Control("button", 202, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "&First", 8, 40, 60,
                    8),
            Control("button", 203, BS_AUTORADIOBUTTON, "S&econd", 8, 48, 60, 8),
            Control("button", 204, BS_AUTORADIOBUTTON, "&Third", 8, 56, 60, 8),
            Control("button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "&OK", 40, 80, 40, 14),
            Control("button", 2, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 100, 80, 40, 14),
            Control("button", 3, BS_PUSHBUTTON | WS_TABSTOP, "&Help", 150, 80, 40, 14),
        };
        DialogTemplate bare = d;
        bare.name = "BAREDLG";
        // No button with id 2 here, so Escape finds nothing to click.
        bare.controls = {Control("button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 8, 8, 40, 14)};
        // The machine already holds a pointer to resources_, as members are built before this body
        // runs; the templates only have to be there before the first CreateDialog.
        resources_.dialogs = {d, bare};
        Commands().clear();
    }

    win::HWND Make(const char* name = "ASKDLG") {
        win::HWND dialog = win::CreateDialog(0, name, 0, LoggingProc);
        EXPECT_NE(dialog, 0);
        // Starts the group in a known state, so that an arrow key's click on 203 or 204 is a
        // change.
        win::CheckRadioButton(dialog, 202, 204, 202);
        return dialog;
    }

    // Gives the input as the terminal does and runs the modeless dialog's loop until the
    // queue is empty.
    static void Give(win::HWND dialog, const InputAction& a) {
        bool given = a.kind == InputAction::Kind::Char ? win::input::Char(a.ch)
                                                       : win::input::KeyDown(a.vk, a.shift, a.alt);
        ASSERT_TRUE(given);
        win::MSG msg;
        // PeekMessage returns false on an empty queue, which ends the loop; GetMessage would wait
        // there for a next message.
        while (win::PeekMessage(msg, 0, 0, 0, win::PM_REMOVE)) {
            // The dialog manager gets the message first, as it turns Tab, Enter, Escape, arrows
            // and shortcuts into its own actions. What it leaves is translated, and a character
            // that comes of it is picked up by a later round.
            if (!win::IsDialogMessage(dialog, msg)) {
                win::TranslateMessage(msg);
                win::DispatchMessage(msg);
            }
        }
    }

    // Must stay above machine_, which is built with a pointer to it: members are built in this
    // order and destroyed in reverse.
    win::Resources resources_;
    vt::testing::TestMachine machine_{{.resources = &resources_}};
};

InputAction Down(win::WPARAM vk, bool shift = false, bool alt = false) {
    InputAction a;
    a.kind = InputAction::Kind::KeyDown;
    a.vk = vk;
    a.shift = shift;
    a.alt = alt;
    return a;
}

InputAction Char(char c) {
    InputAction a;
    a.kind = InputAction::Kind::Char;
    a.ch = c;
    return a;
}

// Compares actions in their written form, so a failure prints lines such as "click 201".
std::vector<std::string> Formatted(const std::vector<batch::Action>& actions) {
    std::vector<std::string> out;
    for (const batch::Action& a : actions) {
        out.push_back(batch::FormatAction(a));
    }
    return out;
}

TEST_F(RecorderTest, PressesAgreeWithTheDialogManager) {
    // Covers the default button, the focused button, Escape, shortcuts and arrows. Up from 202
    // wraps round to 204, the last of the group; the letter h counts as the shortcut of Help
    // because the focus is on a check box and not in the edit.
    struct Case {
        const char* what;
        int focusId;  // 0: leave the focus where the dialog put it
        InputAction input;
        // Empty where the key only moves the focus, as Tab and the shortcut of a label do.
        std::vector<std::string> actions;
        std::vector<int> commands;  // WM_COMMAND ids the dialog got
    } cases[] = {
        {"Enter in the edit", 101, Down(win::VK_RETURN), {"click 1"}, {1}},
        {"Enter on Cancel", 2, Down(win::VK_RETURN), {"click 2"}, {2}},
        {"Escape", 101, Down(win::VK_ESCAPE), {"click 2"}, {2}},
        {"Space on the check box", 201, Down(win::VK_SPACE), {"click 201"}, {201}},
        {"Space on Help", 3, Down(win::VK_SPACE), {"click 3"}, {3}},
        {"Alt+H", 101, Down('H', false, true), {"click 3"}, {3}},
        {"Alt+B", 101, Down('B', false, true), {"click 201"}, {201}},
        {"letter h off the edit", 201, Char('h'), {"click 3"}, {3}},
        {"Alt+P: a label moves the focus", 201, Down('P', false, true), {}, {}},
        {"Down in the radio group", 202, Down(win::VK_DOWN), {"click 203"}, {203}},
        {"Up in the radio group", 202, Down(win::VK_UP), {"click 204"}, {204}},
        {"Tab", 101, Down(win::VK_TAB), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Commands().clear();
        win::HWND dialog = Make();
        if (c.focusId != 0) {
            win::SetFocus(win::GetDlgItem(dialog, c.focusId));
        }
        win::HWND typed = 0;
        // Has to come before Give: the answer depends on where the focus is, and the key itself
        // may move it.
        std::vector<batch::Action> actions = ActionsOfKey(dialog, c.input, typed);
        EXPECT_EQ(Formatted(actions), c.actions);
        // None of these keys changes the text of an edit, not even those pressed while the edit
        // has the focus.
        EXPECT_EQ(typed, 0);
        Give(dialog, c.input);
        EXPECT_EQ(Commands(), c.commands);
        win::DestroyWindow(dialog);
    }
}

TEST_F(RecorderTest, TypingIsNotAPressButMarksTheEdit) {
    win::HWND dialog = Make();
    win::HWND edit = win::GetDlgItem(dialog, 101);
    win::SetFocus(edit);
    for (InputAction a : {Char('h'), Char('\\'), Down(win::VK_BACK), Down(win::VK_SPACE)}) {
        // Reset for each key, so each has to mark the edit by itself.
        win::HWND typed = 0;
        EXPECT_TRUE(ActionsOfKey(dialog, a, typed).empty());
        EXPECT_EQ(typed, edit);
        Give(dialog, a);
    }
    // The keys give "h", then "h\", then "h" again after the backspace, and "h " after the space.
    // The h was taken as text although it is also the shortcut of Help.
    EXPECT_EQ(win::GetWindowText(edit), "h ");
    EXPECT_TRUE(Commands().empty());
}

TEST_F(RecorderTest, EscapeWithoutCancelClosesAndClicksAreButtonsOnly) {
    win::HWND dialog = Make("BAREDLG");
    win::HWND typed = 0;
    EXPECT_EQ(Formatted(ActionsOfKey(dialog, Down(win::VK_ESCAPE), typed)),
              std::vector<std::string>{"close"});
    win::DestroyWindow(dialog);
    // The second half needs the full dialog, with a radio button, an edit and a label to click on.
    dialog = Make();
    EXPECT_EQ(Formatted(ActionsOfClick(win::GetDlgItem(dialog, 204))),
              std::vector<std::string>{"click 204"});
    EXPECT_TRUE(ActionsOfClick(win::GetDlgItem(dialog, 101)).empty());
    EXPECT_TRUE(ActionsOfClick(win::GetDlgItem(dialog, 100)).empty());
    EXPECT_TRUE(ActionsOfClick(dialog).empty());
}

TEST_F(RecorderTest, WrittenLinesReadBackAsTheRules) {
    // The process id in the name keeps test runs going on at the same time from writing to one
    // file.
    std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("recorded_" + std::to_string(::getpid()));
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(file.string()));
    // Holds a backslash and quotes, the characters that a quoted text in the file must bring back
    // unchanged.
    batch::Action set{batch::ActionKind::Set, 101, "C:\\SAY \"HI\"", 0, 0};
    batch::Action insert{batch::ActionKind::Insert, 0, {}, 'A', 2};
    batch::Action click{batch::ActionKind::Click, 1, {}, 0, 0};
    recorder.Dialog("ASKDLG", {insert, set, click});
    recorder.Dialog("ASKDLG", {});  // nothing
    recorder.Box("First line\r\nThe \"longest\" line of the box\nend", win::IDRETRY);
    recorder.Dialog("#dialog", {click});  // a name a response file cannot hold
    // Opened as binary so that line ends are compared as written. The recorder is still open, so
    // its lines must have reached the file by now.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), recorder.text());
    batch::ParseResult parsed = batch::ParseResponseFile(text.str(), "recorded");
    ASSERT_TRUE(parsed.file) << parsed.error->message << "\n" << text.str();
    // Four calls but two rules: the empty action list and the name that cannot be recorded leave
    // none.
    ASSERT_EQ(parsed.file->rules.size(), 2u) << text.str();
    const batch::Rule& dialog = parsed.file->rules[0];
    EXPECT_TRUE(dialog.once);
    EXPECT_EQ(dialog.kind, batch::RuleKind::Dialog);
    EXPECT_EQ(dialog.name, "ASKDLG");
    EXPECT_EQ(dialog.actions, (std::vector<batch::Action>{insert, set, click}));
    const batch::Rule& box = parsed.file->rules[1];
    EXPECT_TRUE(box.once);
    EXPECT_EQ(box.kind, batch::RuleKind::Box);
    // Of the three lines, 10, 29 and 3 characters long, the 29 character one stands for the box;
    // its quotes must survive writing and reading.
    EXPECT_EQ(box.text, "The \"longest\" line of the box");
    EXPECT_EQ(box.button, batch::Button::Retry);
    std::filesystem::remove(file);
}

TEST(BoxKeyTextTest, TheLongestLine) {
    EXPECT_EQ(BoxKeyText(""), "");
    EXPECT_EQ(BoxKeyText("one"), "one");
    // Both \r\n and a lone \r end a line, which leaves "a", "longer" and "x".
    EXPECT_EQ(BoxKeyText("a\r\nlonger\rx"), "longer");
    EXPECT_TRUE(RecordableName("QXINSTALL"));
    EXPECT_FALSE(RecordableName(""));
    // A name is refused when it is empty, contains a blank or starts with '#'.
    EXPECT_FALSE(RecordableName("two words"));
    EXPECT_FALSE(RecordableName("#dialog"));
}

}  // namespace
}  // namespace terminal
