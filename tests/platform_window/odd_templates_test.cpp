// Templates no program has: zero sizes, controls outside their dialog, long texts, deep
// nesting. Each is drawn without a fault, into a picture of the size its layout gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/frontend/window/paint.h"

namespace window {
namespace {

// The caret and the end of the selection stand at 1000 whatever the text. With "OK" they lie far
// past its end, with a 5000-letter text inside it. The focus is set on each control made here, so
// several controls of one window hold it at once.
terminal::SceneControl Control(win::HWND h, std::string cls, uint32_t style, std::string text,
                               win::RECT r) {
    terminal::SceneControl c;
    c.view.handle = h;
    c.view.className = std::move(cls);
    c.view.style = style;
    c.view.text = std::move(text);
    c.view.screenRect = r;
    c.view.visible = c.view.enabled = true;
    c.view.focused = true;
    c.caret = 1000;
    c.selectionEnd = 1000;
    c.selectionStart = 0;
    return c;
}

// One window fed straight to the renderer as a scene, with no window manager between to correct
// its rectangles. The field what names the case in a failure message.
struct OddCase {
    const char* what;
    win::RECT window;
    uint32_t windowStyle;
    std::vector<terminal::SceneControl> controls;
};

// Rectangles are left, top, right, bottom in screen pixels, for the controls as for the window.
// The upside-down window has its right side at 10 and its left at 100, a width of -90.
std::vector<OddCase> Cases() {
    using namespace win;
    // The two long texts stress different paths: 5000 letters without a blank offer no place to
    // break a line, while the 800 words below make 4000 characters with a blank after each word.
    const std::string longText(5000, 'W');
    std::string words;
    for (int i = 0; i < 800; ++i) {
        words += "word ";
    }
    const uint32_t framed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<OddCase> cases = {
        {"a window of no size", {10, 10, 10, 10}, framed, {}},
        {"a window upside down",
         {100, 100, 10, 10},
         framed,
         {Control(2, "button", BS_PUSHBUTTON, "OK", {0, 0, 50, 20})}},
        {"controls of no size",
         {0, 0, 200, 100},
         framed,
         {Control(2, "button", BS_DEFPUSHBUTTON, "OK", {20, 20, 20, 20}),
          Control(3, "edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, "a\r\nb", {30, 30, 30, 30}),
          Control(4, "static", SS_CENTER, "text", {40, 40, 40, 40}),
          Control(5, "button", BS_AUTOCHECKBOX, "check", {5, 5, 5, 5}),
          Control(6, "listbox", WS_VSCROLL, "x\ny", {6, 6, 6, 6}),
          Control(7, "combobox", 0, "x", {7, 7, 7, 7})}},
        {"controls outside the dialog",
         {0, 0, 200, 100},
         framed,
         {Control(2, "button", BS_PUSHBUTTON, "Far", {-3000, -3000, -2900, -2980}),
          Control(3, "edit", WS_BORDER, "Beyond", {30000, 30000, 32000, 32000}),
          Control(4, "static", SS_RIGHT, "Across", {-50, 10, 400, 30})}},
        {"long texts",
         {0, 0, 300, 200},
         framed | WS_MINIMIZEBOX,
         {Control(2, "static", SS_LEFT, words, {0, 0, 300, 200}),
          Control(3, "edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, words, {0, 0, 150, 100}),
          Control(4, "edit", ES_AUTOHSCROLL | WS_BORDER, longText, {0, 100, 150, 124}),
          Control(5, "button", BS_GROUPBOX, longText, {0, 130, 300, 200}),
          Control(6, "button", BS_DEFPUSHBUTTON, "&" + longText, {10, 150, 90, 180}),
          Control(7, "static", SS_LEFTNOWORDWRAP, longText + "&", {0, 180, 300, 200})}},
        {"a window larger than any screen",
         {-32768, -32768, 32767, 32767},
         framed,
         {Control(2, "edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, words,
                  {-32768, -32768, 32767, 32767})}},
        {"no frame at all",
         {0, 0, 50, 50},
         WS_POPUP,
         {Control(2, "unknown", 0, "?", {0, 0, 50, 50})}},
    };
    // Controls nested deeper than anything is drawn.
    terminal::SceneControl nest = Control(100, "static", SS_LEFT, "deep", {0, 0, 100, 100});
    // Each pass puts a copy of the tree so far inside a new control. Forty passes around the
    // innermost control give 41 levels, handle 100 at the bottom and 140 at the top.
    for (int i = 0; i < 40; ++i) {
        terminal::SceneControl outer = Control(101 + i, "static", SS_LEFT, "level", {1, 1, 99, 99});
        outer.children.push_back(nest);
        nest = outer;
    }
    cases.push_back({"deep nesting", {0, 0, 100, 100}, framed, {nest}});
    return cases;
}

TEST(OddTemplatesTest, EachIsDrawnWithoutAFault) {
    std::string error;
    std::optional<Font> font = Font::LoadDefault(error);
    ASSERT_TRUE(font) << error;
    // The assertion above leaves the test when no font was loaded, so the optional holds a value
    // when it is moved from here.
    Renderer renderer(std::move(*font));
    for (const OddCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        terminal::SceneWindow w;
        w.view.handle = 1;
        w.view.text = std::string(300, 'C');
        w.view.style = c.windowStyle;
        w.view.screenRect = c.window;
        w.view.visible = w.view.enabled = true;
        w.controls = c.controls;
        PaintOptions options;
        // The cursor starts left of the picture, so part of its shape falls at negative x.
        options.busyCursor = win::POINT{-5, 3};
        Image image = renderer.PaintWindow(w, options);
        // The layout is computed a second time from the same scene and metrics, and the picture
        // has to agree with it.
        WindowLayout layout = LayOutWindow(w, renderer.metrics());
        EXPECT_EQ(image.width(), layout.outer.width());
        EXPECT_EQ(image.height(), layout.outer.height());
        // The largest window is 32767 + 32768 = 65535 pixels wide, more than a signed 16-bit
        // number holds. The limit applies to the client area; the frame counts twice, and the
        // height also gets the caption.
        EXPECT_LE(image.width(), kMaxClientSide + 2 * layout.frame);
        EXPECT_LE(image.height(), kMaxClientSide + 2 * layout.frame + layout.caption.height());
    }
}

TEST(OddTemplatesTest, BoxesWithLongAndEmptyTexts) {
    std::string error;
    std::optional<Font> font = Font::LoadDefault(error);
    ASSERT_TRUE(font) << error;
    Renderer renderer(std::move(*font));
    std::string words;
    for (int i = 0; i < 2000; ++i) {
        words += "word ";
    }
    // The texts are an empty one, one without a blank, one of 10000 characters with blanks, and
    // one of line breaks alone, the last of them in reversed order.
    for (std::string text :
         {std::string(), std::string(4000, 'X'), words, std::string("\r\n\r\n\n\r")}) {
        // 0xFFFF sets sixteen bits at once, so the button and icon fields hold values that no MB_
        // constant names. The braces give it the type of its neighbours, which a list in a
        // range-for needs.
        for (win::UINT style :
             {win::MB_OK, win::MB_YESNOCANCEL | win::MB_ICONQUESTION, win::UINT{0xFFFF}}) {
            frontend::BoxRequest request;
            request.caption = std::string(500, 'C');
            request.text = text;
            request.style = style;
            Image image = renderer.PaintBox(terminal::BoxOverlayOf(request), 640);
            EXPECT_GT(image.width(), 0);
            EXPECT_LE(image.height(), kMaxClientSide + 64);
            EXPECT_GT(image.height(), 0);
        }
    }
}

}  // namespace
}  // namespace window
