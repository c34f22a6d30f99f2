// The programs' own dialogs as the terminal lays them out on an 80 by 25 grid: the frame of a
// group box around what it holds, rows as evenly spaced as the template makes them, scroll
// bars only where a style asks for one (and there is more to see), buttons padded alike, and
// message boxes with all their corners.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/resources/resources.h"
#include "platform/frontend/terminal/render.h"
#include "platform/user/tree.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/support/machine/test_machine.h"
#include "vtlconv1/resources/resources.h"
#include "vtlimage/resources/resources.h"

namespace terminal {
namespace {

// Passes messages straight to DefWindowProc, so a dialog whose template names its own window class
// gets default behaviour and runs none of the program's code.
win::LRESULT QuietWindow(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(h, m, w, l);
}

// Returns 0 for each message, which tells the dialog manager that nothing was handled, so the
// dialog shows just what its template and the tests put into it.
win::BOOL QuietDialog(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    return 0;
}

// Show puts a dialog on the current machine and RenderNow turns that machine's windows into a
// grid; Find and HasBar then read the grid. Show must come first, and texts a test sets must be in
// place before RenderNow, because a grid is a snapshot and does not follow later changes.
class ProgramDialogsTest : public testing::Test {
  protected:
    // Makes the dialog of a template, shown, its window class registered when it has one.
    win::HWND Show(const win::Resources& resources, const std::string& name) {
        // CreateDialog below is given just a name, so the resources holding the template must be
        // on the current machine before it runs.
        machine::Current().SetResources(&resources);
        for (const win::DialogTemplate& t : resources.dialogs) {
            // A template with a class of its own can be created only once that class is
            // registered; one without uses the standard dialog class and needs nothing here.
            if (t.name == name && !t.className.empty()) {
                win::WNDCLASS wc;
                wc.lpfnWndProc = QuietWindow;
                wc.lpszClassName = t.className;
                win::RegisterClass(wc);
            }
        }
        win::HWND dialog = win::CreateDialog(0, name, 0, QuietDialog);
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and this
        // method returns a handle. After a failure the caller goes on with 0.
        EXPECT_NE(dialog, 0) << name;
        win::ShowWindow(dialog, win::SW_SHOWNORMAL);
        return dialog;
    }

    Grid RenderNow(int columns = 80, int rows = 25) {
        // The desktop is 640 by 480 pixels whatever the size of the terminal; columns and rows set
        // the grid alone.
        Scene scene = TakeScene(640, 480);
        return Render(scene, state_, columns, rows);
    }

    vt::testing::TestMachine machine_;
    // Handed to each Render of a test, so it outlives the separate machines that some tests make
    // inside their loops.
    RenderState state_;

    // The row and column where text first shows; (-1, -1) when it does not.
    static std::pair<int, int> Find(const Grid& grid, std::string_view text) {
        // Goes from the top row down, and from the left within a row, so a text that shows twice
        // is reported at its upper place. A row's text has one character for each cell, which
        // makes the index found a column.
        for (int row = 0; row < grid.rows(); ++row) {
            std::size_t at = grid.RowText(row).find(text);
            if (at != std::string::npos) {
                return {row, static_cast<int>(at)};
            }
        }
        return {-1, -1};
    }

