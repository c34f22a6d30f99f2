// The renderer on dialogs made from templates and on boxes and lists: each control kind in
// each of its states, each box style and icon, against the reference pictures; the metrics of
// the font and where dialog units land.
#include "platform/frontend/window/paint.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/frontend/window/layout.h"
#include "platform/frontend/window/palette.h"
#include "platform/user/tree.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/platform_window/picture_check.h"
#include "tests/support/machine/test_machine.h"

namespace window {
namespace {

// Position and size are in dialog units, counted from the corner of the client area, and not in
// pixels.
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

win::BOOL QuietProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    return 0;
}

// The font is loaded once, at the first call, and the same renderer serves the tests that follow.
const Renderer& TheRenderer() {
    static const Renderer renderer = [] {
        std::string error;
        std::optional<Font> font = Font::LoadDefault(error);
        // The ASSERT macros return without a value and so cannot stand in a function that returns
        // a Renderer. The failure is recorded first, then the run ends, as there is nothing to
        // return.
        if (!font) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return Renderer(std::move(*font));
    }();
    return renderer;
}

// Holds a machine whose resources offer one dialog, "CONTROLS". A test makes the dialog with
// MakeDialog, changes its state through the platform's calls, and then takes its picture data with
// Window.
class WindowRenderTest : public testing::Test {
  protected:
    // The members exist before this body runs, so machine_ already has the address of resources_.
    // The template is stored here, before a test asks for it by name.
    WindowRenderTest() {
        using namespace win;
        DialogTemplate d;
        d.name = "CONTROLS";
        d.caption = "Every Control";
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME;
        d.x = 20;
        d.y = 16;
        d.cx = 220;
        d.cy = 136;
        d.controls = {
            Control("static", 100, SS_LEFT, "&Name:", 8, 8, 40, 8),
            Control("edit", 101, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, "", 48, 6, 60, 12),
            Control("static", 102, SS_CENTER, "Centred", 8, 24, 80, 8),
            Control("static", 103, SS_RIGHT, "Right", 8, 32, 80, 8),
            Control("static", 104, SS_LEFT, "A text broken at its blanks to fit", 120, 8, 92, 24),
            Control("static", 105, SS_LEFT | WS_DISABLED, "Disabled text", 120, 32, 92, 8),
            Control("button", 200, BS_GROUPBOX, "&Options", 8, 42, 100, 44),
            Control("button", 201, BS_AUTOCHECKBOX | WS_TABSTOP, "&Backup", 16, 54, 80, 10),
            Control("button", 204, BS_AUTOCHECKBOX | WS_DISABLED, "&Grayed", 16, 64, 80, 10),
            Control("button", 202, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "&First", 60, 54, 44,
                    10),
            Control("button", 203, BS_AUTORADIOBUTTON, "&Second", 60, 64, 44, 10),
            Control("edit", 301, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, "", 120, 44,
                    92, 40),
            Control("static", 401, SS_BLACKFRAME, "", 8, 90, 40, 10),
            Control("static", 402, SS_GRAYRECT, "", 56, 90, 40, 10),
            Control("button", 1, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "&OK", 24, 110, 50, 14),
            Control("button", 2, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 86, 110, 50, 14),
            Control("button", 3, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, "&Help", 148, 110, 50,
                    14),
        };
        resources_.dialogs = {d};
    }

    // Adds what the template leaves open: the texts of both edits, the checked box and the chosen
    // radio button. CheckRadioButton marks 202 and clears the rest of the group from 202 to 203.
    // Tests that select text count their characters in "Selected".
    win::HWND MakeDialog() {
        win::HWND dialog = win::CreateDialog(0, "CONTROLS", 0, QuietProc);
        EXPECT_NE(dialog, 0);
        win::SetDlgItemText(dialog, 101, "Selected");
        win::SetDlgItemText(dialog, 301, "Line one\r\nLine two\r\nLine three\r\nLine four");
        win::CheckRadioButton(dialog, 202, 203, 202);
        win::CheckDlgButton(dialog, 201, win::BST_CHECKED);
        return dialog;
    }

    // Takes a new snapshot at each call, so call it after the focus, selection or texts are set;
    // later changes do not reach the copy returned. An unknown handle records a failure and gives
    // an empty window, and the test goes on.
    terminal::SceneWindow Window(win::HWND h) {
        terminal::Scene scene = terminal::TakeScene(640, 480);
        for (const terminal::SceneWindow& w : scene.windows) {
            if (w.view.handle == h) {
                return w;
            }
        }
        ADD_FAILURE() << "no window " << h;
        return {};
    }

