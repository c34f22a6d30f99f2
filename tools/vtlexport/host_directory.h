// The files of a data directory on the host, found by name without regard to case as DOS
// found them, and read whole with a bound on their size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtlexport {

// The largest file the exporter reads: far more than any data file of the time held.
inline constexpr std::uintmax_t kMaxFileSize = 16u << 20;

class HostDirectory {
  public:
    explicit HostDirectory(std::filesystem::path dir);
    // The host name of the file of that DOS name; nullopt when there is none.
    std::optional<std::string> Find(const std::string& dosName) const;
    // The file's bytes; nullopt (reason filled) when it cannot be read or is too large.
    std::optional<std::vector<std::byte>> Read(const std::string& hostName,
                                               std::string& reason) const;

  private:
    std::filesystem::path dir_;
    std::map<std::string, std::string> names_;  // upper case -> host name
};

}  // namespace vtlexport
