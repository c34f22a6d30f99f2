/*
 * Compares the head of a file with the known signatures, over six bytes for the exact 1.0 test and
 * over five for the version tests.
 */
#include "vtlconv1/formats/signature.h"

#include <algorithm>

namespace vtlconv1 {

namespace {

bool SameBytes(std::span<const std::byte> head, const Signature& signature, std::size_t count) {
    // The size test comes first, so a short head fails instead of being read past its end.
    return head.size() >= count &&
           std::equal(head.begin(), head.begin() + count, signature.begin());
}

}  // namespace

bool IsSignature10(std::span<const std::byte> head) {
    return SameBytes(head, SIGNATURE_10, kSignatureSize);
}

bool HasVersion10(std::span<const std::byte> head) {
    return SameBytes(head, SIGNATURE_10, kSignatureSize - 1);
}

bool HasVersion11(std::span<const std::byte> head) {
    return SameBytes(head, SIGNATURE_11, kSignatureSize - 1);
}

}  // namespace vtlconv1
