// A dialog made from a template, laid out on an 80 by 25 grid and checked at its key places;
// message boxes and lists over it; the view following a window below the terminal's last row.
#include "platform/frontend/terminal/render.h"

#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/support/machine/test_machine.h"

namespace terminal {
namespace {

// Position and size are in dialog units, counted from the dialog's client area. On the grid 4
// units across make a column and 8 down make a row: x = 48 is 12 columns in, so with the client
// starting at column 5 the control begins at column 17.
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

// Returns 0 for each message, which by the Windows convention for dialog procedures means "not
// handled". The dialogs therefore keep their default behaviour, and nothing in a test depends on
// what a procedure does.
win::BOOL QuietProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    return 0;
}

class RenderTest : public testing::Test {
  protected:
    // Runs after machine_ has been built with the address of resources_, so the templates must be
    // in place before a test calls CreateDialog but are not there while the machine is
    // constructed. The cells expected in the tests are worked out from these numbers; moving a
    // control here means recomputing them there.
    RenderTest() {
        win::DialogTemplate d;
        d.name = "TESTDLG";
        d.caption = "Test Dialog";
        d.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE |
                  win::DS_MODALFRAME;
        // At column 5, row 2 (caption), client from row 3; 50 columns by 15 rows.
        d.x = 20;
        // 16 / 8 gives row 2 for the caption. The 200 by 120 units below are the client area
        // alone: 50 columns and 15 rows, with the caption row on top of that.
        d.y = 16;
        d.cx = 200;
        d.cy = 120;
        using namespace win;
        d.controls = {
            Control("static", 100, SS_LEFT, "&Name:", 8, 8, 40, 8),
            Control("edit", 101, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, "", 48, 8, 40, 12),
            Control("static", 102, SS_CENTER, "Centred", 8, 24, 80, 8),
            Control("static", 103, SS_RIGHT, "Right", 8, 32, 80, 8),
            Control("static", 104, SS_LEFT, "one two three four five six", 100, 24, 40, 16),
            Control("button", 200, BS_GROUPBOX, "Options", 8, 40, 88, 40),
            Control("button", 201, BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, "&Backup", 16, 48,
                    60, 8),
            Control("button", 202, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "&First", 16, 56, 60,
                    8),
            Control("button", 203, BS_AUTORADIOBUTTON, "&Second", 16, 64, 60, 8),
            Control("edit", 301, ES_MULTILINE | ES_READONLY | WS_VSCROLL, "", 100, 48, 60, 24),
            Control("button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "&OK", 40, 96, 40, 14),
            Control("button", 2, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 100, 96, 40, 14),
        };
        // The copies keep the style, caption and column of the first template, so the other
        // dialogs can be looked for by the same "Test Dialog" caption.
        win::DialogTemplate low = d;
        low.name = "LOWDLG";
        low.y = 200;  // row 25: below an 80 by 25 terminal's view
        // 32 / 8 = 4 client rows, 26 to 29, which just reach the last row of the 30-row screen.
        low.cy = 32;
        low.controls = {Control("static", 100, SS_LEFT, "Down here", 8, 8, 80, 8)};
        win::DialogTemplate rows = d;
        rows.name = "ROWSDLG";
        rows.controls = {
            // A label and an edit of other heights, both centred on y = 48.
            Control("static", 100, SS_LEFT, "Label", 8, 44, 40, 8),
            Control("edit", 101, WS_TABSTOP, "Selected", 48, 42, 40, 12),
            // A question in a multi-line edit: broken at blanks to fit its 12 columns.
            Control("edit", 102, ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                    "Please type your initials here", 8, 64, 52, 32),
        };
        // CreateDialog finds a template by its name, so the names must stay distinct and match the
        // strings used in the tests.
        resources_.dialogs = {d, low, rows};
    }

    // Leaves the focus in edit 101 with the caret at its end, the first radio button chosen and
    // six lines in the three-row edit 301. Tests that expect a cursor or a scrolled edit rely on
    // this state.
    win::HWND MakeDialog() {
        win::HWND dialog = win::CreateDialog(0, "TESTDLG", 0, QuietProc);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_NE(dialog, 0);
        win::SetDlgItemText(dialog, 101, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        win::SetDlgItemText(dialog, 301, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6");
        win::CheckRadioButton(dialog, 202, 203, 202);
        win::HWND edit = win::GetDlgItem(dialog, 101);
        win::SetFocus(edit);
        // Equal ends make an empty selection, which is just a caret, here after the 26th letter.
        // It comes after SetFocus so that the caret's place does not depend on what taking the
        // focus does to the selection.
        win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELPARAM(26, 26));
        return dialog;
    }

    // Takes a new scene on each call, so changes made to the windows since the last picture show.
    // The screen of 640 by 480 pixels is 80 columns by 30 rows, cells of 8 by 16, whatever size
    // the terminal has. Each call passes the same state_, which lets a test follow the view from
    // one picture to the next.
    Grid RenderNow(int columns = 80, int rows = 25) {
        Scene scene = TakeScene(640, 480);
        return Render(scene, state_, columns, rows);
    }

    // The column is used as an offset into the row's string, so it matches the cell only while
    // each cell before it is one byte of text. A column past the end of the string makes substr
    // throw; a length past the end is cut short.
    static std::string At(const Grid& grid, int column, int row, std::size_t length) {
        return grid.RowText(row).substr(static_cast<std::size_t>(column), length);
    }

    // Must stay declared before machine_, which takes its address: members are built in this order
    // and destroyed in reverse, so the resources outlive the machine.
    win::Resources resources_;
    vt::testing::TestMachine machine_{{.resources = &resources_}};
    RenderState state_;
};

TEST_F(RenderTest, DialogControlsAtTheirCells) {
    MakeDialog();
    Grid g = RenderNow();
    // The caption bar: the system menu box, the centred caption and the menu key.
    EXPECT_EQ(At(g, 5, 2, 3), "[-]");
    EXPECT_NE(g.RowText(2).find("Test Dialog"), std::string::npos);
    EXPECT_EQ(At(g, 51, 2, 3), "F10");
    EXPECT_NE(g.At(10, 2).flags & kReverse, 0);
    // The label with its shortcut underlined.
    EXPECT_EQ(At(g, 7, 4, 5), "Name:");
    // The ampersand takes no cell: "&Name:" is drawn as "Name:" from column 7 and the mark becomes
    // the underline under N. The next cell is checked too, so that underlining the whole label
    // would fail.
    EXPECT_NE(g.At(7, 4).flags & kUnderline, 0);
    EXPECT_EQ(g.At(8, 4).flags & kUnderline, 0);
    // Centred, right-aligned and wrapped texts.
    EXPECT_EQ(At(g, 13, 6, 7), "Centred");
    // The label covers 20 columns from column 7, so five letters set flush right begin at 7 + 20 -
    // 5 = 22.
    EXPECT_EQ(At(g, 22, 7, 5), "Right");
    EXPECT_EQ(At(g, 30, 6, 10), "one two   ");
    // "three four" fills the 10 columns exactly and must not be broken, while "one two three"
    // would need 13 and is.
    EXPECT_EQ(At(g, 30, 7, 10), "three four");
    // The label is 16 units high, two rows, so the third line, "five six", has no room and is
    // dropped rather than drawn over what lies below.
    EXPECT_EQ(g.RowText(8).find("five"), std::string::npos);
    // The group box and what it holds.
    EXPECT_EQ(At(g, 8, 8, 9), " Options ");
    EXPECT_EQ(g.At(7, 8).line, Line::TopLeft);
    EXPECT_EQ(g.At(7, 10).line, Line::Vertical);
    EXPECT_EQ(At(g, 9, 9, 10), "[ ] Backup");
    EXPECT_NE(g.At(13, 9).flags & kDim, 0);  // disabled
    EXPECT_EQ(At(g, 9, 10, 9), "(*) First");
    EXPECT_EQ(At(g, 9, 11, 10), "( ) Second");
    EXPECT_NE(g.At(13, 10).flags & kUnderline, 0);
    // The enabled neighbour is checked so that dimming everything in the group box would not pass.
    EXPECT_EQ(g.At(13, 10).flags & kDim, 0);
    // The buttons: the default one marked, the shortcut underlined.
    EXPECT_EQ(At(g, 15, 15, 10), "<   OK   >");
    // The button starts at column 15 and its text "<   OK   >" has the O four cells in, at column
    // 19.
    EXPECT_NE(g.At(19, 15).flags & kUnderline, 0);
    EXPECT_NE(g.At(19, 15).flags & kBold, 0);
    EXPECT_EQ(At(g, 30, 15, 10), "[ Cancel ]");
    // The status bar.
    EXPECT_NE(g.RowText(24).find("F10 system menu"), std::string::npos);
}

TEST_F(RenderTest, EditScrollsToItsCaretAndShowsTheCursor) {
    MakeDialog();
    Grid g = RenderNow();
    // 26 characters in 10 cells, the caret at the end: the last 9 show, a mark at the left.
    EXPECT_EQ(At(g, 17, 4, 10), "<STUVWXYZ ");
    EXPECT_EQ(g.At(17, 4).role, Role::Field);
    ASSERT_TRUE(g.cursorShown);
    EXPECT_EQ(g.cursorRow, 4);
    // The caret stands after letter 26 and needs a cell of its own, the last of the ten: 17 + 9 =
    // 26. The view thus begins at the letter with index 17, R, whose cell is taken by the "<"
    // mark, so S is the first letter seen.
    EXPECT_EQ(g.cursorColumn, 26);
    // The caret back at the start: the view follows it, the start shows again.
    win::HWND edit = win::GetFocus();
    win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELPARAM(0, 0));
    g = RenderNow();
    EXPECT_EQ(At(g, 17, 4, 10), "ABCDEFGHI>");
    EXPECT_EQ(g.cursorColumn, 17);
    // And in the middle the view stays where it was.
    win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELPARAM(5, 5));
    g = RenderNow();
    EXPECT_EQ(At(g, 17, 4, 10), "ABCDEFGHI>");
    // The view begins at letter 0, so a caret before letter 5 is at 17 + 5 = 22.
    EXPECT_EQ(g.cursorColumn, 22);
}

TEST_F(RenderTest, MultiLineTextWithItsScrollBar) {
    win::HWND dialog = MakeDialog();
    Grid g = RenderNow();
    EXPECT_EQ(At(g, 30, 9, 2), "L1");
    EXPECT_EQ(At(g, 30, 11, 2), "L3");
    EXPECT_EQ(At(g, 44, 9, 1), "^");
    EXPECT_EQ(At(g, 44, 11, 1), "v");
    // The edit is 15 columns wide from column 30, which puts the bar in column 44. Of its three
    // rows the arrows take the first and the last, so the one between is all that is left for the
    // block.
    EXPECT_EQ(g.At(44, 10).line, Line::Block);
    // Three lines down is as far as six lines in three rows can go: L4 comes to the top and L6 to
    // the bottom.
    win::SendDlgItemMessage(dialog, 301, win::EM_LINESCROLL, 0, 3);
    g = RenderNow();
    EXPECT_EQ(At(g, 30, 9, 2), "L4");
    EXPECT_EQ(At(g, 30, 11, 2), "L6");
}

TEST_F(RenderTest, FocusAndDisabledAreVisible) {
    win::HWND dialog = MakeDialog();
    win::SetFocus(win::GetDlgItem(dialog, 2));
    Grid g = RenderNow();
    EXPECT_NE(g.At(32, 15).flags & kReverse, 0);  // the focused Cancel button
    EXPECT_EQ(g.At(17, 15).flags & kReverse, 0);
    // The cursor belongs to an edit's caret; with the focus on a button there is none to show,
    // although edit 101 still has its text and selection.
    EXPECT_FALSE(g.cursorShown);
    win::EnableWindow(win::GetDlgItem(dialog, 2), false);
    g = RenderNow();
    EXPECT_NE(g.At(32, 15).flags & kDim, 0);
}

TEST_F(RenderTest, ClicksReachTheControlUnderTheCell) {
    win::HWND dialog = MakeDialog();
    Grid g = RenderNow();
    EXPECT_EQ(g.HitAt(32, 15), (Hit{Hit::Kind::Window, win::GetDlgItem(dialog, 2)}));
    // Column 10 is the blank inside "( )", so the mark takes clicks for the radio button as well
    // as its text.
    EXPECT_EQ(g.HitAt(10, 11), (Hit{Hit::Kind::Window, win::GetDlgItem(dialog, 203)}));
    // A disabled control and a label take no click of their own.
    EXPECT_EQ(g.HitAt(10, 9), (Hit{Hit::Kind::Window, dialog}));
    EXPECT_EQ(g.HitAt(8, 4), (Hit{Hit::Kind::Window, dialog}));
    // A cell outside the windows gives a default Hit, which names no window.
    EXPECT_EQ(g.HitAt(0, 0), Hit{});
}

TEST_F(RenderTest, MessageBoxCentredOverItsOwnerWithIconAndButtons) {
    win::HWND dialog = MakeDialog();
    // The box is put into the scene after it is taken; no message box window exists, so the test
    // needs no modal loop and no answer.
    Scene scene = TakeScene(640, 480);
    BoxOverlay box;
    win::RECT owner;
    ASSERT_TRUE(win::GetWindowRect(dialog, owner));
    box.owner = owner;
    box.caption = "Install";
    box.text = "Insert disk 2 in drive A:";
    box.style = win::MB_OKCANCEL | win::MB_ICONEXCLAMATION;
    box.buttons = {win::IDOK, win::IDCANCEL};
    box.selected = 0;
    scene.box = box;
    Grid g = Render(scene, state_, 80, 25);
    std::string all = g.AllText();
    int textRow = -1;
    // Stops before row 24, the status bar, so only the box itself can match.
    for (int r = 0; r < 24; ++r) {
        if (g.RowText(r).find("Insert disk 2 in drive A:") != std::string::npos) {
            textRow = r;
        }
    }
    // Fatal, because the rows looked up from here on are counted from textRow and -1 is not a row.
    ASSERT_GE(textRow, 0) << all;
    std::string row = g.RowText(textRow);
    EXPECT_NE(row.find("/!\\"), std::string::npos) << all;
    // Centred over the dialog (columns 5 to 54): the text's middle near column 30.
    std::size_t left = row.find("Insert");
    // Halfway between the icon's first cell and the end of the text, which is 25 characters long.
    // Icon and text are centred as one piece, so the text alone would lie to the right of the
    // middle.
    std::size_t middle = (row.find("/!\\") + left + 25) / 2;
    EXPECT_NEAR(static_cast<int>(middle), 30, 4) << all;
    // Buttons two rows below the text, the selected one marked.
    std::string buttons = g.RowText(textRow + 2);
    std::size_t ok = buttons.find("<  OK  >");
    std::size_t cancel = buttons.find("[ Cancel ]");
    ASSERT_NE(ok, std::string::npos) << all;
    ASSERT_NE(cancel, std::string::npos) << all;
    // Three cells into "[ Cancel ]" is the letter a. The hit carries the button's id, IDCANCEL,
    // and not its place in the list of buttons.
    EXPECT_EQ(g.HitAt(static_cast<int>(cancel) + 3, textRow + 2),
              (Hit{Hit::Kind::BoxButton, win::IDCANCEL}));
    EXPECT_NE(g.At(static_cast<int>(ok) + 3, textRow + 2).flags & kUnderline, 0);  // O
    EXPECT_NE(g.RowText(textRow - 2).find("Install"), std::string::npos) << all;
    // The edit below still has the focus and a caret, yet its cursor must not show while a box is
    // up.
    EXPECT_FALSE(g.cursorShown);
}

TEST_F(RenderTest, OneLineControlsShareTheRowOfTheirMiddleAndTheSelectionShows) {
    win::HWND dialog = win::CreateDialog(0, "ROWSDLG", 0, QuietProc);
    ASSERT_NE(dialog, 0);
    win::HWND edit = win::GetDlgItem(dialog, 101);
    win::SetFocus(edit);
    win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELPARAM(2, 5));
    Grid g = RenderNow();
    // Both middles are at 48 units, 48 / 8 = 6 rows into the client, hence row 3 + 6 = 9 for the
    // label and the edit alike, though their tops are at 44 and 42.
    EXPECT_EQ(At(g, 7, 9, 5), "Label") << g.AllText();
    EXPECT_EQ(At(g, 17, 9, 8), "Selected") << g.AllText();
    for (int column = 17; column < 25; ++column) {
        // The selection from 2 to 5 holds the characters 2, 3 and 4, as its end is exclusive:
        // columns 17 + 2 = 19 to 21.
        bool selected = column >= 19 && column < 22;
        EXPECT_EQ((g.At(column, 9).flags & kReverse) != 0, selected) << column;
    }
    // The multi-line text, 13 columns less its scroll bar, broken at blanks.
    EXPECT_EQ(At(g, 7, 11, 12), "Please type ") << g.AllText();
    // "your initials" would need 13 columns and only 12 are free, so "your" stands alone;
    // "initials here" is 13 as well and breaks the same way.
    EXPECT_EQ(At(g, 7, 12, 12), "your        ") << g.AllText();
    EXPECT_EQ(At(g, 7, 13, 12), "initials    ") << g.AllText();
    EXPECT_EQ(At(g, 7, 14, 12), "here        ") << g.AllText();
}

