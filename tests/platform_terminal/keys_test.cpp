// Keys as the terminal reports them, and what they do in a window, a box and a list.
#include "platform/frontend/terminal/keys.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

// Made-up function key codes: the decoding only compares them.
const KeyCodes kCodes{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                      1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};

// Builds an expected or pressed key; with the defaults it carries no character and no Alt.
Key K(Key::Kind kind, char ch = 0, bool alt = false) {
    Key key;
    key.kind = kind;
    key.ch = ch;
    key.alt = alt;
    return key;
}

// Runs DecodeKey over character codes and the function key codes in kCodes. Those are filled in by
// position, so a field added in the middle of KeyCodes shifts the numbers that the cases below
// expect.
TEST(DecodeKeyTest, Cases) {
    struct Case {
        // Tells the two kinds of code apart: 1001 is Up only because this is true, while character
        // codes such as 27 come with false.
        bool function;
        // An int, so 0xE9 arrives as 233. The key holds the same byte as a char, which can be
        // negative, hence the cast in the expected value.
        int code;
        // The character that came right after an escape, or nothing. 27 alone is Escape, 27 with
        // 'o' is Alt+O with the letter's case kept, 27 with a space opens the system menu, and 27
        // twice is one Escape.
        std::optional<int> following;
        Key key;
    } cases[] = {
        {false, 'a', std::nullopt, K(Key::Kind::Char, 'a')},
        {false, ' ', std::nullopt, K(Key::Kind::Char, ' ')},
        {false, 0xE9, std::nullopt, K(Key::Kind::Char, static_cast<char>(0xE9))},
        {false, '\t', std::nullopt, K(Key::Kind::Tab)},
        {false, '\r', std::nullopt, K(Key::Kind::Enter)},
        {false, '\n', std::nullopt, K(Key::Kind::Enter)},
        {false, 127, std::nullopt, K(Key::Kind::Backspace)},
        {false, 8, std::nullopt, K(Key::Kind::Backspace)},
        {false, 3, std::nullopt, K(Key::Kind::Interrupt)},
        {false, 12, std::nullopt, K(Key::Kind::Redraw)},
        {false, 27, std::nullopt, K(Key::Kind::Escape)},
        {false, 27, 'o', K(Key::Kind::Char, 'o', true)},
        {false, 27, 'C', K(Key::Kind::Char, 'C', true)},
        {false, 27, ' ', K(Key::Kind::SystemMenu)},
        {false, 27, 27, K(Key::Kind::Escape)},
        {false, 1, std::nullopt, K(Key::Kind::None)},
        {true, 1011, std::nullopt, K(Key::Kind::BackTab)},
        {true, 1013, std::nullopt, K(Key::Kind::Diskettes)},
        {true, 1014, std::nullopt, K(Key::Kind::SystemMenu)},
        {true, 1001, std::nullopt, K(Key::Kind::Up)},
        {true, 1007, std::nullopt, K(Key::Kind::Delete)},
        {true, 1016, std::nullopt, K(Key::Kind::Resize)},
        {true, 1015, std::nullopt, K(Key::Kind::Mouse)},
        {true, 1012, std::nullopt, K(Key::Kind::Enter)},
        {true, 4242, std::nullopt, K(Key::Kind::None)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeKey(kCodes, c.function, c.code, c.following), c.key)
            << c.function << " " << c.code;
    }
}

// An expected key press, named by its virtual key code and with Shift or Alt when given.
InputAction Down(win::WPARAM vk, bool shift = false, bool alt = false) {
    InputAction a;
    a.kind = InputAction::Kind::KeyDown;
    a.vk = vk;
    a.shift = shift;
    a.alt = alt;
    return a;
}

// An expected action that has no virtual key code, with a character only where the kind needs one.
InputAction Of(InputAction::Kind kind, char ch = 0) {
    InputAction a;
    a.kind = kind;
    a.ch = ch;
    return a;
}

// Alt with a letter becomes a key press with the upper-case code, so Alt+o gives 'O', and digits
// keep their own; Alt with '-' gives nothing. Plain characters are passed on as characters, except
// the space, which is a key press. BackTab is Tab with Shift, and a resize only asks for a redraw.
TEST(WindowKeyActionTest, KeysBecomeTheInputAPersonGives) {
    struct Case {
        Key key;
        InputAction action;
    } cases[] = {
        {K(Key::Kind::Tab), Down(win::VK_TAB)},
        {K(Key::Kind::BackTab), Down(win::VK_TAB, true)},
        {K(Key::Kind::Enter), Down(win::VK_RETURN)},
        {K(Key::Kind::Escape), Down(win::VK_ESCAPE)},
        {K(Key::Kind::Up), Down(win::VK_UP)},
        {K(Key::Kind::Down), Down(win::VK_DOWN)},
        {K(Key::Kind::Left), Down(win::VK_LEFT)},
        {K(Key::Kind::Right), Down(win::VK_RIGHT)},
        {K(Key::Kind::Home), Down(win::VK_HOME)},
        {K(Key::Kind::End), Down(win::VK_END)},
        {K(Key::Kind::Delete), Down(win::VK_DELETE)},
        {K(Key::Kind::Backspace), Down(win::VK_BACK)},
        {K(Key::Kind::Char, ' '), Down(win::VK_SPACE)},
        {K(Key::Kind::Char, 'o', true), Down('O', false, true)},
        {K(Key::Kind::Char, '7', true), Down('7', false, true)},
        {K(Key::Kind::Char, '-', true), Of(InputAction::Kind::None)},
        {K(Key::Kind::Char, 'x'), Of(InputAction::Kind::Char, 'x')},
        {K(Key::Kind::Char, '\\'), Of(InputAction::Kind::Char, '\\')},
        {K(Key::Kind::SystemMenu), Of(InputAction::Kind::SystemMenu)},
        {K(Key::Kind::Diskettes), Of(InputAction::Kind::Diskettes)},
        {K(Key::Kind::Resize), Of(InputAction::Kind::Redraw)},
        {K(Key::Kind::Redraw), Of(InputAction::Kind::Redraw)},
        {K(Key::Kind::Interrupt), Of(InputAction::Kind::Quit)},
        {K(Key::Kind::None), Of(InputAction::Kind::None)},
    };
    for (const Case& c : cases) {
        // The kind is cast to a number because a scoped enum cannot be written to a stream
        // directly.
        EXPECT_EQ(WindowKeyAction(c.key), c.action) << static_cast<int>(c.key.kind) << c.key.ch;
    }
}

