// Telling the platform of each file a file record installs (for the run's log): where it went,
// where it came from, the source diskette's label, the kind of special file and its size.
#pragma once

#include <string>
#include <string_view>

#include "install/control/installer_state.h"

namespace install {

// While it lives, the files the state's transfers install are reported as coming from source
// (a path on the diskette, or a directory) on the diskette of that label (empty: none).
class InstalledFileReports {
  public:
    InstalledFileReports(InstallerState& st, std::string_view source, std::string_view diskette);
    ~InstalledFileReports();
    InstalledFileReports(const InstalledFileReports&) = delete;
    InstalledFileReports& operator=(const InstalledFileReports&) = delete;

  private:
    InstallerState& st_;
    std::string source_;
    std::string diskette_;
};

}  // namespace install
