// The lines of a list of a run's temporary files (see leftover_files.cpp). A line names a file
// only by the drive it belongs to: the drive's host directory and the path below it, each with
// every byte that is not a printable ASCII character other than '%' (and the blank) written
// as '%' and two hexadecimal digits, so that any name of any length stays one line of words.
//   "<device> <inode> <root> <below>"  a file or directory as made (device and inode)
//   "- <root> <below>"                 a partial file of the list's owner, before it is made
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::leftover {

struct ListedFile {
    bool byName = false;  // a partial file listed before it was made
    dev_t device = 0;
    ino_t inode = 0;
    std::string root;   // the drive's host directory: absolute
    std::string below;  // relative to it, '/'-separated, no "." or ".." or empty part
};

// The line for a file, with its line end.
std::string FormatLine(const ListedFile& file);
// A line (without its end); nullopt when it is not one of the forms above.
std::optional<ListedFile> ParseLine(std::string_view line);
// The files of a list's text: its whole lines (a last line cut short names nothing for sure),
// the malformed ones left out.
std::vector<ListedFile> ParseList(std::string_view text);

}  // namespace win::leftover