// BoxKey either moves selected, an index into the buttons, and returns nothing, or returns the id
// of the button that answers the box.
TEST(BoxKeyTest, MovesAndAnswers) {
    std::vector<int> yesNoCancel = {win::IDYES, win::IDNO, win::IDCANCEL};
    std::size_t selected = 0;
    EXPECT_FALSE(BoxKey(K(Key::Kind::Tab), yesNoCancel, selected));
    EXPECT_EQ(selected, 1u);
    EXPECT_FALSE(BoxKey(K(Key::Kind::Right), yesNoCancel, selected));
    EXPECT_FALSE(BoxKey(K(Key::Kind::Right), yesNoCancel, selected));
    EXPECT_EQ(selected, 0u);  // round again
    // Going back from the first button wraps to the last, index 2, which is why Enter then answers
    // Cancel.
    EXPECT_FALSE(BoxKey(K(Key::Kind::BackTab), yesNoCancel, selected));
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(BoxKey(K(Key::Kind::Enter), yesNoCancel, selected), win::IDCANCEL);
    // A letter answers by itself, whatever is selected: 'n' gives No while Cancel is selected.
    // Upper case and Alt make no difference, and a letter that no button has gives no answer.
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, 'n'), yesNoCancel, selected), win::IDNO);
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, 'Y', true), yesNoCancel, selected), win::IDYES);
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, 'z'), yesNoCancel, selected), std::nullopt);
    EXPECT_EQ(BoxKey(K(Key::Kind::Escape), yesNoCancel, selected), win::IDCANCEL);
    // Moves the selection off Cancel, so that the Space below is seen to answer with the selected
    // button.
    selected = 1;
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, ' '), yesNoCancel, selected), win::IDNO);

    std::vector<int> yesNo = {win::IDYES, win::IDNO};
    // Without a Cancel button Escape gives no answer and the box has to stay.
    EXPECT_EQ(BoxKey(K(Key::Kind::Escape), yesNo, selected), std::nullopt);
    std::vector<int> ok = {win::IDOK};
    // A box with OK alone can be left with Escape, which then counts as OK.
    EXPECT_EQ(BoxKey(K(Key::Kind::Escape), ok, selected), win::IDOK);
    std::vector<int> ari = {win::IDABORT, win::IDRETRY, win::IDIGNORE};
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, 'r'), ari, selected), win::IDRETRY);
    EXPECT_EQ(BoxKey(K(Key::Kind::Char, 'i'), ari, selected), win::IDIGNORE);
}

// ListKey moves selected over the entries that can be chosen and reports whether the entry was
// chosen or the list was left.
TEST(ListKeyTest, SkipsWhatCannotBeChosen) {
    // Entry 1 cannot be chosen, so Down goes from 0 to 2 and Up returns from 2 to 0. Another Up
    // wraps round to the last entry, 3.
    std::vector<bool> choosable = {true, false, true, true};
    std::size_t selected = 0;
    EXPECT_FALSE(ListKey(K(Key::Kind::Down), choosable, selected).chosen);
    EXPECT_EQ(selected, 2u);
    ListKey(K(Key::Kind::Up), choosable, selected);
    EXPECT_EQ(selected, 0u);
    ListKey(K(Key::Kind::Up), choosable, selected);
    EXPECT_EQ(selected, 3u);
    EXPECT_TRUE(ListKey(K(Key::Kind::Enter), choosable, selected).chosen);
    // Escape and the system menu key both leave the list; an ordinary letter does not.
    EXPECT_TRUE(ListKey(K(Key::Kind::Escape), choosable, selected).left);
    EXPECT_TRUE(ListKey(K(Key::Kind::SystemMenu), choosable, selected).left);
    EXPECT_FALSE(ListKey(K(Key::Kind::Char, 'q'), choosable, selected).left);
    // A letter chooses the entry it is the shortcut of, unless that cannot be chosen.
    std::vector<char> shortcuts = {'C', 'X', 'A', 0};
    // The shortcuts run parallel to choosable, and the last entry's 0 gives it none. 'a' matches
    // 'A' at index 2 without regard to case, so the selection jumps from 3 to 2 and the entry is
    // chosen in one step.
    ListStep step = ListKey(K(Key::Kind::Char, 'a'), choosable, selected, shortcuts);
    EXPECT_TRUE(step.chosen);
    EXPECT_EQ(selected, 2u);
    // 'x' belongs to entry 1, which cannot be chosen, so nothing is chosen and the selection stays
    // at 2.
    EXPECT_FALSE(ListKey(K(Key::Kind::Char, 'x'), choosable, selected, shortcuts).chosen);
    EXPECT_EQ(selected, 2u);
}

}  // namespace
}  // namespace terminal
