/*
 * Builds complete special files in memory: a payload is laid out, packed where the type asks for
 * it, and put behind an encoded header. The expandedSize in a header counts unpacked content
 * bytes, without member lists or inner headers. The kinds of list archive differ in where packing
 * happens: nowhere, over a whole inner archive, or on each member separately.
 */
#include "tools/instpack/special_file.h"

#include <algorithm>

#include "tools/instpack/lzw_encoder.h"

namespace instpack {

namespace {

Bytes WithHeader(const SpecialHeader& header, std::span<const uint8_t> data) {
    const auto head = header.Bytes();
    Bytes out(kHeaderSize + data.size());
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(data.begin(), data.end(), out.begin() + kHeaderSize);
    return out;
}

uint32_t TotalSize(const std::vector<ArchiveMember>& members) {
    uint64_t total = 0;
    for (const ArchiveMember& m : members) {
        total += m.data.size();
    }
    return static_cast<uint32_t>(total);
}

}  // namespace

Bytes MakePackedFile(std::span<const uint8_t> data) {
    SpecialHeader h;
    h.type = kPackedFile;
    h.compression = kCompressionLzw;
    h.expandedSize = static_cast<uint32_t>(data.size());
    return WithHeader(h, PackStream(data));
}

Bytes MakeListArchive(uint8_t type, const std::vector<ArchiveMember>& members) {
    SpecialHeader h;
    h.type = type;
    h.expandedSize = TotalSize(members);
    if (type == kListArchive) {
        return WithHeader(h, ListArchiveData(members));
    }
    h.compression = kCompressionLzw;
    if (type == kPackedListArchive) {
        // The stream packs a whole list archive with its own header, marked as uncompressed, so
        // unpacking it gives a complete file of type kListArchive.
        SpecialHeader inner = h;
        inner.type = kListArchive;
        inner.compression = 0;
        return WithHeader(h, PackStream(WithHeader(inner, ListArchiveData(members))));
    }
    // Each member becomes a packed file of its own, so the member list gives packed sizes
    // including that header, while h.expandedSize keeps the unpacked total.
    std::vector<ArchiveMember> packed;
    packed.reserve(members.size());
    for (const ArchiveMember& m : members) {
        packed.push_back({m.name, MakePackedFile(m.data)});
    }
    return WithHeader(h, ListArchiveData(packed));
}

std::vector<Bytes> MakeSegments(uint8_t type, std::span<const uint8_t> data, size_t max_size) {
    Bytes packed;
    std::span<const uint8_t> payload = data;
    if (type == kSplitPackedFile) {
        packed = PackStream(data);
        payload = packed;
    }
    // max_size must be greater than kHeaderSize, since chunk is the divisor below.
    const size_t chunk = max_size - kHeaderSize;
    // Rounds up: 250 payload bytes with a chunk of 100 give (250 + 99) / 100 = 3 segments, of 100,
    // 100 and 50 bytes. An empty payload still gets one segment, a bare header.
    const size_t count = std::max<size_t>(1, (payload.size() + chunk - 1) / chunk);
    if (count > static_cast<size_t>(kMaxSegments)) {
        return {};
    }
    std::vector<Bytes> segments;
    for (size_t n = 0; n < count; ++n) {
        SpecialHeader h;
        h.type = type;
        h.segment = static_cast<uint8_t>(n | (n + 1 == count ? kLastSegmentBit : 0));
        h.compression = type == kSplitPackedFile ? kCompressionLzw : 0;
        // Every segment repeats the size of the whole unpacked data, not of its own part.
        h.expandedSize = static_cast<uint32_t>(data.size());
        const size_t from = n * chunk;
        segments.push_back(
            WithHeader(h, payload.subspan(from, std::min(chunk, payload.size() - from))));
    }
    return segments;
}

}  // namespace instpack
