// probe: a tiny program run under the platform by the launch tests. Its command line is a
// list of commands done in order; each prints what it saw as "key=value" lines on standard
// output, so a test can check every platform option from outside the process.
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/launch/launch.h"
#include "platform/user/diskette_request.h"
#include "platform/user/user.h"

namespace {

using namespace win;

// These numbers tie the controls in the templates below to the dialog procedures that read them,
// so both sides must use the same constants.
constexpr int ID_EDIT = 101, ID_CHECK = 102, ID_LABEL = 103, ID_MODAL = 104, ID_BOXES = 105;
constexpr int ID_MODALEDIT = 201;
constexpr UINT IDS_BOX = 1, IDS_AGAIN = 2;

// Builds the strings and dialog templates once, on the first call. The static object lives until
// the program ends, so main can hand out its address.
const Resources& ProbeResources() {
    static const Resources resources = [] {
        Resources r;
        // Mixes line ends, a tab, quotes, a backslash, bytes above 127 and a control character, so
        // the "box" command shows how such text gets through. The space after each hex escape also
        // ends it, keeping the next letter out of the number.
        r.strings[IDS_BOX] = "Line one\r\nTab\there \"quoted\" back\\slash caf\xE9 \x80 \x01 end";
        r.strings[IDS_AGAIN] = "Again and again";
        const uint32_t frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
        const uint32_t child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        DialogTemplate main;
        main.name = "PROBE";
        main.caption = "Probe";
        main.style = frame;
        main.cx = 200;
        main.cy = 100;
        main.controls = {
            {"static", ID_LABEL, WS_CHILD | WS_VISIBLE, "Name:", 4, 4, 40, 10},
            {"edit", ID_EDIT, child | WS_BORDER | ES_AUTOHSCROLL, "start", 50, 4, 140, 12},
            {"button", ID_CHECK, child | BS_AUTOCHECKBOX, "Remember", 4, 20, 80, 12},
            {"button", ID_MODAL, child | BS_PUSHBUTTON, "Modal", 4, 60, 40, 14},
            {"button", ID_BOXES, child | BS_PUSHBUTTON, "Boxes", 50, 60, 40, 14},
            {"button", IDOK, child | BS_DEFPUSHBUTTON, "OK", 100, 80, 40, 14},
            {"button", IDCANCEL, child | BS_PUSHBUTTON, "Cancel", 150, 80, 40, 14},
        };
        r.dialogs.push_back(main);
        DialogTemplate modal;
        modal.name = "PROBEMODAL";
        modal.caption = "Modal";
        modal.style = frame;
        modal.cx = 120;
        modal.cy = 60;
        modal.controls = {
            {"edit", ID_MODALEDIT, child | WS_BORDER | ES_AUTOHSCROLL, "modal text", 4, 4, 100, 12},
            {"button", IDOK, child | BS_DEFPUSHBUTTON, "OK", 10, 40, 40, 14},
            {"button", IDCANCEL, child | BS_PUSHBUTTON, "Cancel", 60, 40, 40, 14},
        };
        r.dialogs.push_back(modal);
        DialogTemplate loop;  // a window that never goes away by itself
        loop.name = "PROBELOOP";
        loop.caption = "Stubborn";
        loop.style = frame;
        loop.cx = 100;
        loop.cy = 40;
        loop.controls = {
            {"button", IDOK, child | BS_DEFPUSHBUTTON, "OK", 10, 20, 40, 14},
            {"button", IDCANCEL, child | BS_PUSHBUTTON, "Cancel", 60, 20, 40, 14},
        };
        r.dialogs.push_back(loop);
        return r;
    }();
    return resources;
}

// Set by ProbeMain before the first command runs, because the string and dialog calls below all
// need it.
HINSTANCE instance = 0;
platform::Outcome outcome;  // how the run ends: "succeed", "fail" and the window's OK set it

// Flushes after each line, so what was printed can be read even when the run is stopped in the
// middle, as with a window that does not close.
void Say(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

// Serves the PROBEMODAL dialog. The edit text is read while the dialog still exists, then
// EndDialog passes the pressed button's id on as the result of the DialogBox call in MainProc.
BOOL ModalProc(HWND h, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_INITDIALOG) {
        return 1;
    }
    if (msg == WM_COMMAND && (w == IDOK || w == IDCANCEL)) {
        Say("modaltext=" + GetDlgItemText(h, ID_MODALEDIT, 128));
        EndDialog(h, w);
        return 1;
    }
    return 0;
}

// Serves the PROBE window. OK, Cancel and closing all destroy the window, which leads to
// WM_DESTROY, the quit message and the end of the loop in RunDialog. Only OK sets the outcome; the
// other two leave it as an earlier command set it.
BOOL MainProc(HWND h, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            return 1;
        case WM_COMMAND:
            if (w == IDOK) {
                // The controls are read before DestroyWindow, since they go away with the window.
                Say("ok edit=" + GetDlgItemText(h, ID_EDIT, 128) +
                    " check=" + std::to_string(IsDlgButtonChecked(h, ID_CHECK)));
                outcome = platform::Outcome::Succeeded();
                DestroyWindow(h);
                return 1;
            }
            if (w == IDCANCEL) {
                Say("cancel");
                DestroyWindow(h);
                return 1;
            }
            if (w == ID_BOXES) {  // a box that keeps coming back, shown from the window
                int count = 0;
                // Counts the OK answers and stops at the first other one. The limit of 1000 lets
                // the run end even if every box is answered with OK.
                while (count < 1000 && MessageBox(h, LoadString(instance, IDS_AGAIN, 256), "Probe",
                                                  MB_OK) == IDOK) {
                    ++count;
                }
                Say("boxes=" + std::to_string(count));
                return 1;
            }
            if (w == ID_MODAL) {
                // DialogBox returns only after ModalProc has ended the dialog, so the "modaltext="
                // line comes before "modal=".
                Say("modal=" + std::to_string(DialogBox(instance, "PROBEMODAL", h, ModalProc)));
                return 1;
            }
            return 0;
        case WM_CLOSE:
            Say("close");
            DestroyWindow(h);
            return 1;
        case WM_DESTROY:
            // Makes GetMessage return false in RunDialog; without it the loop would go on waiting
            // after the window is gone.
            PostQuitMessage(0);
            return 1;
    }
    return 0;
}

