// A run that changes nothing (--dry-run): every hard-disk drive is copied into a scratch
// directory of its own and the program runs on the copies; the host's root and every diskette
// drive are write-protected. At the end the copies are compared with the drives to tell what
// the run would have done (the plan), and removed. The drives themselves are only read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace launch {

// What a run would change.
struct Plan {
    struct Entry {
        std::string action;            // "create", "replace", "delete", "mkdir", "rmdir"
        std::string path;              // DOS form, "C:\VNOTES\README.TXT"
        std::optional<uint64_t> size;  // files: the new size (delete: the size it had)
    };
    struct ProfileLine {
        std::string section, key;
        std::optional<std::string> value;  // nullopt: the line would be removed
        std::optional<std::string> was;    // nullopt: the line is new
    };
    std::vector<Entry> entries;             // in path order
    std::vector<ProfileLine> profileLines;  // of every WIN.INI created or replaced
};

// The plan as lines of text: "create C:\VNOTES\README.TXT 1234", "mkdir C:\VNOTES",
// "WIN.INI [section] key=value (was: old)" ("(new)" for a new line; "key removed (was: old)").
std::vector<std::string> PlanText(const Plan& plan);

class DryRun {
  public:
    // The most a drive may hold to be copied.
    static constexpr uint64_t kMaxDriveBytes = 256ull * 1024 * 1024;

    DryRun() = default;
    ~DryRun();  // removes the copies
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;

    // Moves every hard-disk drive of config onto a copy in a new scratch directory (under the
    // host's temporary directory, named after this process; those of dry runs that were killed
    // go first) and write-protects the host's root and the diskette drives.
    // false (error filled, naming the drive) when a drive is too large or cannot be copied.
    bool Prepare(dos::Config& config, std::string& error);
    // A host path inside a drive that was copied, moved to the same place in its copy;
    // nullopt for a path outside them (on the host's root or a diskette, which are only read).
    std::optional<std::filesystem::path> Rebase(const std::filesystem::path& host) const;
    // What the run changed on the copies against the drives.
    Plan Compare() const;
    // Removes the copies (also done at the end of the object).
    void Remove();

  private:
    std::filesystem::path scratch_;
    std::map<char, std::filesystem::path> real_, copy_;  // drive -> host directories
};

}  // namespace launch
