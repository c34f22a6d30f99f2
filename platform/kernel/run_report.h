// What a run did, told to whoever keeps its record: the boxes shown and how they were answered,
// the answers a batch run gave to waiting windows, the files a program installed and the
// changes made to WIN.INI. Programs and the platform report here; launch listens (its log and
// the lines of a batch run), through the observer of the current kernel. Without a kernel or
// an observer every report is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct BoxAnswered {
    std::string caption;
    std::string text;    // the program's bytes as shown
    uint32_t style = 0;  // MB_* bits
    int answer = 0;      // the button pressed (IDOK, IDCANCEL, ...)
};

struct WaitAnswered {
    std::string window;                // the template name (or the class name)
    std::vector<std::string> actions;  // in the response file's syntax
};

struct FileInstalled {
    std::string destination;  // full DOS path of the file written
    std::string source;       // where it came from (a diskette file, or a directory)
    std::string diskette;     // the label of the source diskette, if any
    std::string kind;         // "plain file", "packed file", "list archive", ...
    uint64_t size = 0;        // bytes of the installed file
};

struct ProfileChanged {
    std::string file;  // DOS path of the profile (WIN.INI)
    std::string section;
    std::string key;
    std::optional<std::string> before;  // the old value; nullopt when the key was new
    std::string after;
};

// A diskette put in a drive that cannot be read (a damaged image): the drive stays empty.
struct DisketteUnusable {
    char drive = 0;
    int number = 0;      // from 1, in the drive's list
    std::string reason;  // the image and why
};

// A change the host refused, with its reason (a directory that cannot be made).
struct HostRefused {
    std::string path;       // the DOS path
    std::string operation;  // "the directory cannot be made"
    std::string reason;     // in the host's words ("Read-only file system")
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void Box(const BoxAnswered&) {}
    virtual void Wait(const WaitAnswered&) {}
    virtual void File(const FileInstalled&) {}
    virtual void Profile(const ProfileChanged&) {}
    virtual void Diskette(const DisketteUnusable&) {}
    virtual void Refused(const HostRefused&) {}
    virtual void Notice(const std::string&) {}
};

void ReportBox(const BoxAnswered& box);
void ReportWait(const WaitAnswered& wait);
void ReportFileInstalled(const FileInstalled& file);
void ReportProfileChanged(const ProfileChanged& change);
void ReportDisketteUnusable(const DisketteUnusable& diskette);
void ReportHostRefused(const HostRefused& refused);
// A line a front end has to say about the run as it starts (diskettes the set lacks).
void ReportNotice(const std::string& line);

}  // namespace platform
