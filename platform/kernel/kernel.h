// The KERNEL services: version, modules, instances, WIN.INI, files by name, temporary names,
// global memory. Every call works on the kernel installed as current (see Kernel); launch
// installs one per run, tests build their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace platform {
class RunObserver;  // platform/kernel/run_report.h
}  // namespace platform

namespace win {

using HINSTANCE = uint16_t;  // 0 is none
using HGLOBAL = uint16_t;    // 0 is none
using HFILE = dos::Handle;   // -1 is none
inline constexpr HFILE HFILE_ERROR = -1;

// ---- Version, modules, instances ----

// Low byte: major version; high byte: minor version (3.10 gives 0x0A03).
uint16_t GetVersion();
// The values the person gave by name for this run (--set NAME=VALUE), in the order given.
const std::vector<std::pair<std::string, std::string>>& ValuesByName();
// Nonzero when a module of that name (without regard to case) is loaded: "MSDOS" unless the
// kernel runs as run-time Windows, and the names of KernelConfig::modules.
uint16_t GetModuleHandle(std::string_view name);

// The running program's instance handle and the handle of a previous instance of the same
// program on this machine (0 when none runs). Launch fills both before the entry point
// (Kernel::StartInstance). Handles are small nonzero numbers; before StartInstance the current
// instance is 1 and there is no previous one. Instances are found across processes: the machine
// is the host directory of drive C: (a drive C: held in memory is a machine of its own, seen by
// this process only), and a program is its KernelConfig::programName, matched without regard
// to case.
HINSTANCE ThisInstance();
HINSTANCE PreviousInstance();
// A 16-bit variable of the program's data that a later instance may read (the stand-in for
// the instance-data copy): the first instance publishes, for example, its main window handle.
void PublishInstanceData(std::string_view variable, uint16_t value);
// Reads a published variable of a running instance (a previous one, or this one). nullopt when
// none was published or that instance no longer runs.
std::optional<uint16_t> GetInstanceData(HINSTANCE previous, std::string_view variable);

// ---- WIN.INI ----

// WIN.INI is read and written through the file services at WinIniPath(); a missing file reads
// as empty. Sections and keys match without regard to case. A missing section or key gives the
// default (without its trailing blanks). A value loses the blanks around it and one pair of double
// quotes around it. Lines end in CR LF, LF or a CR alone.
// The result is cut to size - 1 characters (size counts the terminator, as the buffer would).
std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t size);
// All key names of the section, in file order (GetProfileString with no key name).
std::vector<std::string> GetProfileKeys(std::string_view section);
// Replaces or creates the key, keeping every other byte of the file (comments, spacing and line
// ends included): an existing key keeps its spelling and what stands before its value, a new key
// goes after the last key line of its section, a new section to the end after a blank line.
// The kernel keeps the write for the run (every read of the run sees it) until FlushProfile
// writes the run's writes together; the file does not change before. Returns false when the file
// cannot be read or is read-only, when it is a link out of its drive, or when the names or the
// value hold a line end or a zero byte (or the section a ']', or the key an '=' or a leading '['
// or ';'), which would change other lines.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);
// Writes the run's writes to WIN.INI in one step, all of them or none: the file is replaced whole
// (a new file beside it renamed over it), a missing file is created. It holds the lock of the
// directory that holds the file from its read to its rename and applies the writes to the file
// as it is then, so that runs at once each keep their keys. Launch calls it when a program's run
// succeeded (and drops the writes of a run that did not). The writes are gone after the call;
// false, with ProfileError(), when they could not be written.
bool FlushProfile();
// Drops the run's writes that FlushProfile has not written.
void DiscardProfileWrites();
// Why the last GetProfileString, GetProfileKeys, WriteProfileString or FlushProfile did not do its
// work, in the host's words ("Permission denied", "No space left on device", "File too large ..."):
// empty after one that succeeded or found no file.
std::string ProfileError();
// The DOS path of WIN.INI.
std::string WinIniPath();
// The Windows directory, as "C:\WINDOWS" (no trailing backslash).
std::string GetWindowsDirectory();

// ---- Files a run makes for a while ----

// Temporary files and directories (those of GetTempFileName, partial files and temporary
// directories) are listed for their process in the per-user runtime directory from before they
// exist. A process that ends without removing them (killed) leaves them to the next run of any
// program, which removes the ones still there (RemoveLeftoverFiles); a hang-up, interrupt, quit
// or terminate signal removes a process's files before it ends. What a process that ends by
// itself leaves stays (GetTempFileName's files are the program's to delete).
// Makes a new empty file beside finalPath, named "~" + five base-36 digits of the process id +
// two base-36 digits + ".$$$" (a valid 8.3 name), listed as above, and returns its full DOS path;
// a file is written there and renamed over its final name when complete. nullopt when none
// could be made (dos::LastError() says why).
std::optional<std::string> CreatePartialFile(std::string_view finalPath);
// Makes a new directory of that name (which must be free) as a temporary one, listed as above
// from before it exists: made under a partial name and renamed. False when it cannot be made.
bool MakeTemporaryDirectory(std::string_view path);
// The name CreatePartialFile gives for an owner process id and a number (0 to 1295).
std::string PartialFileName(unsigned long owner, unsigned number);
// Removes the files listed by processes that no longer run. Launch calls it before a program.
void RemoveLeftoverFiles();

// ---- Files by name ----

enum OpenFileStyle : unsigned {
    OF_READ = 0x0000,
    OF_WRITE = 0x0001,
    OF_READWRITE = 0x0002,
    OF_PARSE = 0x0100,   // only fill the full path
    OF_DELETE = 0x0200,  // delete the file
    OF_EXIST = 0x4000,   // test existence: open and close again
    OF_CREATE = 0x1000,  // create or empty
};

