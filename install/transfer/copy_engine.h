// The copy engine: moves whole files (or their data after the 8-byte special header) and byte
// ranges block by block, each block in one step inside the host's kernel, yielding to the
// message pump after every block as after a read and a write, stopping at a cancel, and deleting
// a destination it could not complete. The transfer buffer is held for the whole copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "install/script/script_state.h"
#include "install/transfer/transfer_buffer.h"
#include "platform/dos/dos.h"

namespace install {

enum CopyMode : uint16_t {
    CopyWhole = 0,      // from offset 0; the destination is created or emptied
    CopyData = 0x44,    // from offset 8; the destination is created or emptied
    AppendData = 0x55,  // from offset 8; written at the end of an existing destination
};

inline constexpr int64_t kSpecialHeaderSize = 8;

// Told of each file of the installation that is complete: its DOS path and the type of the
// special file it came from (0 for a plain copy).
using InstalledFileSink = std::function<void(std::string_view destination, uint8_t specialType)>;

// What a transfer needs of the program: the message services for its errors, the transfer
// buffer, the message pump, which runs the main window's queue and returns cancelRequest, and
// whom to tell of the files installed (empty for other transfers: saving, temporary files).
struct TransferContext {
    ScriptState& script;
    TransferState& buffer;
    std::function<uint16_t()> pump;
    InstalledFileSink installed = {};

    void Installed(std::string_view destination, uint8_t specialType) const {
        if (installed) {
            installed(destination, specialType);
        }
    }
};

// 1 when the whole source (less the header in modes 0x44 and 0x55) has been written, else 0:
// after error 40, 41, 42, 43 or 44, or silently after a cancel. A destination left incomplete
// is deleted. A destination that is the source file itself is left as it is: a whole copy counts
// as done, the other modes are refused with error 41 or 42.
//
// In modes 0 and 0x44 the data goes to a partial file beside the destination (PartialFile),
// renamed over it when complete, so an existing destination is replaced only by a whole new one;
// mode 0x55 appends to the destination itself.
int CopyOneFile(TransferContext& c, std::string_view source, std::string_view destination,
                CopyMode mode);
// CopyOneFile's copy into the file `written` itself (created or emptied, or appended to in mode
// 0x55), its messages naming `shown`; `written` is deleted when the copy is not complete.
int CopyToPath(TransferContext& c, std::string_view source, std::string_view written,
               std::string_view shown, CopyMode mode);

// Copies count bytes from the source's position to the destination's position. Returns the
// bytes copied (fewer than count only when the source ends early; the source is then still
// positioned count bytes on), or -1 after error 43 or 44 or a cancel. Opens and closes nothing.
int32_t CopyBytes(TransferContext& c, std::string_view name, dos::Handle source,
                  dos::Handle destination, int32_t count);

// Makes a new, empty directory "~PPPXXXX" in the temporary directory of a drive (0: the
// platform's) and writes its full path, without a trailing backslash, to out. Returns the
// number XXXX, or -1 after error 66.
int MakeTempDirectory(ScriptState& s, char drive, std::string_view prefix, std::string& out);

}  // namespace install
