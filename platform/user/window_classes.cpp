// Window classes.
#include "platform/user/window_manager_impl.h"

namespace win {

// Adds a program's class to the current manager's table under its upper-case name, so "Edit"
// collides with the predefined "edit"; a refused call changes nothing.
bool RegisterClass(const WNDCLASS& wc) {
    using namespace user_detail;
    if (wc.lpszClassName.empty() || wc.lpfnWndProc == nullptr) {
        return false;
    }
    auto& classes = Manager().classes;
    std::string key = UpperName(wc.lpszClassName);
    if (classes.contains(key)) {
        return false;
    }
    ClassEntry entry;
    entry.wc = wc;
    classes[key] = std::move(entry);
    return true;
}

}  // namespace win
