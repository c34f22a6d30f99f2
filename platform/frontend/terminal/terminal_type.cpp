// Whether the terminal library knows the terminal, asked before it takes the terminal over: a
// failed takeover would leave the library's own memory behind.
#include "platform/frontend/terminal/curses_screen.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace terminal {

bool TerminalTypeKnown() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        return false;
    }
    del_curterm(cur_term);
    return true;
}

}  // namespace terminal