    // Declared before machine_, which is given its address: members are made in this order and
    // destroyed in reverse, so the resources outlive the machine.
    win::Resources resources_;
    vt::testing::TestMachine machine_{{.resources = &resources_}};
};

TEST_F(WindowRenderTest, TheFontGivesTheBaseUnits) {
    const Metrics& m = TheRenderer().metrics();
    EXPECT_EQ(m.baseX, TheRenderer().font().averageWidth());
    EXPECT_EQ(m.baseY, TheRenderer().font().height());
    // 4 horizontal dialog units to the average width, 8 vertical ones to the height.
    EXPECT_EQ(m.UnitsX(40), 10 * m.baseX);
    EXPECT_EQ(m.UnitsY(16), 2 * m.baseY);
    // The platform's 8 by 16 pixels of a base unit become the font's.
    EXPECT_EQ(m.X(16), 2 * m.baseX);
    // 32 pixels at 16 to a base unit make 2 font heights, just as 16 pixels at 8 to a unit make 2
    // average widths above.
    EXPECT_EQ(m.Y(32), 2 * m.baseY);
}

// Checks the layout against the template's own numbers. Positions are taken relative to the
// client's corner, so the frame and caption do not enter into them.
TEST_F(WindowRenderTest, ControlsLandWhereTheirDialogUnitsSay) {
    win::HWND dialog = MakeDialog();
    WindowLayout layout = LayOutWindow(Window(dialog), TheRenderer().metrics());
    const Metrics& m = TheRenderer().metrics();
    ASSERT_FALSE(layout.controls.empty());
    // The first control, "&Name:" at (8, 8) dialog units, from the client's corner.
    EXPECT_EQ(layout.controls[0].rect.left - layout.client.left, m.UnitsX(8));
    EXPECT_EQ(layout.controls[0].rect.top - layout.client.top, m.UnitsY(8));
    EXPECT_EQ(layout.controls[0].rect.width(), m.UnitsX(40));
    // The template's cx of 220 is 55 average widths (220 / 4), and its cy of 136 is 17 font
    // heights (136 / 8).
    EXPECT_EQ(layout.client.width(), m.UnitsX(220));
    EXPECT_EQ(layout.client.height(), m.UnitsY(136));
    EXPECT_EQ(layout.frame, 5);
    EXPECT_EQ(layout.caption.height(), m.captionHeight);
    // A point of the screen in the picture: the first control's corner is where it is drawn.
    terminal::SceneWindow w = Window(dialog);
    win::POINT corner{static_cast<int16_t>(w.controls[0].view.screenRect.left),
                      static_cast<int16_t>(w.controls[0].view.screenRect.top)};
    // Screen points are in the platform's pixels and the picture in the font's, so a point has to
    // be scaled as well as moved.
    win::POINT at = PicturePoint(w.view, layout, m, corner);
    EXPECT_EQ(at.x, layout.controls[0].rect.left);
    EXPECT_EQ(at.y, layout.controls[0].rect.top);
}

TEST_F(WindowRenderTest, EveryControlKindInTheActiveDialog) {
    win::HWND dialog = MakeDialog();
    win::HWND edit = win::GetDlgItem(dialog, 101);
    win::SetFocus(edit);
    // The low word is the start and the high word the end of the selection, so 2 to 6 marks "lect"
    // in "Selected". Both calls come before Window, which copies the state into the scene.
    win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELPARAM(2, 6));
    Image image = TheRenderer().PaintWindow(Window(dialog));
    EXPECT_EQ(reference::CompareWithReference(image, "controls"), "");
}

// The focus is set in the dialog itself, while the inactive look and the pressed button are given
// to the painter alone. The Cancel button, id 2, is drawn held down without receiving a mouse
// message.
TEST_F(WindowRenderTest, FocusOnACheckBoxAndAButtonHeldDownInAnInactiveDialog) {
    win::HWND dialog = MakeDialog();
    win::SetFocus(win::GetDlgItem(dialog, 201));
    PaintOptions options;
    options.active = false;
    options.pressed = win::GetDlgItem(dialog, 2);
    Image image = TheRenderer().PaintWindow(Window(dialog), options);
    EXPECT_EQ(reference::CompareWithReference(image, "controls-inactive-pressed"), "");
}