TEST_F(RenderTest, BoxIcons) {
    EXPECT_EQ(BoxIconGlyph(win::MB_OK), "");
    EXPECT_EQ(BoxIconGlyph(win::MB_ICONSTOP), "(X)");
    // The style also carries the kind of buttons, so the icon has to be picked out of the combined
    // bits.
    EXPECT_EQ(BoxIconGlyph(win::MB_ICONQUESTION | win::MB_YESNO), "(?)");
    EXPECT_EQ(BoxIconGlyph(win::MB_ICONEXCLAMATION), "/!\\");
    EXPECT_EQ(BoxIconGlyph(win::MB_ICONINFORMATION), "(i)");
}

TEST_F(RenderTest, TheViewFollowsAWindowBelowTheTerminal) {
    win::HWND low = win::CreateDialog(0, "LOWDLG", 0, QuietProc);
    ASSERT_NE(low, 0);
    // The screen has 30 rows, the terminal of 24 shows 23 of them above its status bar: the
    // last 23.
    Grid g = RenderNow(80, 24);
    // The view begins at screen row 30 - 23 = 7. The caption on row 25 is therefore shown on row
    // 18, and the label on row 27 on row 20.
    EXPECT_NE(g.RowText(18).find("Test Dialog"), std::string::npos) << g.AllText();
    EXPECT_NE(g.RowText(20).find("Down here"), std::string::npos) << g.AllText();
    EXPECT_NE(g.RowText(23).find("F10"), std::string::npos);
    // After a resize to 100 by 50 the whole screen shows, in the middle: 10 columns and 9
    // rows before it.
    g = RenderNow(100, 50);
    EXPECT_NE(g.RowText(25 + 9).find("Test Dialog"), std::string::npos) << g.AllText();
    EXPECT_NE(g.RowText(49).find("F10"), std::string::npos);
    // And back in 80 by 24 the view follows again.
    g = RenderNow(80, 24);
    EXPECT_NE(g.RowText(20).find("Down here"), std::string::npos) << g.AllText();
}

