// The batch front end: nobody sits at the machine, so message boxes and waiting windows are
// answered from the rules of a response file and, without a matching rule, by fixed defaults.
//
// A box gets the answer of the first matching box rule (its text a substring of the box
// text, its button one of the box's buttons), else its default button. A waiting window gets
// the actions of the first matching dialog rule (its name the window's template name); without
// one, the first wait of that window presses its default push button and any later wait
// presses the button with id 2 (Cancel), or closes the window. The same box text, or the same
// window waiting with the same control texts, a fourth time in a row is answered with Cancel
// and the run has given up (exit status 3); a fifth time ends the program.
//
// A rule that matches but cannot be carried out (a control the window does not have, or one
// that is disabled, hidden or of another kind; a text longer than its edit takes; a window that
// cannot be closed; a diskette the drive does not have; a box rule whose text matches a box
// that has not its button, when no other rule answers the box) ends the program: the run is
// refused (exit status 3), and stop() says which rule and what was missing.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/batch/transcript.h"
#include "platform/frontend/frontend.h"

namespace batch {

// The same box or wait coming back this many times in a row is answered with Cancel; once
// more and the run is ended (win::input::EndRun): the program's message loops get WM_QUIT
// and its boxes IDCANCEL, so it ends by its own returns.
inline constexpr int kGiveUpRepeat = 4;
// A run that has shown this many boxes and waits in all is given up and ended, whatever they
// were, so that a program going round in a wider circle cannot run forever.
inline constexpr int kMaxEvents = 10000;

class BatchDriver : public frontend::FrontEnd {
  public:
    // rules and transcript may be null (no response file, no transcript); fileSystem is the
    // machine's, for the diskette changer (may be null).
    BatchDriver(const ResponseFile* rules, Transcript* transcript, dos::FileSystem* fileSystem);

    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override;
    void DisketteSetDeclared(const dos::DisketteSet& set) override;
    void Ended(int status) override;

    // The run gave up on a box or window that kept coming back (or was refused).
    bool gaveUp() const { return gaveUp_; }

    // Why the run was stopped before the program ended by itself, as one line of plain text.
    struct Stop {
        enum class Kind { GaveUp, Refused } kind = Kind::GaveUp;
        std::string reason;  // "gave up on INFO 59: ...", "FILE:LINE: dialog ...: ..."
    };
    const std::optional<Stop>& stop() const { return stop_; }
    // The rules that never matched a box or a wait, in file order.
    std::vector<const Rule*> UnusedRules() const;
    // For a run that ended before the program said which diskettes its set has: when the
    // diskette in the drive has no file `script` and another of the drive's --floppy list has
    // it, "; drive A: holds diskette 1 of its list, which has no INSTALL.INF; diskette 2 of the
    // list has it (give it first)"; else "".
    std::string MisplacedScriptNote(char drive, const std::string& script);

  private:
    using Controls = std::vector<std::pair<int, std::string>>;
    const Rule* FirstRule(RuleKind kind, const std::string& key, const std::vector<int>& buttons);
    void Insert(char drive, int index);
    // "; drive A: holds diskette 1 of the set, \"LABEL\" (...)" when what the drive holds shows
    // (by its volume label, or its script) which diskette of the set it is, and it is not the
    // one numbered unless (from 0); else "".
    std::string HeldDiskette(char drive, int unless = -1) const;
    // Writes the transcript's diskette event when an image went in.
    void ReportImage(char drive, int index);
    int CountRepeat(const std::string& key, std::string& last, int& streak);
    const Rule* RefusedBoxRule(const std::string& text);
    // nullopt when the action was given, else what kept it from being given.
    std::optional<std::string> RunAction(win::HWND window, const Action& action,
                                         std::map<win::HWND, bool>& checked);
    void StopRun(Stop::Kind kind, std::string reason);
    // Ends the run at this box (the transcript says "end"); returns the box's cancel answer.
    int EndRun(const frontend::BoxRequest& box);
    std::string Where(const Rule& rule) const;
    std::string LastBoxNote() const;  // "; the last box was ..." when a box was shown
    bool PressDefault(win::HWND window, std::string& done);
    bool PressCancel(win::HWND window, std::string& done);

    const ResponseFile* rules_;
    Transcript* transcript_;
    dos::FileSystem* fileSystem_;
    std::vector<bool> used_;                  // once rules that have fired
    std::map<win::HWND, int> waitsOfWindow_;  // how often each window has waited
    std::string lastBox_, lastWait_;
    int boxStreak_ = 0, waitStreak_ = 0;
    int events_ = 0;
    bool gaveUp_ = false;
    bool ended_ = false;
    std::optional<Stop> stop_;
    std::map<char, std::vector<std::string>> setLabels_;  // the declared sets, by drive
    std::optional<dos::DisketteRequest> lastRequest_;     // the program's last request
};

// The buttons of a message box style (MB_OK ... MB_RETRYCANCEL), as IDs in their order.
std::vector<int> BoxButtons(win::UINT style);
// The button a box style presses by default (MB_DEFBUTTON1..3; the first when out of range).
int DefaultBoxButton(win::UINT style);
// The answer that cancels a box: Cancel when it has one, else Abort, No or OK.
int CancelBoxButton(win::UINT style);

}  // namespace batch
