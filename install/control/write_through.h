// The files and directories an installation put in place, written through to the disk before
// its success is announced, so that a crash or a power loss after "completed" loses none of
// them: the files in batches whose writes the host takes together, the next batch opened while
// one is written, then the directories that name them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

class InstalledTree {
  public:
    // The files opened at once while the next batch waits for the disk.
    static constexpr std::size_t kBatch = 16;

    // A file installed, by its DOS path; one installed twice is written through once.
    void AddFile(std::string_view path);
    // A directory made for the installation (it may stay empty), by its DOS path.
    void AddDirectory(std::string_view path);

    const std::vector<std::string>& files() const { return files_; }
    // The directories whose entries name what was installed: those that hold the files, those
    // made, and every directory above them, deepest first.
    std::vector<std::string> Directories() const;

  private:
    std::vector<std::string> files_;
    std::set<std::string> seen_;
    std::vector<std::string> directories_;
};

// Writes every file of the tree, then its directories, through to the disk. Fails after error 44
// naming the first file or directory that could not be written (a file gone since it was
// installed is left out).
ScriptResult WriteThrough(ScriptState& s, const InstalledTree& tree);

}  // namespace install
