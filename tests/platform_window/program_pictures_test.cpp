// The dialogs of the three programs, made from their own templates, against the reference
// pictures.
#include <gtest/gtest.h>

#include <ostream>

#include "install/resources/resources.h"
#include "platform/frontend/window/paint.h"
#include "platform/frontend/window/screenshots.h"
#include "platform/machine/machine.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/platform_window/picture_check.h"
#include "tests/support/machine/test_machine.h"
#include "vtlconv1/resources/resources.h"
#include "vtlimage/resources/resources.h"

namespace window {
namespace {

// Serves templates that name a window class of their own. The default handling answers each
// message, so none of the program's own code runs and the picture shows the template alone.
win::LRESULT QuietWindow(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(h, m, w, l);
}

// Returning 0 tells the dialog manager that the message was not handled, which leaves it to the
// default handling.
win::BOOL QuietDialog(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    return 0;
}

// The resources are given as a function, called when the test runs and not when the list of
// parameters is built.
struct Dialog {
    const win::Resources* (*resources)();
    const char* name;
    const char* picture;
};

// googletest finds this by the type of its argument and prints the picture's name for a parameter,
// where it would otherwise show the bytes of the struct.
void PrintTo(const Dialog& d, std::ostream* out) {
    *out << d.picture;
}

const win::Resources* Installer() {
    return &install::InstallResources();
}
const win::Resources* Converter() {
    return &vtlconv1::ProgramResources();
}
const win::Resources* Imager() {
    return &vtlimage::ProgramResources();
}

class ProgramPicturesTest : public testing::TestWithParam<Dialog> {};

TEST_P(ProgramPicturesTest, AsItsTemplateLaysItOut) {
    const Dialog& d = GetParam();
    vt::testing::TestMachine machine;
    const win::Resources& resources = *d.resources();
    machine::Current().SetResources(&resources);
    for (const win::DialogTemplate& t : resources.dialogs) {
        // A template with its own class needs that class registered before CreateDialog. Templates
        // without one use the standard dialog class and skip this step.
        if (t.name == d.name && !t.className.empty()) {
            win::WNDCLASS wc;
            wc.lpfnWndProc = QuietWindow;
            wc.lpszClassName = t.className;
            win::RegisterClass(wc);
        }
    }
    win::HWND dialog = win::CreateDialog(0, d.name, 0, QuietDialog);
    ASSERT_NE(dialog, 0);
    // Shown explicitly, so the picture does not depend on WS_VISIBLE in the template.
    win::ShowWindow(dialog, win::SW_SHOWNORMAL);
    terminal::Scene scene = terminal::TakeScene(640, 480);
    ASSERT_FALSE(scene.windows.empty());
    std::string error;
    std::optional<Font> font = Font::LoadDefault(error);
    ASSERT_TRUE(font) << error;
    Renderer renderer(std::move(*font));
    Image image = renderer.PaintWindow(scene.windows.back());
    EXPECT_EQ(reference::CompareWithReference(image, d.picture), "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramPicturesTest,
    testing::Values(Dialog{Installer, install::kMainTemplateName, "vtlinstall-main"},
                    Dialog{Installer, install::kOptionsTemplateName, "vtlinstall-options"},
                    Dialog{Installer, install::kHelpTemplateName, "vtlinstall-help"},
                    Dialog{Installer, install::kRuntimeTemplateName, "vtlinstall-runtime"},
                    Dialog{Installer, install::kOtherTemplateName, "vtlinstall-other"},
                    Dialog{Installer, install::kAboutTemplateName, "vtlinstall-about"},
                    Dialog{Installer, install::kPromptTemplateName, "vtlinstall-prompt"},
                    Dialog{Converter, "CONVERT", "vtlconv1-convert"},
                    Dialog{Imager, "VTLIMAGE", "vtlimage-main"}),
    [](const testing::TestParamInfo<Dialog>& info) {
        // A test name may not contain '-', so "vtlinstall-main" runs as "vtlinstall_main". The
        // picture file keeps its hyphen, since the test reads the parameter itself.
        std::string name = info.param.picture;
        for (char& c : name) {
            if (c == '-') {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
}  // namespace window
