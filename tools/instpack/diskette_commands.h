// The commands of instpack that work on whole diskettes: writing an image of a directory, and
// listing or extracting the files of any diskette source the installer takes (a directory, a
// raw image, a container image, or an archive of images or of files).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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
// --extract SOURCE DEST [PATH...] [--force]: every file of the source, or those at the PATHs
// (files, or directories and all below them); each keeps its date from the diskette. An
// existing file is not overwritten without --force: nothing is written then.
CommandResult ExtractCommand(const std::vector<std::string>& args, std::ostream& out);

// Whether a host file is a diskette image or an archive that --floppy takes.
bool IsDisketteImageOrArchive(const std::string& path);
// SOURCE:PATH, a file inside a diskette source: the source (an existing host path before a
// colon) and the path after it; nullopt when spec names a host path or no source.
std::optional<std::pair<std::string, std::string>> SplitSourcePath(const std::string& spec);
// The bytes of the file at path inside a source (on the first of its diskettes that has it).
bool ReadSourceFile(const std::string& source, const std::string& path, std::vector<uint8_t>& bytes,
                    std::string& why);

}  // namespace instpack
