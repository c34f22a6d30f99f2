/*
 * Copies the window tree into a Scene. TakeScene walks the top-level windows and passes their
 * children to TakeControl, which recurses into nested controls; a handle for which View returns
 * nothing is left out. WithoutPrefix works on label text alone and touches no window.
 */
#include "platform/frontend/terminal/scene.h"

#include <algorithm>

namespace terminal {

namespace {

constexpr int kMaxDepth = 16;  // nested controls shown

SceneControl TakeControl(const win::tree::WindowView& view, int depth) {
    SceneControl control;
    control.view = view;
    if (view.className == "edit") {
        // The reply packs both selection ends into 16-bit halves; clamping keeps them inside the
        // text, so 9 in a 5-character text becomes 5.
        win::LRESULT sel = win::SendMessage(view.handle, win::EM_GETSEL, 0, 0);
        std::size_t a = std::min<std::size_t>(win::LOWORD(sel), view.text.size());
        std::size_t b = std::min<std::size_t>(win::HIWORD(sel), view.text.size());
        control.caret = b;
        control.selectionStart = std::min(a, b);
        control.selectionEnd = std::max(a, b);
    }
    // TakeScene starts at depth 1, so controls at depth 16 are kept but their children are
    // dropped.
    if (depth < kMaxDepth) {
        for (win::HWND child : view.children) {
            if (std::optional<win::tree::WindowView> c = win::tree::View(child)) {
                control.children.push_back(TakeControl(*c, depth + 1));
            }
        }
    }
    return control;
}

}  // namespace

Scene TakeScene(int screenWidth, int screenHeight) {
    Scene scene;
    scene.screenWidth = screenWidth;
    scene.screenHeight = screenHeight;
    scene.active = win::tree::ActiveWindow();
    std::vector<win::HWND> tops = win::tree::TopLevelWindows();
    // Walked in reverse because Scene holds the bottom-most window first.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        std::optional<win::tree::WindowView> view = win::tree::View(*it);
        if (!view || !view->visible) {
            continue;
        }
        SceneWindow window;
        window.view = *view;
        for (win::HWND child : view->children) {
            if (std::optional<win::tree::WindowView> c = win::tree::View(child)) {
                window.controls.push_back(TakeControl(*c, 1));
            }
        }
        scene.windows.push_back(std::move(window));
    }
    win::tree::CursorState cursor = win::tree::Cursor();
    scene.busy = cursor.cursorId == win::IDC_WAIT && cursor.displayCount >= 0;
    return scene;
}

ShownText WithoutPrefix(std::string_view text, bool prefixes) {
    ShownText shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "A&&B &C" becomes "A&B C" with shortcut 4. Only the first marked character is recorded,
        // and a trailing "&" stays as text.
        if (prefixes && text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && !shown.shortcut) {
                shown.shortcut = shown.text.size();
            }
        }
        shown.text += text[i];
    }
    return shown;
}

}  // namespace terminal
