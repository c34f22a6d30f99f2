/*
 * Draws a Grid on the terminal and turns what the user types or clicks into Key values, both
 * through curses. Open has to succeed first: it creates the curses screen, sets the input modes
 * that Read relies on and decides whether there is colour, which Show consults for its cells. Read
 * gathers the raw codes and leaves their meaning to DecodeKey. Close undoes Open and is also
 * called by the destructor; while closed, Show does nothing and Read answers Interrupt.
 */
#include "platform/frontend/terminal/curses_screen.h"

#include <curses.h>

#include <clocale>
#include <cwchar>

namespace terminal {

namespace {

// The Windows character set: 0x80..0x9F are typographic signs, the rest is Latin-1.
wchar_t CharacterOf(unsigned char c) {
    static const wchar_t kHigh[32] = {
        0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178};
    // Curses would act on a control byte or spell it as two characters; a question mark keeps one
    // byte to one cell.
    if (c < 0x20 || c == 0x7F) {
        return L'?';
    }
    if (c >= 0x80 && c < 0xA0) {
        return kHigh[c - 0x80];
    }
    return static_cast<wchar_t>(c);
}

// The ACS_ values are filled in by curses when the terminal is set up, so they are looked up at
// each call and not kept in a constant table.
chtype LineOf(Line line) {
    switch (line) {
        case Line::Horizontal:
            return ACS_HLINE;
        case Line::Vertical:
            return ACS_VLINE;
        case Line::TopLeft:
            return ACS_ULCORNER;
        case Line::TopRight:
            return ACS_URCORNER;
        case Line::BottomLeft:
            return ACS_LLCORNER;
        case Line::BottomRight:
            return ACS_LRCORNER;
        case Line::Block:
            return ACS_BLOCK;
        case Line::Shade:
            return ACS_CKBOARD;
        case Line::None:
            break;
    }
    return ' ';
}

short PairOf(Role role) {
    // Curses keeps pair 0 for the default colours, so a role of value 0 gets pair 1.
    return static_cast<short>(static_cast<int>(role) + 1);
}

}  // namespace

CursesScreen::~CursesScreen() {
    Close();
}

TerminalKind CursesScreen::Open() {
    if (open_) {
        return TerminalKind::Usable;
    }
    // Must come before newterm: curses takes the encoding of wide characters from the locale.
    std::setlocale(LC_ALL, "");
    if (TerminalKind kind = KindOfTerminal(); kind != TerminalKind::Usable) {
        return kind;
    }
    // newterm, unlike initscr, comes back (with null) when the terminal cannot be used.
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        return TerminalKind::Unknown;
    }
    set_term(screen_);
    set_escdelay(40);
    open_ = true;
    // Raw mode delivers Ctrl+C as code 3 instead of raising a signal, and DecodeKey turns that
    // into Interrupt. With nonl, Enter arrives as a carriage return; keypad makes curses join
    // escape sequences into KEY_ codes.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
    // Curses does not wait to join a press and a release into a click, so a press is reported at
    // once.
    mouseinterval(0);
    // COLORS is set by start_color, so the order of these tests matters. With fewer than eight
    // colours, Show works with attributes alone.
    colour_ = has_colors() && start_color() == OK && COLORS >= 8;
    if (colour_) {
        init_pair(PairOf(Role::Desktop), COLOR_WHITE, COLOR_BLUE);
        init_pair(PairOf(Role::Window), COLOR_BLACK, COLOR_WHITE);
        init_pair(PairOf(Role::Caption), COLOR_WHITE, COLOR_BLUE);
        init_pair(PairOf(Role::Field), COLOR_BLACK, COLOR_CYAN);
        init_pair(PairOf(Role::Button), COLOR_BLACK, COLOR_WHITE);
        init_pair(PairOf(Role::Shadow), COLOR_WHITE, COLOR_BLACK);
        init_pair(PairOf(Role::Status), COLOR_BLACK, COLOR_CYAN);
        init_pair(PairOf(Role::Overlay), COLOR_BLACK, COLOR_WHITE);
    }
    return TerminalKind::Usable;
}

void CursesScreen::Close() {
    if (open_) {
        curs_set(1);
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        open_ = false;
    }
}

int CursesScreen::columns() const {
    return open_ ? getmaxx(stdscr) : 80;
}

int CursesScreen::rows() const {
    return open_ ? getmaxy(stdscr) : 25;
}

