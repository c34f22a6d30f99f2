// A redraw of the installer's main dialog by the window front end's renderer at scale 1 (the
// scene taken from the window tree, laid out and painted), against the terminal's drawing of
// the same scene on a grid of 80 by 25 cells, in one run. Prints the mean time of each and the
// ratio. Goal: a redraw under 2 ms.
#include <chrono>
#include <cstdio>
#include <string>

#include "install/resources/resources.h"
#include "platform/frontend/terminal/render.h"
#include "platform/frontend/window/paint.h"
#include "platform/machine/machine.h"
#include "platform/user/user.h"
#include "tests/support/machine/test_machine.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each timed loop divides its total by this count, so 3,000 ms over 2,000 rounds is reported as
// 1.500 ms.
constexpr int kRounds = 2000;
constexpr double kGoalMs = 2.0;

// Returns 0 for every message, which tells the dialog manager that nothing was handled and its
// default processing applies.
win::BOOL QuietDialog(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    return 0;
}
win::LRESULT QuietWindow(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(h, m, w, l);
}

}  // namespace

int main() {
    std::string error;
    std::optional<window::Font> font = window::Font::LoadDefault(error);
    if (!font) {
        std::fprintf(stderr, "window_redraw_bench: %s\n", error.c_str());
        return 1;
    }
    window::Renderer renderer(std::move(*font));
    vt::testing::TestMachine machine;
    const win::Resources& resources = install::InstallResources();
    machine::Current().SetResources(&resources);
    // A template that names a window class of its own needs that class registered before
    // CreateDialog runs, or the dialog cannot be created. One with an empty class name is skipped
    // here.
    for (const win::DialogTemplate& t : resources.dialogs) {
        if (t.name == install::kMainTemplateName && !t.className.empty()) {
            win::WNDCLASS wc;
            wc.lpfnWndProc = QuietWindow;
            wc.lpszClassName = t.className;
            win::RegisterClass(wc);
        }
    }
    win::HWND dialog = win::CreateDialog(0, install::kMainTemplateName, 0, QuietDialog);
    if (dialog == 0) {
        std::fprintf(stderr, "window_redraw_bench: the main dialog cannot be made\n");
        return 1;
    }
    win::ShowWindow(dialog, win::SW_SHOWNORMAL);
    // The texts a run shows.
    win::SetDlgItemText(dialog, 100, "Installation of Vantrel Notes 1.1");
    win::SetDlgItemText(dialog, 101, "&Program:");
    win::SetDlgItemText(dialog, 106, "C:\\VNOTES");
    win::SetDlgItemText(dialog, 102, "&Data:");
    win::SetDlgItemText(dialog, 107, "C:\\VNOTES\\DATA");
    win::SetDlgItemText(dialog, 112, "New installation.");

    // Takes something from every result of both loops and is printed at the end, so the compiler
    // cannot drop the drawing as unused work.
    std::size_t sink = 0;
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        // The scene is taken afresh inside the timed round, here and in the terminal loop, so both
        // means include that cost.
        terminal::Scene scene = terminal::TakeScene(640, 480);
        window::Image image = renderer.PaintWindow(scene.windows.back());
        // The remainder keeps the index inside the image; it needs an image of at least one byte.
        sink += image.bytes()[static_cast<std::size_t>(i) % image.bytes().size()];
    }
    double windowMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
    // One state serves all the terminal rounds, and it is built before the clock restarts, so its
    // construction is not timed.
    terminal::RenderState state;
    start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        terminal::Scene scene = terminal::TakeScene(640, 480);
        terminal::Grid grid = terminal::Render(scene, state, 80, 25);
        sink += static_cast<std::size_t>(grid.columns());
    }
    double terminalMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
    std::printf("redraw of the installer's main dialog, mean of %d (checksum %zu):\n", kRounds,
                sink % 10);
    std::printf("  window renderer, scale 1   %.3f ms\n", windowMs);
    std::printf("  terminal, 80 by 25 cells   %.3f ms\n", terminalMs);
    // A ratio above 1 means the window renderer is slower: 1.5 ms against 0.5 ms gives 3.00. Only
    // the window's mean is held to the goal, and exactly 2.0 ms misses it.
    std::printf("  ratio %.2f; goal: under %.1f ms: %s\n", windowMs / terminalMs, kGoalMs,
                windowMs < kGoalMs ? "met" : "NOT met");
    // A missed goal still exits with 0; only a font or dialog that cannot be had gives 1.
    return 0;
}
