// Writes what the person did at the terminal as a response file that a batch run replays:
// each answered message box becomes a "once box" rule, and each wait in which the person
// pressed a button, ticked a box, closed a window or changed diskettes becomes a
// "once dialog" rule with those actions, the texts typed into edits coming first as "set".
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/terminal/keys.h"
#include "platform/user/user.h"

namespace terminal {

class Recorder {
  public:
    // Opens (truncates) the file; false when it cannot be written.
    bool Open(const std::string& hostPath);
    bool isOpen() const { return out_.is_open(); }

    // A box answered with the button of this ID.
    void Box(std::string_view text, int answer);
    // A rule for a window: its actions in order (nothing is written for none).
    void Dialog(std::string_view windowName, const std::vector<batch::Action>& actions);
    // The text written so far.
    const std::string& text() const { return text_; }

  private:
    void Line(const std::string& line);
    std::ofstream out_;
    std::string text_;
};

// A name the response file can hold as a dialog name (a word without blanks, quotes or '#').
bool RecordableName(std::string_view name);
// The part of a box text a rule can match on: its longest line.
std::string BoxKeyText(std::string_view text);

// The actions a batch run must give for the input a person is about to give to the top-level
// window `window`, read from the window tree before the input is given: "click ID" for a push
// button, check box or radio button the input presses (Enter, Escape, Space, a shortcut, an
// arrow within a radio group), "close" for Escape without a Cancel button. Typing is not an
// action here: `typedInto` is set to the edit that the input types into, if any.
std::vector<batch::Action> ActionsOfKey(win::HWND window, const InputAction& input,
                                        win::HWND& typedInto);
// The actions of a click on a control (the control being clicked).
std::vector<batch::Action> ActionsOfClick(win::HWND control);

}  // namespace terminal
