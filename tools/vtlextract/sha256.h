// SHA-256 checksums of files, by libcrypto.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vtlextract {

// The checksum in lower-case hex of a file read through the current machine's file services;
// empty when it cannot be read.
std::string Sha256OfDosFile(std::string_view path);

}  // namespace vtlextract