// A window centred on the screen is centred in a larger terminal, and a list laid over it
// does not move it.
TEST_F(RenderTest, ALargerTerminalCentresTheScreenAndAListDoesNotMoveIt) {
    MakeDialog();
    Scene scene = TakeScene(640, 480);
    RenderState state;
    Grid plain = Render(scene, state, 200, 60);
    int top = -1, left = -1;
    for (int r = 0; r < plain.rows() && top < 0; ++r) {
        std::size_t at = plain.RowText(r).find("Test Dialog");
        if (at != std::string::npos) {
            top = r;
            left = static_cast<int>(at);
        }
    }
    ASSERT_GE(top, 0) << plain.AllText();
    // At 80 by 30 the status bar leaves 29 rows for a screen of 30. The sums below count on this
    // view beginning at the screen's top left, so the caption's place here is its place on the
    // screen.
    Grid small = Render(scene, state, 80, 30);
    std::size_t smallLeft = std::string::npos;
    int smallTop = -1;
    for (int r = 0; r < small.rows() && smallTop < 0; ++r) {
        smallLeft = small.RowText(r).find("Test Dialog");
        if (smallLeft != std::string::npos) {
            smallTop = r;
        }
    }
    ASSERT_GE(smallTop, 0);
    // (200 - 80) / 2 columns and (59 - 30) / 2 rows before the screen.
    EXPECT_EQ(left, static_cast<int>(smallLeft) + 60);
    // The halves are whole-number divisions: 29 / 2 gives 14, the odd row being left below the
    // screen.
    EXPECT_EQ(top, smallTop + 14);
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{80, 25}, std::pair{200, 60}}) {
        Grid before = Render(scene, state, columns, rows);
        ListOverlay list;
        list.title = "Diskettes";
        list.items = {"A: 1  disk1", "A: 2  disk2", "A: 3  disk3", "", "A: no diskette"};
        list.column = 2;
        list.row = 27;  // it would reach below the view
        scene.list = list;
        Grid after = Render(scene, state, columns, rows);
        // Taken off again so that the next size's "before" picture is drawn without a list.
        scene.list.reset();
        int row = -1;
        for (int r = 0; r < before.rows() && row < 0; ++r) {
            if (before.RowText(r).find("Test Dialog") != std::string::npos) {
                row = r;
            }
        }
        ASSERT_GE(row, 0) << columns << "x" << rows;
        EXPECT_EQ(after.RowText(row), before.RowText(row)) << columns << "x" << rows;
        // The last item has to show although the list was asked for at row 27: it is moved into
        // the view, and the windows stay where they are.
        EXPECT_NE(after.AllText().find("A: no diskette"), std::string::npos)
            << columns << "x" << rows << "\n"
            << after.AllText();
        EXPECT_EQ(after.RowText(rows - 1).find("A: "), std::string::npos);  // the status bar
    }
}

