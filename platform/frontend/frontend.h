// The front end: what the platform asks of whoever stands in for the person at the machine.
//
// The platform calls the front end when the program waits for input and none is queued, when a
// message box is shown, and when the program says which diskette it asks for. A front end sees
// the window tree (platform/user/tree.h) and gives input through platform/user/input.h, as a
// person's keys and clicks would; it never reaches into a program.
#pragma once

#include <string>

#include "platform/dos/dos.h"
#include "platform/user/user.h"

namespace frontend {

struct BoxRequest {
    win::HWND owner = 0;       // may be a window of a previous instance
    std::string ownerCaption;  // the owner's caption as known to this process, if any
    std::string text;
    std::string caption;
    win::UINT style = 0;  // MB_* bits
};

struct WaitRequest {
    win::HWND window = 0;      // the active top-level window (a modal dialog, or the main window)
    std::string templateName;  // the dialog template it was made from, if any
};

enum class WaitAnswer {
    Input,  // input was given (queued); the program goes on
    End,    // nothing more will come: the platform ends the program
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // A modal message box; returns the ID of the button pressed (IDOK, IDCANCEL, ...).
    virtual int AnswerBox(const BoxRequest& box) = 0;
    // The program waits for input and the queue is empty.
    virtual WaitAnswer Wait(const WaitRequest& wait) = 0;
    // The program asks the user for a diskette (win::RequestDiskette, called by its prompt
    // before the box that asks for it waits).
    virtual void DisketteRequested(const dos::DisketteRequest&) {}
    // The program has read which diskettes its set has (win::DeclareDiskettes).
    virtual void DisketteSetDeclared(const dos::DisketteSet&) {}
    // The program has ended with this exit status.
    virtual void Ended(int) {}
};

}  // namespace frontend
