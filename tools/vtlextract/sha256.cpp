/*
 * Hashes a DOS file piece by piece through libcrypto and returns the digest as hex, or an empty
 * string at the first step that fails.
 */
#include "tools/vtlextract/sha256.h"

#include <array>
#include <cstddef>
#include <memory>

#include <openssl/evp.h>

#include "platform/dos/dos.h"

namespace vtlextract {

namespace {

// Lets unique_ptr free the context on each early return.
struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string Sha256OfDosFile(std::string_view path) {
    dos::File file(dos::Open(path, dos::kRead));
    if (!file) {
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::array<std::byte, 65536> buffer{};
    for (;;) {
        const int64_t got = dos::Read(file.get(), buffer);
        // A negative count is a failed read and 0 is the end of the file; the digest of a partly
        // read file is never returned.
        if (got < 0) {
            return {};
        }
        if (got == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            return {};
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0xA7 becomes "a7", and the 32 bytes give 64 characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace vtlextract