TEST_F(RenderTest, ListOverTheWindowsWithTheChoiceMarked) {
    MakeDialog();
    Scene scene = TakeScene(640, 480);
    ListOverlay list;
    list.title = "Diskettes";
    list.items = {"A: 1  disk1", "A: 2  disk2  (asked for)", "", "A: no diskette"};
    list.selected = 1;
    list.column = 2;
    list.row = 2;
    scene.list = list;
    scene.diskettes = true;
    Grid g = Render(scene, state_, 80, 25);
    EXPECT_EQ(At(g, 4, 2, 9), "Diskettes");
    // The title is on the list's own row, 2, and item i on row 3 + i: the selected item 1 is on
    // row 4. The text begins two columns after list.column.
    EXPECT_EQ(At(g, 4, 4, 24), "A: 2  disk2  (asked for)");
    EXPECT_NE(g.At(4, 4).flags & kReverse, 0);
    EXPECT_EQ(g.At(4, 3).flags & kReverse, 0);
    // An empty item is drawn as a dividing line.
    EXPECT_EQ(g.At(4, 5).line, Line::Horizontal);
    // The dividing line counts as an item, so "A: no diskette" on row 6 has index 3 and not 2.
    EXPECT_EQ(g.HitAt(5, 6), (Hit{Hit::Kind::ListItem, 3}));
    EXPECT_FALSE(g.cursorShown);
}

