/*
 * Copies one named file, or loops over a wildcard's matches, passing each to CopyOneFile and
 * telling the context only after a result of 1.
 */
#include "install/transfer/matching_files.h"

#include <algorithm>
#include <string>

#include "install/script/files.h"
#include "platform/dos/dos.h"

namespace install {

int CopyMatchingFiles(TransferContext& c, std::string_view source, std::string_view destination,
                      bool newOnly) {
    const std::size_t slash = source.rfind('\\');
    const std::string_view lastName =
        slash == std::string_view::npos ? source : source.substr(slash + 1);
    if (!HasWildcard(lastName)) {
        // Here the destination is the complete file path, and newOnly has no effect.
        const int result = CopyOneFile(c, source, destination, CopyWhole);
        if (result == 1) {
            c.Installed(destination, 0);
        }
        return result == 1 ? 1 : 0;
    }
    // The name position: after the last backslash, or after the drive.
    const std::size_t namePos =
        slash != std::string_view::npos ? slash + 1 : std::min<std::size_t>(2, source.size());
    // For "A:\DOS\*.TXT" the last backslash is at 6, so namePos is 7 and the base "A:\DOS\";
    // "A:*.TXT" gives "A:".
    const std::string sourceBase(source.substr(0, namePos));
    // Names are appended directly, so the destination must already end with a backslash or drive
    // colon.
    const std::string destBase(destination);
    dos::FindData found;
    for (int r = dos::FindFirst(source, 0, found); r == 0; r = dos::FindNext(found)) {
        const std::string from = sourceBase + found.name;
        const std::string to = destBase + found.name;
        if (newOnly && dos::Exists(to)) {
            continue;
        }
        // The first failure ends the loop; files already copied are not undone.
        if (CopyOneFile(c, from, to, CopyWhole) != 1) {
            return 0;
        }
        c.Installed(to, 0);
    }
    return 1;
}

}  // namespace install