TEST_F(WindowRenderTest, TheBusyCursorOverTheDialog) {
    win::HWND dialog = MakeDialog();
    PaintOptions options;
    options.busyCursor = win::POINT{150, 60};
    Image image = TheRenderer().PaintWindow(Window(dialog), options);
    // Only the surroundings of the cursor are compared, so a change elsewhere in the dialog leaves
    // this reference valid. The point (150, 60) lies 20 pixels right of and below the crop's
    // corner.
    EXPECT_EQ(reference::CompareWithReference(image.Crop(Rect{130, 40, 190, 110}), "busy"), "");
}

TEST_F(WindowRenderTest, TheCaretOfAnEditWithTheFocus) {
    win::HWND dialog = MakeDialog();
    win::HWND edit = win::GetDlgItem(dialog, 101);
    win::SetFocus(edit);
    // Equal start and end make an empty selection, which leaves just the caret, after "Sel".
    win::SendMessage(edit, win::EM_SETSEL, 3, win::MAKELPARAM(3, 3));
    // One snapshot serves both the layout and the picture, so the positions computed below belong
    // to what was drawn.
    terminal::SceneWindow w = Window(dialog);
    WindowLayout layout = LayOutWindow(w, TheRenderer().metrics());
    Image image = TheRenderer().PaintWindow(w);
    // A black line of the font's height after the third character.
    const Rect& r = layout.controls[1].rect;
    // The text begins 3 pixels inside the edit, and the caret follows the width of "Sel". Index 1
    // above is the edit with id 101, the second control of the template.
    int x = r.left + 1 + 2 + TheRenderer().font().Width("Sel");
    // The line of text is centred in the edit. The edit is 12 units high, one and a half font
    // heights, so with a font of 16 pixels it is 24 high and the caret starts (24 - 16) / 2 = 4
    // pixels down.
    int y = r.top + (r.height() - TheRenderer().font().height()) / 2;
    for (int i = 0; i < TheRenderer().font().height(); ++i) {
        EXPECT_EQ(image.At(x, y + i), palette::kBlack) << i;
    }
    // The pixel above the caret still has the background colour, which shows that the line starts
    // at y and not earlier.
    EXPECT_EQ(image.At(x, y - 1), palette::kWindow);
}

// The scene is filled by hand, without a dialog. The items of a list or combo box travel in its
// text, one to a line.
TEST_F(WindowRenderTest, ListAndComboBoxesWithScrollBars) {
    terminal::SceneWindow w;
    w.view.handle = 1;
    w.view.text = "Lists";
    w.view.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
    w.view.screenRect = win::RECT{0, 0, 320, 160};
    w.view.visible = w.view.enabled = true;
    // The parent is 1, the handle given to the window above. Caret and selection keep their
    // defaults.
    auto control = [](win::HWND h, std::string cls, uint32_t style, std::string text, win::RECT r,
                      bool focused) {
        terminal::SceneControl c;
        c.view.handle = h;
        c.view.parent = 1;
        c.view.className = std::move(cls);
        c.view.style = style;
        c.view.text = std::move(text);
        c.view.screenRect = r;
        c.view.visible = c.view.enabled = true;
        c.view.focused = focused;
        return c;
    };
    // The first list is 128 - 32 = 96 platform pixels high, six font heights at 16 pixels each,
    // too few for its seven items. The last has two items in 68 pixels, so the picture holds a
    // scroll bar for a list that overflows and one for a list that fits.
    w.controls = {
        control(2, "listbox", win::WS_VSCROLL | win::WS_BORDER,
                "Disk 1\nDisk 2\nDisk 3\nDisk 4\nDisk 5\nDisk 6\nDisk 7", {16, 32, 150, 128}, true),
        control(3, "combobox", 0, "A:\nB:", {170, 32, 300, 128}, false),
        control(4, "listbox", win::WS_VSCROLL | win::WS_BORDER, "One\nTwo", {170, 72, 300, 140},
                false),
    };
    Image image = TheRenderer().PaintWindow(w);
    EXPECT_EQ(reference::CompareWithReference(image, "lists"), "");
}

// The name serves twice: with "box-" before it as the reference picture, and with its hyphens
// replaced as the name of the test.
struct BoxCase {
    const char* name;
    win::UINT style;
    const char* text;
};

// Lets googletest print the case by its name in place of the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class BoxStyleTest : public testing::TestWithParam<BoxCase> {};

