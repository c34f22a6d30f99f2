// The commands of instpack that work on whole diskettes: writing an image of a directory, and
// listing or extracting the files of any diskette source the installer takes (a directory, a
// raw image, a container image, or an archive of images or of files).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace instpack {

struct CommandResult {
    int status = 0;       // kExitOk, kExitFailed or kExitUsage
    std::string message;  // the failure, without the program's name
};

// --image SIZE OUTPUT DIR [--label TEXT]
CommandResult ImageCommand(const std::vector<std::string>& args, std::ostream& out);
// --files SOURCE
CommandResult FilesCommand(const std::vector<std::string>& args, std::ostream& out);
// --extract SOURCE DEST
CommandResult ExtractCommand(const std::vector<std::string>& args, std::ostream& out);

}  // namespace instpack
