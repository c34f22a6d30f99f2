// Reading a diskette set as the installer would install it, into a staging drive and without a
// window: the script on the first diskette read by the installer's script reader, then each
// file record of the chosen directories taken in script order, its diskette inserted, and its
// file copied, unpacked, extracted or joined by the installer's transfer code. Every message
// the installer would have shown in a box becomes the reason of a problem; a record that fails
// does not stop the records after it.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "tools/vtlextract/set_contents.h"

namespace vtlextract {

// The diskette drive the set is read from and the staging drive the files are written to.
inline constexpr char kSetDrive = 'A';
inline constexpr char kStagingDrive = 'C';

struct ReadRequest {
    // A: the diskettes (a diskette drive of the set, or a drive held in memory for one diskette);
    // C: the staging drive (a host directory, or a drive held in memory), empty at the start.
    dos::Config drives;
    // The directories taken, by name, label or key (case ignored); none: all of them, or with
    // defaultChoice those an installation takes by default.
    std::optional<std::set<std::string>> only;
    bool defaultChoice = false;
    bool checksums = false;
    // The decoded files written through to the disk together at the end (before they are
    // renamed into place).
    bool flush = false;
    std::optional<std::size_t> memoryLimit;  // of the global heap the script's tables take
};

// Asks a ReadSet under way to stop: the transfer at hand stops as the installer's does at a
// cancel (deleting what it had written), and no record after it is read. Safe in a signal
// handler.
void RequestStop();
bool StopRequested();
// Lets the next ReadSet run (a program that reads several sets in one process).
void ClearStop();

// Reads the set. A script that cannot be read is a problem of the set (record -1) and leaves
// no directory and no file.
SetContents ReadSet(ReadRequest request);

// Whether a directory answers to a name given by --only: its name, its label (without '&' and
// a final ':') or its key, case ignored.
bool DirectoryMatches(const SetDirectory& directory, std::string_view name);

}  // namespace vtlextract