TEST_F(RenderTest, BusyIndicatorAndDisketteKeyOnTheStatusBar) {
    // A scene with no windows in it still gets a status bar.
    Scene scene;
    scene.busy = true;
    scene.diskettes = true;
    Grid g = Render(scene, state_, 80, 25);
    EXPECT_NE(g.RowText(24).find("[ Busy ]"), std::string::npos);
    EXPECT_NE(g.RowText(24).find("F2 diskettes"), std::string::npos);
    scene.busy = false;
    scene.diskettes = false;
    g = Render(scene, state_, 80, 25);
    EXPECT_EQ(g.RowText(24).find("[ Busy ]"), std::string::npos);
    EXPECT_EQ(g.RowText(24).find("F2"), std::string::npos);
}

TEST_F(RenderTest, TheWaitCursorIsTheBusyIndicator) {
    MakeDialog();
    EXPECT_FALSE(TakeScene(640, 480).busy);
    // SetCursor returns the cursor it replaces, which is put back below to see the indicator go
    // out again.
    win::HCURSOR arrow = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    EXPECT_TRUE(TakeScene(640, 480).busy);
    Grid g = RenderNow();
    EXPECT_NE(g.RowText(24).find("[ Busy ]"), std::string::npos);
    // ShowCursor keeps a count, so this call has to be paired with the one that shows the cursor
    // again; otherwise the last check would pass because the cursor is hidden and not because it
    // is the arrow.
    win::ShowCursor(false);  // a hidden cursor shows nothing
    EXPECT_FALSE(TakeScene(640, 480).busy);
    win::ShowCursor(true);
    win::SetCursor(arrow);
    EXPECT_FALSE(TakeScene(640, 480).busy);
}

