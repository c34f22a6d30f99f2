// What the terminal library knows of the terminal, asked before it takes the terminal over: a
// failed takeover would leave the library's own memory behind.
// The header comes first: term.h defines names (columns, lines) as macros.
#include "platform/frontend/terminal/curses_screen.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace terminal {

TerminalKind KindOfTerminal() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        return TerminalKind::Unknown;
    }
    // Windows are drawn at places on the screen: a terminal that cannot move its cursor there
    // (as "dumb") cannot show them.
    char name[] = "cup";
    const char* move = tigetstr(name);
    bool addressable = move != nullptr && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return addressable ? TerminalKind::Usable : TerminalKind::CannotDraw;
}

}  // namespace terminal