struct OFSTRUCT {
    std::string pathName;  // the full DOS path that was opened or found (at most 127 chars)
    uint16_t errorCode = 0;
};

// Opens a file by DOS path. A bare name (no drive, no backslash) that is not in the working
// directory is searched in the Windows directory, then its SYSTEM, then the search path
// (KernelConfig::searchPath; when empty, only the Windows directory and its SYSTEM).
// The access is OF_READ, OF_WRITE or OF_READWRITE. With OF_EXIST the file is closed again and
// 0 is returned when it exists. OF_CREATE creates or empties the file of the name as given
// (no search), opened for reading and writing. OF_DELETE deletes the file of the name as given
// (no search) and returns 0. OF_PARSE only fills pathName and returns 0. On failure:
// HFILE_ERROR, errorCode the DOS error (2: not found); a full path of more than 127
// characters fails with 87.
HFILE OpenFile(std::string_view fileName, OFSTRUCT& of, unsigned style);
// The name search that opens nothing: the full DOS path of the first match, nullopt if none.
std::optional<std::string> SearchFile(std::string_view fileName);

int64_t _lread(HFILE h, std::span<std::byte> buffer);
int64_t _lwrite(HFILE h, std::span<const std::byte> data);
int64_t _llseek(HFILE h, int64_t offset, int origin);  // origin 0, 1 or 2
HFILE _lclose(HFILE h);                                // 0 on success, HFILE_ERROR otherwise

// Makes a new empty file "~PPPXXXX.TMP" (PPP: the prefix's first three characters, upper-cased;
// XXXX: four upper-case hexadecimal digits the platform picks so that the name is new) in the
// temporary directory and returns its full DOS path; nullopt when no file could be made.
// The directory: driveLetter 0 or the drive of the configured temporary directory gives that
// directory (made when missing); another drive gives its "\TEMP" when that exists, else its
// root. A nonzero unique gives the name with that number and makes no file.
std::optional<std::string> GetTempFileName(char driveLetter, std::string_view prefix,
                                           uint16_t unique);
// The configured temporary directory, as "C:\TEMP".
std::string GetTempDirectory();

// ---- Global memory ----

enum GlobalFlags : unsigned {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
};

// Allocates a block of at least bytes; 0 when the heap's limit would be passed.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// The block's bytes while locked; empty for a bad handle. Locks nest.
std::span<std::byte> GlobalLock(HGLOBAL h);
// Undoes one lock; false for a bad handle or a block that is not locked.
bool GlobalUnlock(HGLOBAL h);
// 0 on success, the handle otherwise: a bad handle, or a locked block (its bytes are still lent
// out, so it stays until it is unlocked).
HGLOBAL GlobalFree(HGLOBAL h);
std::size_t GlobalSize(HGLOBAL h);
// The largest block that could be allocated now (the limit minus what is in use;
// 0xFFFFFFFF when unlimited). Nothing moves or is discarded.
std::size_t GlobalCompact(std::size_t minFree);
std::span<std::byte> GlobalWire(HGLOBAL h);
bool GlobalUnWire(HGLOBAL h);

// Owns a global block; frees it when it goes out of scope.
class GlobalBlock {
  public:
    GlobalBlock() = default;
    GlobalBlock(unsigned flags, std::size_t bytes) : h_(GlobalAlloc(flags, bytes)) {}
    ~GlobalBlock() { reset(); }
    GlobalBlock(GlobalBlock&& o) noexcept : h_(o.h_) { o.h_ = 0; }
    GlobalBlock& operator=(GlobalBlock&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.h_;
            o.h_ = 0;
        }
        return *this;
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    explicit operator bool() const { return h_ != 0; }
    HGLOBAL get() const { return h_; }
    void reset() {
        if (h_ != 0) {
            GlobalFree(h_);
            h_ = 0;
        }
    }

  private:
    HGLOBAL h_ = 0;
};

// Locks a block for a scope.
class GlobalLocked {
  public:
    explicit GlobalLocked(HGLOBAL h) : h_(h), bytes_(GlobalLock(h)) {}
    ~GlobalLocked() {
        if (!bytes_.empty()) {
            GlobalUnlock(h_);
        }
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    std::span<std::byte> bytes() const { return bytes_; }
    explicit operator bool() const { return !bytes_.empty(); }

  private:
    HGLOBAL h_;
    std::span<std::byte> bytes_;
};

// ---- The kernel of one machine ----

struct KernelConfig {
    uint16_t version = 0x0A03;         // 3.10
    bool runtime = false;              // no MSDOS module
    std::vector<std::string> modules;  // further loaded modules
    std::string windowsDirectory = "C:\\WINDOWS";
    std::vector<std::string> searchPath;  // empty: the Windows directory and its SYSTEM
    std::string tempDirectory = "C:\\TEMP";
    std::optional<std::size_t> memoryLimit;  // bytes the global heap may hold
    std::string programName;                 // the running program, for the instance rule
    std::vector<std::pair<std::string, std::string>> values;  // given by name (--set)
    platform::RunObserver* observer = nullptr;  // told what the run does (run_report.h)
};

class Kernel {
  public:
    explicit Kernel(KernelConfig config);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    const KernelConfig& config() const;
    // Claims the instance of programName on this machine (the drive C: host directory keys the
    // machine; a drive C: held in memory is one of its own, its instances kept in the process);
    // sets ThisInstance and PreviousInstance. Returns false on a host failure.
    bool StartInstance();

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace win
