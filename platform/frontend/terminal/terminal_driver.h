// The terminal front end: a person at a terminal sees the windows, dialogs and message boxes
// and answers them with keys and clicks. Keys go to the program as key presses and
// characters, so the dialog manager's navigation does the work.
//
// F10 (or Alt+Space) opens the system menu of the active window; F2 opens the list of a
// diskette drive's diskettes, the one the program asked for chosen already. Ctrl+C ends the
// program.
//
// While the program works (a copy, an unpacking, a conversion) the screen is drawn again a few
// times a second from the platform's progress pulses: busy, with the file being worked on and
// a bar of its bytes. A terminal smaller than 80 by 24 shows one line saying so instead of the
// windows, and the windows again once it is enlarged; keys other than Ctrl+C wait till then.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/curses_screen.h"
#include "platform/frontend/terminal/recorder.h"
#include "platform/frontend/terminal/render.h"
#include "platform/kernel/progress.h"

namespace terminal {

class TerminalDriver : public frontend::FrontEnd, public platform::ProgressListener {
  public:
    // fileSystem: the machine's, for the diskette changer (may be null); recorder: where what
    // the person does is written (may be null).
    TerminalDriver(dos::FileSystem* fileSystem, Recorder* recorder);
    ~TerminalDriver() override;

    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override;
    void Ended(int status) override;
    // Long work goes on: the screen is drawn again, busy, with the file it is on.
    bool Pulse() override;

    // The person ended the program (Ctrl+C, or the terminal went away).
    bool quit() const { return quit_; }
    // The terminal could not be used (its own line said why).
    bool failed() const { return failed_; }

  private:
    Scene MakeScene();
    Grid Draw(const Scene& scene);
    // The terminal is smaller than the desktop: it shows the line that says so.
    bool TooSmall() const;
    // Input that does nothing while the terminal is too small (all but Ctrl+C).
    bool Ignored(const CursesScreen::Input& in) const;
    bool OpenScreen();
    // The system menu of a window; true when an item was chosen (input was given).
    bool SystemMenu(win::HWND window, const std::string& name);
    // The diskette list; the insert action when a diskette was put in.
    std::optional<batch::Action> Diskettes();
    // The actions recorded for a window, with the texts typed into its edits first.
    void Record(const std::string& name, std::vector<batch::Action> actions);
    std::optional<ListOverlay> RunList(ListOverlay list, const std::vector<bool>& choosable,
                                       std::size_t& chosen);

    dos::FileSystem* fileSystem_;
    Recorder* recorder_;
    CursesScreen screen_;
    RenderState state_;
    std::string message_;
    std::optional<dos::DisketteRequest> askedFor_;  // the diskette the program asked for last
    std::optional<BoxOverlay> box_;                 // the box being answered, under any list
    std::vector<batch::Action> carried_;            // actions waiting for the window's next rule
    std::set<win::HWND> typed_;                     // edits typed into since the last rule
    bool unrecorded_ = false;  // boxes come from input a response file cannot give
    // The window whose system menu item (other than Close) is at work: the windows and boxes it
    // shows are not recorded, until that window waits again.
    win::HWND menuAtWork_ = 0;
    bool waitUnrecorded_ = false;  // the wait under way is one of those
    // A diskette other than the one asked for was put in at a box: the boxes that follow come
    // from it, and a batch run (whose changer puts in the one asked for) never sees them; they
    // are not recorded until the program asks for another diskette or a window waits.
    bool offPath_ = false;
    std::optional<dos::DisketteRequest> lastRequest_;  // the program's last request, kept
    bool quit_ = false;
    bool failed_ = false;  // the terminal could not be used
    bool ended_ = false;
};

}  // namespace terminal
