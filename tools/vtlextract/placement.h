// Putting the decoded files of a set in their places under the output directory: by directory
// key or label, or as the DOS paths of an installation (DIR/C/...), each file renamed from the
// staging directory beside them, with its diskette date, never outside the output directory and
// never over an existing file unless asked. The files themselves are written through to the
// disk by the reader (ReadRequest::flush), before they are renamed.
#pragma once

#include <filesystem>

#include "tools/vtlextract/set_contents.h"

namespace vtlextract {

enum class Layout { Directories, Dos };
enum class Collisions { Refuse, Overwrite, Rename };

struct Placement {
    std::filesystem::path directory;  // DIR, absolute
    Layout layout = Layout::Directories;
    Collisions collisions = Collisions::Refuse;
    bool flush = true;  // the directories written through once the files stand in them
};

// A new empty staging directory inside DIR (made with DIR when missing); empty with why.
std::filesystem::path MakeStagingDirectory(const std::filesystem::path& directory,
                                           std::string& why);

// Moves every staged file of the set to its place and fills its output; a file that cannot be
// placed becomes a problem of the set.
void PlaceFiles(SetContents& contents, const Placement& placement);

// The place of a file below DIR in a layout ("/" separators); empty when its name would leave
// DIR.
std::string OutputPath(const SetContents& contents, const SetFile& file, Layout layout);

}  // namespace vtlextract