// The request passes through BoxOverlayOf, the same step the terminal uses, so the picture also
// covers how a style becomes buttons and an icon. The caption is the same in each case; the style
// and text vary.
TEST_P(BoxStyleTest, EachStyleAndIcon) {
    const BoxCase& c = GetParam();
    frontend::BoxRequest request;
    request.caption = "Install";
    request.text = c.text;
    request.style = c.style;
    // Drawn as the front ends show it: the default button chosen.
    Image image = TheRenderer().PaintBox(terminal::BoxOverlayOf(request), 640);
    EXPECT_EQ(reference::CompareWithReference(image, std::string("box-") + c.name), "");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxStyleTest,
    testing::Values(
        BoxCase{"stop-ok", win::MB_OK | win::MB_ICONSTOP, "The diskette cannot be read."},
        BoxCase{"question-yesnocancel", win::MB_YESNOCANCEL | win::MB_ICONQUESTION,
                "Do you want to replace the existing files?"},
        BoxCase{"exclamation-okcancel", win::MB_OKCANCEL | win::MB_ICONEXCLAMATION,
                "There is not enough room on drive C: for everything. Install only the "
                "program files and leave out the samples and the help?"},
        BoxCase{"information-retrycancel", win::MB_RETRYCANCEL | win::MB_ICONINFORMATION,
                "Insert diskette 2 in drive A:."},
        BoxCase{"plain-abortretryignore", win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON2,
                "Line one\nLine two"},
        BoxCase{"plain-yesno", win::MB_YESNO, "Go on?"}),
    [](const testing::TestParamInfo<BoxCase>& info) {
        // Hyphens are not allowed in test names: "stop-ok" becomes "stop_ok" here, while the
        // picture is still box-stop-ok.png.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == '-') {
                ch = '_';
            }
        }
        return name;
    });

// An overlay filled by hand needs no machine, so this test uses the shared renderer without the
// fixture.
TEST(ListPictureTest, TheDiskettesToChooseFrom) {
    terminal::ListOverlay list;
    list.title = "Diskettes";
    list.items = {"A: 1  disk1  (in the drive)", "A: 2  disk2  (asked for)", "A: 3  disk3",
                  "A: no diskette"};
    list.selected = 1;
    list.hint = "Enter inserts";
    Image image = TheRenderer().PaintList(list);
    EXPECT_EQ(reference::CompareWithReference(image, "diskettes"), "");
}

TEST(ProgressPictureTest, TheFileAndABarOfItsBytes) {
    Image image = TheRenderer().PaintProgress(
        terminal::ProgressView{"C:\\VNOTES\\DATA\\WORDS.TXT", 45, 100}, "Install Vantrel Notes");
    EXPECT_EQ(reference::CompareWithReference(image, "progress"), "");
    // A file too long for the window is cut from its start; without a total there is no bar.
    Image unknown = TheRenderer().PaintProgress(
        terminal::ProgressView{std::string(400, 'X') + "END.TXT", 7, 0}, "Install");
    // The name has 407 characters; since its start is cut, "END.TXT" remains readable. The total
    // of 0 gives no share to compute, which is why the bar is left out.
    EXPECT_EQ(reference::CompareWithReference(unknown, "progress-unknown"), "");
}

TEST(ScaleTest, EachPixelBecomesASquare) {
    Image image(3, 2, palette::kWhite);
    image.Set(1, 0, palette::kBlack);
    // The one black pixel at (1, 0) should fill x 3 to 5 and y 0 to 2 of the larger picture.
    Image big = image.Scaled(3);
    ASSERT_EQ(big.width(), 9);
    ASSERT_EQ(big.height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Integer division leads back to the source pixel: (5, 2) gives (1, 0), and (6, 2)
            // gives (2, 0).
            EXPECT_EQ(big.At(x, y), image.At(x / 3, y / 3)) << x << "," << y;
        }
    }
    // A picture that would grow past the largest side grows only as far as it may.
    Image wide(kMaxScaledSide / 3 + 1, 1);
    // The width is just over a third of the limit, so three times it would pass the limit and
    // twice it still fits. The factor 8 is therefore lowered to 2, a whole number, so pixels stay
    // square.
    EXPECT_EQ(wide.Scaled(8).width(), 2 * wide.width());
    // A picture already at the limit keeps its size, as even a factor of 2 is too much.
    EXPECT_EQ(Image(kMaxScaledSide, 1).Scaled(8).width(), kMaxScaledSide);
}

}  // namespace
}  // namespace window
