/*
 * Stacks the active cursor in st.cursorBeforeBusy at each begin and takes it back at each end,
 * with one ShowCursor call on either side to keep the display count level.
 */
#include "install/control/busy_cursor.h"

namespace install {

void BeginBusyCursor(InstallerState& st, uint16_t cursorName) {
    if (st.activeCursor == 0) {
        // Gives the first bracket a real cursor to restore.
        st.activeCursor = win::LoadCursor(0, win::IDC_ARROW);
    }
    st.cursorBeforeBusy.push_back(st.activeCursor);
    st.activeCursor = win::LoadCursor(0, cursorName);
    win::ShowCursor(true);
}

void EndBusyCursor(InstallerState& st) {
    if (st.cursorBeforeBusy.empty()) {
        return;  // no bracket is open
    }
    win::ShowCursor(false);
    st.activeCursor = st.cursorBeforeBusy.back();
    st.cursorBeforeBusy.pop_back();
    win::SetCursor(st.activeCursor);
}

}  // namespace install