TEST_F(RenderTest, TheStatusBarShowsTheFileAndABarOfItsBytesWhileTheWorkRuns) {
    MakeDialog();
    Scene scene = TakeScene(640, 480);
    scene.busy = true;
    scene.progress = ProgressView{"C:\\VNOTES\\WORDS.TXT", 250, 1000};
    Grid g = Render(scene, state_, 80, 25);
    std::string status = g.RowText(24);
    // " C:\VNOTES\WORDS.TXT ... [####              ]  25%  [ Busy ]": a bar of 18 cells
    EXPECT_EQ(status.find(" C:\\VNOTES\\WORDS.TXT"), 0u) << status;
    // 250 of 1000 is a quarter, and a quarter of 18 cells is 4.5: four cells are filled, the half
    // one is not.
    EXPECT_NE(status.find("[####              ]  25%  [ Busy ]"), std::string::npos) << status;
    // The progress line takes the place of the key hints; the two do not share the row.
    EXPECT_EQ(status.find("Tab next"), std::string::npos) << status;
    // The windows are drawn as ever above it.
    EXPECT_NE(g.RowText(2).find("Test Dialog"), std::string::npos);
    // Done, and a size not known: the bar is full, or there is none.
    scene.progress->done = 1000;
    EXPECT_NE(Render(scene, state_, 80, 25).RowText(24).find("[##################] 100%"),
              std::string::npos);
    // A total of 0 stands for a size not known. There is no share to work out, so both the
    // percentage and the bar go, while the name stays.
    scene.progress->total = 0;
    status = Render(scene, state_, 80, 25).RowText(24);
    EXPECT_EQ(status.find('%'), std::string::npos) << status;
    EXPECT_NE(status.find("WORDS.TXT"), std::string::npos) << status;
    // A long name is cut from its start, so that its end (the file's own name) shows.
    scene.progress = ProgressView{"C:\\" + std::string(100, 'D') + "\\LAST.TXT", 1, 2};
    status = Render(scene, state_, 80, 25).RowText(24);
    EXPECT_EQ(status.find(" ...DDD"), 0u) << status;
    EXPECT_NE(status.find("\\LAST.TXT ["), std::string::npos) << status;
}

