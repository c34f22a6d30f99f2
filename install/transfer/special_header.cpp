/*
 * Reads the fixed header from the front of a special file and measures the file through the same
 * handle. The caller's header is written only once all eight bytes have arrived, so a failed call
 * leaves it as it was.
 */
#include "install/transfer/special_header.h"

#include <algorithm>
#include <span>

#include "install/script/messages.h"
#include "platform/dos/dos.h"

namespace install {

namespace {}  // namespace

int ReadSpecialHeader(ScriptState& s, std::string_view path, SpecialHeader& header) {
    dos::File in(dos::Open(path, dos::kRead));
    if (!in) {
        ReportError(s, ErrorCode::CannotOpenInput, {path});
        return 0;
    }
    std::array<std::byte, kSpecialHeaderBytes> raw{};
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the rest is requested until the array is
    // full.
    while (got < raw.size()) {
        const int64_t n = dos::Read(in.get(), std::span(raw).subspan(got));
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < raw.size()) {
        in.reset();
        ReportError(s, ErrorCode::ReadFailed, {path});
        return 0;
    }
    std::transform(raw.begin(), raw.end(), header.bytes.begin(),
                   [](std::byte b) { return static_cast<uint8_t>(b); });
    const int64_t length = dos::Length(in.get());
    // A negative length becomes 0, and one past 32 bits becomes 4294967295.
    header.packedLength =
        static_cast<uint32_t>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(UINT32_MAX)));
    return 1;
}

}  // namespace install
