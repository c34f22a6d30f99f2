/*
 * Puts a callback into the installer state for the time of one copy. For each file the callback is
 * told of, it adds the full path to the installed tree and reports the file with its source,
 * label, type and size.
 */
#include "install/control/installed_files.h"

#include <cstdint>
#include <optional>

#include "install/transfer/special_header.h"
#include "platform/dos/dos.h"
#include "platform/kernel/run_report.h"

namespace install {

namespace {

// Gives 0 for a file that cannot be opened or measured, as for an empty one.
uint64_t SizeOf(std::string_view path) {
    dos::File file(dos::Open(path, dos::kRead));
    const int64_t length = file ? dos::Length(file.get()) : -1;
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The full DOS form of a source, whose last name may be a pattern ("A:EXAMPLES\*.TXT" gives
// "A:\EXAMPLES\*.TXT").
std::string FullSource(std::string_view source) {
    if (std::optional<std::string> full = dos::FullPath(source)) {
        return *full;
    }
    // The whole source was refused, so only its directory part is resolved and the last name is
    // put back unchanged. The cut also falls after a colon: "A:*.TXT" is split into "A:" and
    // "*.TXT".
    const std::size_t cut = source.find_last_of("\\:");
    if (cut == std::string_view::npos) {
        return std::string(source);
    }
    std::optional<std::string> directory = dos::FullPath(source.substr(0, cut + 1));
    if (!directory) {
        return std::string(source);
    }
    if (directory->back() != '\\') {
        *directory += '\\';
    }
    return *directory + std::string(source.substr(cut + 1));
}

}  // namespace

InstalledFileReports::InstalledFileReports(InstallerState& st, std::string_view source,
                                           std::string_view diskette)
    : st_(st), source_(FullSource(source)), diskette_(diskette) {
    // The callback holds this object's address, so the destructor must remove it. It clears the
    // sink and restores no earlier one, so two of these objects must not overlap on one state.
    st_.installedFiles = [this](std::string_view destination, uint8_t specialType) {
        std::string full = dos::FullPath(destination).value_or(std::string(destination));
        st_.installed.AddFile(full);
        platform::ReportFileInstalled(platform::FileInstalled{
            full, source_, diskette_, std::string(SpecialFileTypeName(specialType)),
            SizeOf(destination)});
    };
}

InstalledFileReports::~InstalledFileReports() {
    st_.installedFiles = {};
}

}  // namespace install