TEST_F(RenderTest, ATerminalSmallerThanTheDesktopSaysSo) {
    // The smallest size that fits is included, and one column or one row less is already too
    // small.
    EXPECT_TRUE(FitsDesktop(80, 24));
    EXPECT_TRUE(FitsDesktop(132, 43));
    EXPECT_FALSE(FitsDesktop(79, 24));
    EXPECT_FALSE(FitsDesktop(80, 23));
    Grid g = RenderTooSmall(100, 20);
    EXPECT_EQ(g.RowText(0).find("This terminal is 100 by 20; the program needs 80 by 24: "
                                "enlarge it, or run with --batch."),
              0u)
        << g.AllText();
    EXPECT_NE(g.RowText(19).find("Ctrl+C ends the program"), std::string::npos);
    // Narrower than the line: broken at blanks, nothing lost.
    g = RenderTooSmall(40, 10);
    std::string all = g.AllText();
    // At 40 columns the first line ends after "the program" and the second, of 39 characters,
    // after "run with". Each part looked for lies within one line; a longer piece could be split
    // by a break and not be found.
    for (const char* part : {"This terminal is 40 by 10;", "enlarge it, or run with", "--batch."}) {
        EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
    }
}

TEST(WrapTextTest, Cases) {
    using Lines = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each expected line is an offset into the text and a length. In "one two three" at width 7
    // the blank at offset 7 belongs to no line, so the second begins at 8. A word wider than the
    // width is cut, and "\r\n" is one break while a lone "\r" or "\n" is one too. Empty text, and
    // text after a last break, still give a line of length 0.
    struct Case {
        std::string text;
        int width;
        // When false, the width is ignored and only line breaks in the text end a line: 12
        // characters stay together at width 4.
        bool words;
        Lines lines;
    } cases[] = {
        {"", 10, true, {{0, 0}}},
        {"short", 10, true, {{0, 5}}},
        {"one two three", 7, true, {{0, 7}, {8, 5}}},
        {"abcdefghij", 4, true, {{0, 4}, {4, 4}, {8, 2}}},
        {"a\r\nb\nc\rd", 10, true, {{0, 1}, {3, 1}, {5, 1}, {7, 1}}},
        {"line\r\n", 10, true, {{0, 4}, {6, 0}}},
        {"no wrap here", 4, false, {{0, 12}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapText(c.text, c.width, c.words), c.lines) << c.text;
    }
}

TEST(WithoutPrefixTest, Cases) {
    EXPECT_EQ(WithoutPrefix("&OK").text, "OK");
    // The shortcut is an index into the text without its prefix, and 0 is a real one. It is
    // compared with a number here because merely testing whether it is set would not tell the
    // first letter from another.
    EXPECT_EQ(WithoutPrefix("&OK").shortcut, 0u);
    EXPECT_EQ(WithoutPrefix("Save &As").shortcut, 5u);
    EXPECT_EQ(WithoutPrefix("A && B").text, "A & B");
    // A doubled ampersand is a literal one and marks no shortcut, so none is set.
    EXPECT_FALSE(WithoutPrefix("A && B").shortcut);
    EXPECT_EQ(WithoutPrefix("&OK", false).text, "&OK");
}

}  // namespace
}  // namespace terminal
