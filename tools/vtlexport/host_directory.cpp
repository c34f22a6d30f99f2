/*
 * Maps upper-case names to the host's own spelling once, at construction, and answers lookups from
 * that map. Find turns a DOS name into a host name, which Read then expects; files added later are
 * not found.
 */
#include "tools/vtlexport/host_directory.h"

#include <fstream>
#include <system_error>

#include "platform/ascii/ascii_case.h"

namespace vtlexport {

HostDirectory::HostDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty map instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
        if (e.is_regular_file(ec)) {
            const std::string name = e.path().filename().string();
            // When two names differ only in case, emplace keeps the one met first.
            names_.emplace(ascii::Upper(name), name);
        }
    }
}

std::optional<std::string> HostDirectory::Find(const std::string& dosName) const {
    auto found = names_.find(ascii::Upper(dosName));
    if (found == names_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::vector<std::byte>> HostDirectory::Read(const std::string& hostName,
                                                          std::string& reason) const {
    std::error_code ec;
    const std::filesystem::path path = dir_ / hostName;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        reason = "cannot be read: " + ec.message();
        return std::nullopt;
    }
    // Checked before the buffer is allocated.
    if (size > kMaxFileSize) {
        reason = "is larger than any data file (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well as a file that shrank after its size was taken.
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        reason = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace vtlexport