    // Looks at the kind of line in a cell and not at its text, so a label or a typed character
    // cannot pass for a bar. It covers the whole grid: a bar in one control is enough for true.
    static bool HasBar(const Grid& grid) {
        for (int row = 0; row < grid.rows(); ++row) {
            for (int column = 0; column < grid.columns(); ++column) {
                Line line = grid.At(column, row).line;
                if (line == Line::Shade || line == Line::Block) {
                    return true;
                }
            }
        }
        return false;
    }
};

// Holds a pointer to the resources and copies nothing, so they must live as long as the table
// below, which is filled before the tests run.
struct Dialog {
    const win::Resources* resources;
    const char* name;
};

// The padding test goes through this table, so a new template is checked there only after it has
// been added here.
const Dialog kDialogs[] = {
    {&install::InstallResources(), install::kMainTemplateName},
    {&install::InstallResources(), install::kOptionsTemplateName},
    {&install::InstallResources(), install::kHelpTemplateName},
    {&install::InstallResources(), install::kRuntimeTemplateName},
    {&install::InstallResources(), install::kOtherTemplateName},
    {&install::InstallResources(), install::kAboutTemplateName},
    {&install::InstallResources(), install::kPromptTemplateName},
    {&vtlconv1::ProgramResources(), "CONVERT"},
    {&vtlimage::ProgramResources(), "VTLIMAGE"},
};

// Takes the push buttons from the window tree, looks for their labels in the drawn rows and counts
// the blanks between label and brackets on both sides.
TEST_F(ProgramDialogsTest, ButtonLabelsArePaddedAlike) {
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.name);
        // Made before Show, which sets the resources on the current machine; a machine for each
        // dialog keeps the one before out of the picture.
        vt::testing::TestMachine fresh;
        win::HWND dialog = Show(*d.resources, d.name);
        Grid g = RenderNow();
        std::vector<win::HWND> children = win::tree::View(dialog)->children;
        for (win::HWND child : children) {
            std::optional<win::tree::WindowView> v = win::tree::View(child);
            // The low four bits of a button's style hold its kind. Flags such as WS_TABSTOP lie
            // above them and have to be masked off before the comparison.
            uint32_t kind = v->style & 0xF;
            // Check boxes, radio buttons and group boxes have the class "button" too, so the kind
            // must be checked as well as the class.
            if (v->className != "button" ||
                (kind != win::BS_PUSHBUTTON && kind != win::BS_DEFPUSHBUTTON)) {
                continue;
            }
            // The label between brackets, blanks on both sides.
            std::string label = WithoutPrefix(v->text).text;
            bool found = false;
            for (int row = 0; row < g.rows() && !found; ++row) {
                std::string text = g.RowText(row);
                // The same word may stand in another text of the dialog, so the search goes on
                // from the next character until an occurrence with brackets around it turns up.
                for (std::size_t at = text.find(label); at != std::string::npos && !found;
                     at = text.find(label, at + 1)) {
                    std::size_t open = text.find_last_not_of(' ', at - 1);
                    std::size_t close = text.find_first_not_of(' ', at + label.size());
                    // Either pair of brackets will do: the default button is drawn with < and >,
                    // the others with [ and ].
                    if (open == std::string::npos || close == std::string::npos ||
                        (text[open] != '[' && text[open] != '<') ||
                        (text[close] != ']' && text[close] != '>')) {
                        continue;
                    }
                    found = true;
                    // For "[ Cancel ]" open is 0, at is 2 and close is 9, giving 2 - 0 - 1 = 1
                    // blank before and 9 - 2 - 6 = 1 after.
                    std::size_t before = at - open - 1;
                    std::size_t after = close - at - label.size();
                    EXPECT_EQ(before, after) << text;
                    // Equal counts alone would also accept a label that touches both brackets,
                    // with 0 on each side.
                    EXPECT_GE(before, 1u) << text;
                }
            }
            // Without this a button that was not drawn, or was drawn without brackets, would go
            // unnoticed.
            EXPECT_TRUE(found) << label << "\n" << g.AllText();
        }
    }
}

TEST_F(ProgramDialogsTest, TheStatusTextIsDrawnInsideTheFrameOfItsGroupBox) {
    win::HWND main = Show(install::InstallResources(), install::kMainTemplateName);
    // A hundred characters are more than the grid is wide, so the text fills its control to the
    // edge and would show any overlap with the frame.
    win::SetDlgItemText(main, install::ID_STATUS, std::string(100, 'x'));
    Grid g = RenderNow();
    auto [top, title] = Find(g, "Install Messages");
    ASSERT_GE(top, 0) << g.AllText();
    // The title follows the corner and one blank, so its first letter is two columns to the right
    // of the corner.
    int left = title - 2;
    EXPECT_EQ(g.At(left, top).line, Line::TopLeft) << g.AllText();
    // The text on the one row inside; the frame all round it.
    auto [row, column] = Find(g, "xxx");
    EXPECT_EQ(row, top + 1) << g.AllText();
    EXPECT_EQ(g.At(left, row).line, Line::Vertical) << g.AllText();
    EXPECT_EQ(column, left + 1);
    // The column just after the last x, reckoned from the frame. With left 2, column 3 and the
    // last x in column 70 it is 2 + 1 + 70 - 3 + 1 = 71.
    int right = left + 1 + static_cast<int>(g.RowText(row).find_last_of('x')) - column + 1;
    EXPECT_EQ(g.At(right, row).line, Line::Vertical) << g.AllText();
    // The frame is three rows high, with its bottom edge directly under the one row of text.
    EXPECT_EQ(g.At(left, top + 2).line, Line::BottomLeft) << g.AllText();
    EXPECT_EQ(g.At(right, top + 2).line, Line::BottomRight) << g.AllText();
    EXPECT_EQ(g.RowText(top + 2).find('x'), std::string::npos) << g.AllText();
}