void CursesScreen::Show(const Grid& grid) {
    if (!open_) {
        return;
    }
    // Clipped to the smaller of grid and terminal, whose sizes may differ after a resize: a grid
    // of 100 columns on a terminal of 80 draws columns 0 to 79.
    int columns = std::min(grid.columns(), getmaxx(stdscr));
    int rows = std::min(grid.rows(), getmaxy(stdscr));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Cell& cell = grid.At(c, r);
            attr_t attr = A_NORMAL;
            uint8_t flags = cell.flags;
            if (colour_ && (cell.role == Role::Caption || cell.role == Role::Status)) {
                // Colour marks these; reverse would undo it.
                flags = static_cast<uint8_t>(flags & ~kReverse);
                if ((cell.flags & kDim) != 0) {
                    flags = static_cast<uint8_t>(flags & ~kDim);
                }
            }
            if (colour_ && cell.role == Role::Field) {
                flags = static_cast<uint8_t>(flags & ~kUnderline);
            }
            if ((flags & kUnderline) != 0) {
                attr |= A_UNDERLINE;
            }
            if ((flags & kReverse) != 0) {
                attr |= A_REVERSE;
            }
            if ((flags & kBold) != 0) {
                attr |= A_BOLD;
            }
            if ((flags & kDim) != 0) {
                attr |= A_DIM;
            }
            short pair = colour_ ? PairOf(cell.role) : 0;
            if (cell.line != Line::None) {
                mvaddch(r, c, LineOf(cell.line) | attr | COLOR_PAIR(pair));
                continue;
            }
            wchar_t text[2] = {CharacterOf(static_cast<unsigned char>(cell.ch)), 0};
            cchar_t shown;
            setcchar(&shown, text, attr, pair, nullptr);
            mvadd_wch(r, c, &shown);
        }
    }
    if (grid.cursorShown) {
        curs_set(1);
        move(grid.cursorRow, grid.cursorColumn);
    } else {
        curs_set(0);
        // The hidden cursor is parked in the last cell drawn, row 24 and column 79 for 25 rows by
        // 80; max keeps an empty grid from giving -1.
        move(std::max(0, rows - 1), std::max(0, columns - 1));
    }
    refresh();
}

CursesScreen::Input CursesScreen::Read() {
    Input input;
    if (!open_) {
        input.key.kind = Key::Kind::Interrupt;
        return input;
    }
    static const KeyCodes codes{KEY_UP,   KEY_DOWN,      KEY_LEFT,  KEY_RIGHT, KEY_HOME, KEY_END,
                                KEY_DC,   KEY_BACKSPACE, KEY_PPAGE, KEY_NPAGE, KEY_BTAB, KEY_ENTER,
                                KEY_F(2), KEY_F(10),     KEY_MOUSE, KEY_RESIZE};
    wint_t ch = 0;
    int got = get_wch(&ch);
    if (got == ERR) {
        // End of input (the terminal went away): nothing more will come.
        input.key.kind = Key::Kind::Interrupt;
        return input;
    }
    bool function = got == KEY_CODE_YES;
    int code = static_cast<int>(ch);
    if (!function && code > 0xFF) {
        return input;  // outside the character set
    }
    std::optional<int> following;
    // Terminals commonly send Alt with a key as Escape and then the key. Waiting 40 milliseconds
    // tells that from Escape pressed alone; a byte that comes in time goes to DecodeKey as
    // following.
    if (!function && code == 27) {
        timeout(40);
        wint_t next = 0;
        int more = get_wch(&next);
        // Back to waiting without limit. With the 40 milliseconds still in force, the next Read
        // would get ERR from mere silence and report the end of input.
        timeout(-1);
        if (more == OK && next <= 0xFF) {
            following = static_cast<int>(next);
        } else if (more == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));  // a function key after Escape: taken next
        } else if (more == OK) {
            unget_wch(static_cast<wchar_t>(next));
        }
    }
    input.key = DecodeKey(codes, function, code, following);
    if (input.key.kind == Key::Kind::Mouse) {
        MEVENT event;
        // getmouse takes the event off the queue. Without a left press or click the key becomes
        // None, and column and row stay at -1.
        if (getmouse(&event) == OK && (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0) {
            input.column = event.x;
            input.row = event.y;
        } else {
            input.key.kind = Key::Kind::None;
        }
    }
    return input;
}

}  // namespace terminal
