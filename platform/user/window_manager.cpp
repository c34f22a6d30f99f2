// The window manager object and the handle allocator.
#include "platform/user/window_manager.h"

#include <algorithm>

#include "platform/ascii/ascii_case.h"
#include "platform/machine/machine.h"
#include "platform/user/window_manager_impl.h"

namespace win {

namespace {

// Sets up a window manager's state and gives the USER functions their way into it. The constructor
// fills in the cursor and the predefined classes; afterwards Manager reaches the current manager
// through the machine, and Find and NewHandle work on its tables. Names are upper-cased before
// they become class keys, which makes class lookup blind to case.
void AddPredefinedClass(WindowManager::Impl& impl, std::string_view name, WNDPROC proc,
                        user_detail::Builtin builtin, HCURSOR cursor) {
    user_detail::ClassEntry entry;
    entry.wc.lpfnWndProc = proc;
    entry.wc.lpszClassName = std::string(name);
    entry.wc.hCursor = cursor;
    entry.builtin = builtin;
    impl.classes[user_detail::UpperName(name)] = std::move(entry);
}

}  // namespace

WindowManager::Impl::Impl(WindowManagerConfig c) : config(c) {
    using namespace user_detail;
    cursorCount = config.mousePresent ? 0 : -1;
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    cursor = arrow;
    // The classes go into this object directly, since Manager() would give the current manager,
    // which need not be the one being built.
    AddPredefinedClass(*this, "static", StaticWndProc, Builtin::Static, arrow);
    AddPredefinedClass(*this, "edit", EditWndProc, Builtin::Edit, LoadCursor(0, IDC_IBEAM));
    AddPredefinedClass(*this, "button", ButtonWndProc, Builtin::Button, arrow);
    AddPredefinedClass(*this, kDialogClassName, DialogWndProc, Builtin::Dialog, arrow);
}

WindowManager::WindowManager(WindowManagerConfig config) : impl_(std::make_unique<Impl>(config)) {}

// Defined here and not in the header, because unique_ptr needs the complete Impl to delete it.
WindowManager::~WindowManager() = default;

const WindowManagerConfig& WindowManager::config() const {
    return impl_->config;
}

bool WindowManager::endedForLackOfInput() const {
    return impl_->ended;
}

}  // namespace win

namespace win::user_detail {

WindowManager::Impl& Manager() {
    return machine::Current().windows().impl();
}

Window* Find(HWND h) {
    if (h == 0) {
        return nullptr;
    }
    auto& windows = Manager().windows;
    auto it = windows.find(h);
    // The map keeps ownership; the pointer is good only until the window is removed.
    return it == windows.end() ? nullptr : it->second.get();
}

uint16_t NewHandle() {
    auto& m = Manager();
    // Enough tries to pass every 16-bit value once; 0 is skipped because it means no window.
    // Counting on from the last handle keeps a freed number from being reused at once. Windows and
    // menus share one number range.
    for (int tries = 0; tries < 0x10000; ++tries) {
        ++m.lastHandle;
        if (m.lastHandle == 0) {
            m.lastHandle = 1;
        }
        if (!m.windows.contains(m.lastHandle) && !m.menus.contains(m.lastHandle)) {
            return m.lastHandle;
        }
    }
    return 0;
}

std::string UpperName(std::string_view name) {
    return ascii::Upper(name);
}

bool SameName(std::string_view a, std::string_view b) {
    return ascii::EqualNoCase(a, b);
}

int16_t Clamp16(int v) {
    // Limits before narrowing: 40000 becomes 32767, where a bare cast would give -25536.
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace win::user_detail