TEST_F(ProgramDialogsTest, RowsKeepTheirEvenSpacing) {
    struct Case {
        const char* name;
        int firstId;  // five controls, one below the other at one pitch
    };
    for (const Case& c : {Case{install::kOptionsTemplateName, install::ID_OPTCHECK},
                          Case{install::kMainTemplateName, install::ID_DIREDIT},
                          Case{install::kMainTemplateName, install::ID_DIRLABEL}}) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.firstId));
        vt::testing::TestMachine fresh;
        win::HWND dialog = Show(install::InstallResources(), c.name);
        for (int i = 0; i < 5; ++i) {
            // The five controls must have consecutive ids from firstId on. Their own texts are
            // replaced by distinct ones, so that Find can tell them apart.
            win::SetDlgItemText(dialog, c.firstId + i, "Row" + std::to_string(i));
        }
        Grid g = RenderNow();
        std::vector<int> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back(Find(g, "Row" + std::to_string(i)).first);
            // Stops here on a missing text, since a row of -1 would make the differences below
            // meaningless.
            ASSERT_GE(rows.back(), 0) << g.AllText();
        }
        for (int i = 2; i < 5; ++i) {
            // Each gap must equal the first: rows 5, 7, 9, 11, 13 pass, while 5, 7, 8, 10, 12 fail
            // at the second gap.
            EXPECT_EQ(rows[i] - rows[i - 1], rows[1] - rows[0]) << g.AllText();
        }
        // Five controls drawn on one row would have equal gaps of 0 and pass the loop above.
        EXPECT_GE(rows[1] - rows[0], 1);
    }
    // The two lines of one sentence (10 dialog units apart) stay together; the paragraph
    // before them (13 units up) keeps a blank row.
    {
        vt::testing::TestMachine fresh;
        Show(install::InstallResources(), install::kRuntimeTemplateName);
        Grid g = RenderNow();
        int first = Find(g, "Please indicate which floppy drive you").first;
        // With 8 dialog units to a row, 10 units are 1.25 rows and must come out as 1, while 13
        // units are about 1.6 and must come out as 2.
        EXPECT_EQ(Find(g, "are using:").first, first + 1) << g.AllText();
        EXPECT_EQ(Find(g, "into a floppy drive.").first, first - 2) << g.AllText();
    }
    // A label and its edit, of other heights, share a row.
    win::HWND main = Show(install::InstallResources(), install::kMainTemplateName);
    for (int i = 0; i < 5; ++i) {
        win::SetDlgItemText(main, install::ID_DIRLABEL + i, "Label" + std::to_string(i));
        win::SetDlgItemText(main, install::ID_DIREDIT + i, "Edit" + std::to_string(i));
    }
    Grid g = RenderNow();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Find(g, "Label" + std::to_string(i)).first,
                  Find(g, "Edit" + std::to_string(i)).first)
            << g.AllText();
    }
}

TEST_F(ProgramDialogsTest, AScrollBarOnlyWhereTheStyleAsksAndThereIsMoreToSee) {
    struct Case {
        std::string question;
        bool bar;
    };
    // The first question is short enough to fit its edit. The second is 800 characters without a
    // blank, more than the edit can show, so the same style gives a bar in one case and none in
    // the other.
    for (const Case& c :
         {Case{"Please type your initials, three letters.  Vantrel Notes puts them on every "
               "new card.",
               false},
          Case{std::string(40 * 20, 'w'), true}}) {
        vt::testing::TestMachine fresh;
        win::HWND prompt = Show(install::InstallResources(), install::kPromptTemplateName);
        win::SetDlgItemText(prompt, install::ID_QUESTION, c.question);
        Grid g = RenderNow();
        EXPECT_EQ(HasBar(g), c.bar) << g.AllText();
    }
    // The help text's edit asks for one too; the directory edits do not.
    win::HWND main = Show(install::InstallResources(), install::kMainTemplateName);
    // The text is far wider than its edit, yet being too long sideways must not bring up a bar.
    win::SetDlgItemText(main, install::ID_DIREDIT, std::string(300, 'd'));
    EXPECT_FALSE(HasBar(RenderNow()));
}

TEST_F(ProgramDialogsTest, AMessageBoxHasAllItsCorners) {
    Show(vtlconv1::ProgramResources(), "CONVERT");
    // The box is laid over the scene by hand, so no message box has to run and wait for an answer.
    Scene scene = TakeScene(640, 480);
    BoxOverlay box;
    box.caption = "Convert Vantrel Data";
    box.text = "Before running Convert, make sure that you have a backup of your data.";
    box.style = win::MB_OKCANCEL | win::MB_ICONEXCLAMATION;
    box.buttons = {win::IDOK, win::IDCANCEL};
    scene.box = box;
    Grid g = Render(scene, state_, 80, 25);
    auto [row, column] = Find(g, box.caption);
    ASSERT_GE(row, 0) << g.AllText();
    std::string captionRow = g.RowText(row);
    // A corner reads as '+' in the row's text. Searching left and right from the caption finds the
    // nearest one on each side; a search without result gives npos, which becomes -1 and fails the
    // assertions below.
    int left = static_cast<int>(captionRow.find_last_of('+', static_cast<std::size_t>(column)));
    int right = static_cast<int>(captionRow.find('+', static_cast<std::size_t>(column)));
    ASSERT_GE(left, 0) << g.AllText();
    ASSERT_GT(right, left) << g.AllText();
    // The text shows the same '+' for different corners, so the kind of line has to be checked to
    // know that the right one was drawn.
    EXPECT_EQ(g.At(left, row).line, Line::TopLeft) << g.AllText();
    EXPECT_EQ(g.At(right, row).line, Line::TopRight) << g.AllText();
    int bottom = row + 1;
    // Follows the left edge down to the first cell that is no vertical line, so the test does not
    // depend on how many rows the box text takes.
    while (bottom < g.rows() && g.At(left, bottom).line == Line::Vertical) {
        ++bottom;
    }
    EXPECT_EQ(g.At(left, bottom).line, Line::BottomLeft) << g.AllText();
    EXPECT_EQ(g.At(right, bottom).line, Line::BottomRight) << g.AllText();
}

}  // namespace
}  // namespace terminal
