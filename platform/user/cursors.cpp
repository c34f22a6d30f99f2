// Cursors, the cursor display count and position, and icons.
#include <array>

#include "platform/kernel/progress.h"

#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {
// The system cursors; a cursor's handle is its place in this table plus one.
constexpr std::array<uint16_t, 3> kSystemCursors{IDC_ARROW, IDC_IBEAM, IDC_WAIT};
// The system icon: its handle.
constexpr HICON kApplicationIcon = 1;
// A program's icons get handles from here on, in the order of its resources.
constexpr HICON kFirstProgramIcon = 0x100;
}  // namespace

uint16_t CursorId(HCURSOR cursor) {
    if (cursor == 0 || cursor > kSystemCursors.size()) {
        return 0;
    }
    return kSystemCursors[cursor - 1];
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

HCURSOR LoadCursor(HINSTANCE instance, uint16_t id) {
    if (instance != 0) {
        return 0;
    }
    for (std::size_t i = 0; i < kSystemCursors.size(); ++i) {
        if (kSystemCursors[i] == id) {
            return static_cast<HCURSOR>(i + 1);
        }
    }
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& m = Manager();
    HCURSOR previous = m.cursor;
    m.cursor = CursorId(cursor) != 0 ? cursor : 0;
    platform::PulseProgress();  // the wait cursor goes on and off around long work
    return previous;
}

HCURSOR GetCursor() {
    return Manager().cursor;
}

int ShowCursor(bool show) {
    auto& m = Manager();
    m.cursorCount += show ? 1 : -1;
    return m.cursorCount;
}

bool GetCursorPos(POINT& p) {
    p = Manager().cursorPos;
    return true;
}

HICON LoadIcon(HINSTANCE instance, std::string_view name) {
    if (instance == 0) {
        return SameName(name, "IDI_APPLICATION") || name == "#32512" ? kApplicationIcon : 0;
    }
    const Resources* resources = ProgramResources();
    if (resources == nullptr) {
        return 0;
    }
    for (std::size_t i = 0; i < resources->icons.size(); ++i) {
        if (SameName(resources->icons[i], name)) {
            return static_cast<HICON>(kFirstProgramIcon + i);
        }
    }
    return 0;
}

}  // namespace win