// Reports commands and close requests as handled but does nothing about them, so neither button
// nor closing removes the window. The loop in RunDialog then ends only when GetMessage returns
// false for another reason.
BOOL LoopProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG || msg == WM_COMMAND || msg == WM_CLOSE ? 1 : 0;
}

// Shows a modeless dialog and runs the message loop for it until the quit message. It prints
// "dialog=none" if the dialog could not be made, otherwise "NAME ended" after the loop.
void RunDialog(std::string_view name, DLGPROC proc) {
    HWND h = CreateDialog(instance, name, 0, proc);
    if (h == 0) {
        Say("dialog=none");
        return;
    }
    ShowWindow(h, SW_SHOW);
    MSG msg;
    while (GetMessage(msg)) {
        // Messages can still arrive after the window was destroyed, so the handle is tested before
        // IsDialogMessage uses it. That call takes the dialog's keyboard handling; what it
        // declines is dispatched the usual way.
        if (!IsWindow(h) || !IsDialogMessage(h, msg)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
    }
    // The loop can end with the window still standing, as with PROBELOOP, and it must not stay
    // open during the commands that follow.
    if (IsWindow(h)) {
        DestroyWindow(h);
    }
    Say(std::string(name) + " ended");
}

std::string Drives() {
    std::string out;
    // Drives are numbered from 1, so 3 gives 'A' + 3 - 1, which is 'C'. The result is a string of
    // letters such as "AC".
    for (int d = 1; d <= 26; ++d) {
        if (dos::DriveExists(d)) {
            out += static_cast<char>('A' + d - 1);
        }
    }
    return out;
}

void Facts() {
    Say("version=" + std::to_string(GetVersion()));
    // The comparison turns the handle into 0 or 1, so the output does not depend on the handle's
    // value.
    Say("msdos=" + std::to_string(GetModuleHandle("MSDOS") != 0));
    Say("vantrel=" + std::to_string(GetModuleHandle("VANTREL") != 0));
    Say("windows=" + GetWindowsDirectory());
    Say("winini=" + WinIniPath());
    Say("tempdir=" + GetTempDirectory());
    Say("cwd=" + dos::GetCurrentDirectory());
    Say("drives=" + Drives());
    // Drive 3 is C. An absent value prints "none", which keeps an unknown amount apart from a full
    // disk, printed as 0.
    std::optional<uint32_t> free = dos::FreeSpace(3);
    Say("freeC=" + (free ? std::to_string(*free) : std::string("none")));
    Say("previous=" + std::to_string(PreviousInstance() != 0));
}

// Creates the file and writes count bytes of 'x' in one call. A file that cannot be created gives
// "wrote=fail" with the error and no write is tried.
void Write(const std::string& path, std::size_t count) {
    dos::File f(dos::Create(path));
    if (!f) {
        Say("wrote=fail error=" + std::to_string(static_cast<int>(dos::LastError())));
        return;
    }
    std::vector<std::byte> data(count, std::byte{'x'});
    int64_t n = dos::Write(f.get(), data);
    // Prints the count that came back and not the one asked for, so a write cut short by a full
    // disk can be seen.
    Say("wrote=" + std::to_string(n) +
        " error=" + std::to_string(static_cast<int>(dos::LastError())));
}

// The first line of A:\LABEL.TXT, "missing" when there is none.
std::string DisketteLabel() {
    std::string seen = "missing";
    dos::File f(dos::Open("A:\\LABEL.TXT", dos::kRead));
    if (f) {
        std::vector<std::byte> buffer(64);
        int64_t n = dos::Read(f.get(), buffer);
        // At most 64 bytes are read. A failed or empty read gives an empty label, while "missing"
        // is left for a file that could not be opened.
        seen.assign(reinterpret_cast<const char*>(buffer.data()), n > 0 ? n : 0);
        // Strips line ends from the end only, so "DISK2\r\n" becomes "DISK2".
        while (!seen.empty() && (seen.back() == '\n' || seen.back() == '\r')) {
            seen.pop_back();
        }
    }
    return seen;
}

// The command counts diskettes from 1 and the request from 0, so "disk 2" asks for index 1. The
// request is made before the box, so it is already known while the box is shown. The label is read
// after any answer, Cancel included, and shows which diskette is really in the drive.
void Disk(int number, const std::string& label) {
    RequestDiskette(dos::DisketteRequest{'A', number - 1, label});
    int answer = MessageBox(0, "Insert the diskette labeled " + label, "Probe",
                            MB_OKCANCEL | MB_ICONEXCLAMATION);
    Say("disk=" + std::to_string(answer) + " label=" + DisketteLabel());
}

// Splits the command line at white space and runs the words in order. A command takes its own
// arguments from the same stream, so they cannot hold spaces: "write C:\\X.TXT 10 facts" writes
// ten bytes and then prints the facts.
platform::Outcome ProbeMain(HINSTANCE self, HINSTANCE, std::string_view commandLine, int) {
    instance = self;
    Say("cmdline=" + std::string(commandLine));
    std::istringstream words{std::string(commandLine)};
    std::string word;
    while (words >> word) {
        if (word == "facts") {
            Facts();
        } else if (word == "ini") {
            Say("ini=" + std::to_string(WriteProfileString("Probe", "Ran", "yes")));
        } else if (word == "find") {
            std::string name;
            words >> name;
            std::optional<std::string> found = SearchFile(name);
            Say("find=" + (found ? *found : std::string("none")));
        } else if (word == "temp") {
            std::optional<std::string> name = GetTempFileName(0, "PRB", 0);
            Say("tempfile=" + (name ? *name : std::string("none")));
        } else if (word == "write") {
            std::string path;
            std::size_t count = 0;
            // A missing or non-numeric count leaves 0 and puts the stream in a failed state. The
            // file is still created, but the loop then ends and later words are not run.
            words >> path >> count;
            Write(path, count);
        } else if (word == "alloc") {
            std::size_t count = 0;
            words >> count;
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, count);
            Say(std::string("alloc=") + (h != 0 ? "ok" : "fail"));
            GlobalFree(h);
        } else if (word == "box") {
            int answer = MessageBox(0, LoadString(instance, IDS_BOX, 256), "Probe \"box\"",
                                    MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            Say("box=" + std::to_string(answer));
        } else if (word == "okbox") {
            int count = 0;
            // The same bounded count as the window's Boxes button, but with no owner window.
            while (count < 1000 &&
                   MessageBox(0, LoadString(instance, IDS_AGAIN, 256), "Probe", MB_OK) == IDOK) {
                ++count;
            }
            Say("okbox=" + std::to_string(count));
        } else if (word == "disk") {
            int number = 0;
            std::string label;
            words >> number >> label;
            Disk(number, label);
        } else if (word == "label") {
            Say("label=" + DisketteLabel());
        } else if (word == "window") {
            RunDialog("PROBE", MainProc);
        } else if (word == "loop") {
            RunDialog("PROBELOOP", LoopProc);
        } else if (word == "succeed") {
            // Only records the result; the commands after it still run. With "succeed fail" the
            // last one counts and the run ends as failed.
            outcome = platform::Outcome::Succeeded();
        } else if (word == "fail") {
            outcome = platform::Outcome::Failed();
        } else {
            // An unknown word is reported and skipped, so a misspelt command shows in the output
            // without stopping the rest.
            Say("unknown=" + word);
        }
    }
    return outcome;
}

}  // namespace

// Describes the probe to the launcher and leaves the rest to launch::Main, whose return value
// becomes the exit status.
int main(int argc, char** argv) {
    launch::Program program;
    program.name = "probe";
    program.run = ProbeMain;
    program.resources = &ProbeResources();
    program.argumentIsPath = true;
    program.startOnDisketteA = true;
    program.writesSettings = true;  // "ini" writes WIN.INI, "temp" makes a temporary file
    program.writesTempFiles = true;
    return launch::Main(program, argc, argv);
}
