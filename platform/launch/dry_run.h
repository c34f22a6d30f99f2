// A run that changes nothing (--dry-run): every hard-disk drive gets a layer over it that keeps
// the run's changes apart (reads go through to the drive where nothing changed); the host's
// root and every diskette drive are write-protected. At the end what the layers hold against
// the drives tells what the run would have done (the plan). The drives themselves are only read.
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
    // Lays a layer over every hard-disk drive of config (its scratch directory, made only when
    // the layer needs one, under the host's temporary directory and named after this process;
    // those of dry runs that were killed go first) and write-protects the host's root and the
    // diskette drives. false (error filled) when there is no temporary directory.
    bool Prepare(dos::Config& config, std::string& error);
    // Whether a host path lies inside a drive that has a layer (not on the host's root or a
    // diskette, which are only read).
    bool Layered(const std::filesystem::path& host) const;
    // What the run changed in the layers against the drives (with the machine still current).
    Plan Compare() const;

  private:
    std::map<char, std::filesystem::path> real_;  // drive -> host directory
};

}  // namespace launch
