#include "vtlimage/bitmap/convert_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "vtlimage/bitmap/bitmap_layout.h"
#include "vtlimage/bitmap/block_io.h"
#include "vtlimage/bitmap/memory_blocks.h"
#include "vtlimage/bitmap/plane_rows.h"
#include "vtlimage/resources/string_ids.h"

namespace vtlimage {

namespace {

// The files of one conversion: both not open at the start.
struct ConversionFiles {
    dos::File image;
    dos::File temporary;
};

// Shows message n and closes the files; a temporary file that is open is deleted. Returns -1,
// the result of a failed conversion.
int FailConversion(ConversionFiles& files, const MessageReporter& report, int n,
                   std::string_view text, std::string_view temporaryPath) {
    report(n, text);
    files.image.reset();
    if (files.temporary) {
        files.temporary.reset();
        dos::Remove(temporaryPath);
    }
    return -1;
}

// The pixel rows of three or four planes, one plane after another in staged, each plane's rows
// bottom up (as the old image holds them) or top down (reversed as the new image holds them).
void InterleaveAllRows(std::span<const std::byte> staged, const OldBitmap& bitmap,
                       const DerivedSizes& sizes, bool bottomUp, std::span<std::byte> pixels) {
    // Every row at the new row size: as many plane bytes as the row holds pixels for, the rest
    // of the row zero.
    const uint64_t rowPlaneBytes = std::min<uint64_t>(bitmap.widthBytes, sizes.newRowSize / 4);
    const uint64_t padding = sizes.newRowSize - 4 * rowPlaneBytes;
    for (uint64_t r = 0; r < bitmap.height; ++r) {
        const uint64_t from = bottomUp ? bitmap.height - 1 - r : r;
        const auto row = [&](unsigned plane) {
            return staged.subspan(plane * sizes.planeSize + from * bitmap.widthBytes,
                                  rowPlaneBytes);
        };
        const std::span<std::byte> to = pixels.subspan(r * sizes.newRowSize, sizes.newRowSize);
        InterleaveRow(row(0), row(1), row(2),
                      bitmap.planes == 4 ? row(3) : std::span<const std::byte>{},
                      to.first(4 * rowPlaneBytes));
        if (padding > 0) {
            std::fill(to.begin() + static_cast<std::ptrdiff_t>(4 * rowPlaneBytes), to.end(),
                      std::byte{0});
        }
    }
}

// Three or four planes converted in memory in one pass, where the memory holds all planes and
// the pixels at once and the pixels take no less room than the planes: the temporary file gets
// the bytes the two passes below give it, and every failure their message, only without the
// planes staged in the file and read back. Returns 1 when the new image stands in the temporary
// file, -1 after a failure (shown, the files closed and the temporary file deleted), and 0,
// having read and written nothing, when the two passes are to convert the image.
int ConvertPlanesInMemory(ConversionFiles& files, const MessageReporter& report,
                          std::string_view imagePath, std::string_view temporaryPath,
                          const OldBitmap& bitmap, const std::vector<std::byte>& head,
                          const DerivedSizes& sizes, uint64_t memoryAvailable) {
    const uint64_t stagedSize = sizes.planeSize * bitmap.planes;
    std::array<std::byte, kFileHeaderSize> header{};
    if (head.size() < kPrefixSize + kFileHeaderSize) {
        return 0;
    }
    std::copy_n(head.begin() + kPrefixSize, kFileHeaderSize, header.begin());
    const uint64_t pixelsAt = kPrefixSize + FileHeaderBitsOffset(header);
    if (stagedSize > sizes.imageSize || stagedSize + sizes.imageSize > memoryAvailable ||
        pixelsAt != head.size()) {
        return 0;
    }
    // Every byte of both is set before it is used.
    std::optional<Block> planes = AllocateUnfilled(stagedSize);
    // The head and the pixels, written in one piece.
    std::optional<Block> out = planes ? AllocateUnfilled(pixelsAt + sizes.imageSize) : std::nullopt;
    if (!planes || !out) {
        FreeBlock(planes);
        return 0;
    }
    const auto fail = [&](int n, std::string_view text) {
        FreeBlock(planes);
        FreeBlock(out);
        return FailConversion(files, report, n, text, temporaryPath);
    };
    const dos::Handle image = files.image.get();
    const dos::Handle temp = files.temporary.get();
    const auto plane = [&](unsigned p) {
        return planes->bytes().subspan(p * sizes.planeSize, sizes.planeSize);
    };
    // All planes in one piece.
    const uint64_t got = ReadBlock(image, planes->bytes());
    if (got < stagedSize) {
        // The image ends early: the two passes would have written the head and the planes
        // before the one that ends (each reversed) when it came to light.
        if (WriteBlock(temp, head) != head.size()) {
            return fail(MSG_DISK_FULL, "");
        }
        for (unsigned p = 0; p < got / sizes.planeSize; ++p) {
            ReverseRows(plane(p), bitmap.widthBytes, bitmap.height);
            if (WriteBlock(temp, plane(p)) != sizes.planeSize) {
                return fail(MSG_DISK_FULL, "");
            }
        }
        return fail(MSG_NOT_IMAGE, imagePath);
    }
    std::copy(head.begin(), head.end(), out->bytes().begin());
    InterleaveAllRows(planes->bytes(), bitmap, sizes, true, out->bytes().subspan(pixelsAt));
    if (WriteBlock(temp, out->bytes()) != out->size()) {
        return fail(MSG_DISK_FULL, "");
    }
    FreeBlock(planes);
    FreeBlock(out);
    return 1;
}

// The second pass for three or four planes: the planes stand, reversed, in the temporary file
// at the place of the pixel rows; they are read back and replaced by rows of 4-bit pixels.
int InterleaveStagedPlanes(ConversionFiles& files, const MessageReporter& report,
                           std::string_view temporaryPath, const OldBitmap& bitmap,
                           const DerivedSizes& sizes, uint64_t memoryAvailable) {
    const dos::Handle temp = files.temporary.get();
    std::array<std::byte, kFileHeaderSize> header{};
    if (dos::Seek(temp, kPrefixSize, dos::Whence::Begin) < 0 ||
        ReadBlock(temp, header) != header.size()) {
        return FailConversion(files, report, MSG_REREAD_HEADER, temporaryPath, temporaryPath);
    }
    const int64_t pixelsAt = static_cast<int64_t>(kPrefixSize) + FileHeaderBitsOffset(header);
    if (dos::Seek(temp, pixelsAt, dos::Whence::Begin) < 0) {
        return FailConversion(files, report, MSG_REREAD_HEADER, temporaryPath, temporaryPath);
    }

    const uint64_t stagedSize = sizes.planeSize * bitmap.planes;
    if (stagedSize + sizes.imageSize > memoryAvailable) {
        return FailConversion(files, report, MSG_NO_MEMORY, "", temporaryPath);
    }
    std::optional<Block> planes = AllocateUnfilled(stagedSize);
    std::optional<Block> pixels = planes ? AllocateUnfilled(sizes.imageSize) : std::nullopt;
    if (!planes || !pixels) {
        return FailConversion(files, report, MSG_NO_MEMORY, "", temporaryPath);
    }
    if (ReadBlock(temp, planes->bytes()) != stagedSize ||
        dos::Seek(temp, pixelsAt, dos::Whence::Begin) < 0) {
        return FailConversion(files, report, MSG_REREAD_HEADER, temporaryPath, temporaryPath);
    }

    InterleaveAllRows(planes->bytes(), bitmap, sizes, false, pixels->bytes());
    if (WriteBlock(temp, pixels->bytes()) != pixels->size()) {
        return FailConversion(files, report, MSG_DISK_FULL, "", temporaryPath);
    }
    // Staged plane bytes beyond the pixel rows are cut off: the bitmap ends where its file
    // header says.
    if (!dos::SetLength(temp, pixelsAt + static_cast<int64_t>(sizes.imageSize))) {
        return FailConversion(files, report, MSG_DISK_FULL, "", temporaryPath);
    }
    FreeBlock(planes);
    FreeBlock(pixels);
    return 1;
}

// The end of a conversion whose new image stands complete in the temporary file; a file
// written over is cut where the new image ends.
int Staged(ConversionFiles& files, const MessageReporter& report, std::string_view imagePath,
           const TemporaryFile& temporary, StagedImage& staged) {
    const std::string_view temporaryPath = temporary.path;
    if (temporary.rewrite) {
        const int64_t end = dos::Seek(files.temporary.get(), 0, dos::Whence::Current);
        if (end < 0 || !dos::SetLength(files.temporary.get(), end)) {
            return FailConversion(files, report, MSG_DISK_FULL, "", temporaryPath);
        }
    }
    files.image.reset();
    staged.imagePath = imagePath;
    staged.temporaryPath = temporaryPath;
    staged.temporary = std::move(files.temporary);
    return 1;
}

}  // namespace

int StageImageFile(std::string_view imagePath, std::string_view temporaryPath,
                   const MessageReporter& report, uint64_t memoryAvailable, StagedImage& staged) {
    const TemporaryFile temporary{std::string(temporaryPath), false};
    return StageImageFile(
        imagePath, [&temporary](int64_t) { return temporary; }, report, memoryAvailable, staged);
}

int StageImageFile(std::string_view imagePath, const ChooseTemporary& chooseTemporary,
                   const MessageReporter& report, uint64_t memoryAvailable, StagedImage& staged) {
    ConversionFiles files;
    TemporaryFile temporary;
    const std::string& temporaryPath = temporary.path;
    const auto fail = [&](int n, std::string_view text) {
        return FailConversion(files, report, n, text, temporaryPath);
    };

    files.image.reset(dos::Open(imagePath, dos::kRead));
    if (!files.image) {
        return fail(MSG_OPEN_INPUT, imagePath);
    }
    const int64_t length = dos::Length(files.image.get());
    temporary = chooseTemporary(length);
    const unsigned emptied = temporary.rewrite ? 0U : static_cast<unsigned>(dos::kTruncate);
    files.temporary.reset(dos::Open(temporaryPath, dos::kReadWrite | dos::kCreate | emptied));
    if (!files.temporary) {
        return fail(MSG_OPEN_OUTPUT, temporaryPath);
    }
    const dos::Handle image = files.image.get();
    const dos::Handle temp = files.temporary.get();

    // The prefix, the kind word and the BITMAP structure, read in one piece and taken in that
    // order: each is refused as too short where the file ends before it does.
    std::array<std::byte, kOldPixelOffset> start{};
    const uint64_t got = ReadBlock(image, start);
    const auto prefix = std::span(start).first<kPrefixSize>();
    if (got < kPrefixSize || !HasImageSignature(prefix)) {
        return fail(MSG_NOT_IMAGE, imagePath);
    }
    const auto form = std::to_integer<uint8_t>(prefix[kFormOffset]);
    if (form == 1 || form == 2) {
        files.image.reset();
        files.temporary.reset();
        if (!temporary.rewrite) {
            dos::Remove(temporaryPath);
        }
        return 0;
    }
    if (form != kFormOldBitmap) {
        return fail(MSG_UNKNOWN_FORM, "");
    }

    const auto kindWord = std::span(start).subspan<kPrefixSize, kKindSize>();
    if (got < kPrefixSize + kKindSize) {
        return fail(MSG_NOT_IMAGE, imagePath);
    }
    if (std::to_integer<uint8_t>(kindWord[0]) != kPlanarKind) {
        return fail(MSG_NOT_PLANAR, imagePath);
    }
    const auto bitmapBytes = std::span(start).subspan<kPrefixSize + kKindSize, kOldBitmapSize>();
    if (got < kOldPixelOffset) {
        return fail(MSG_NOT_IMAGE, imagePath);
    }
    const OldBitmap bitmap = ParseOldBitmap(bitmapBytes);
    const std::optional<ImageKind> kind = FindImageKind(bitmap.planes, bitmap.bitsPixel);
    if (!kind) {
        return fail(MSG_BITS_PER_PIXEL, "");
    }
    const DerivedSizes sizes = ComputeSizes(bitmap, *kind);

    // A bitmap whose rows cannot hold its width, or whose planes the file does not hold, is not
    // a valid image; refused before any memory is taken for it.
    const uint64_t dataSize = sizes.planeSize * bitmap.planes;
    if (static_cast<uint64_t>(bitmap.widthBytes) * 8 < bitmap.width || length < 0 ||
        static_cast<uint64_t>(length) < kOldPixelOffset + dataSize) {
        return fail(MSG_NOT_IMAGE, imagePath);
    }

    const std::vector<std::byte> head = BuildNewImageHead(bitmap, *kind, sizes);
    if (bitmap.planes > 1) {
        const int inMemory = ConvertPlanesInMemory(files, report, imagePath, temporaryPath, bitmap,
                                                   head, sizes, memoryAvailable);
        if (inMemory < 0) {
            return -1;
        }
        if (inMemory > 0) {
            return Staged(files, report, imagePath, temporary, staged);
        }
    }

    // A monochrome image whose padded rows are not the new row size is rewritten row by row.
    const bool refitRows = bitmap.planes == 1 && sizes.paddedWidthBytes != sizes.newRowSize;
    if (sizes.paddedPlaneSize + (refitRows ? sizes.imageSize : 0) > memoryAvailable) {
        return fail(MSG_NO_MEMORY, "");
    }
    std::optional<Block> block = AllocateBlock(sizes.paddedPlaneSize);
    std::optional<Block> rows = refitRows ? AllocateBlock(sizes.imageSize) : Block{};
    if (!block || !rows) {
        return fail(MSG_NO_MEMORY, "");
    }

    if (WriteBlock(temp, head) != head.size()) {
        return fail(MSG_DISK_FULL, "");
    }

    for (unsigned plane = 0; plane < bitmap.planes; ++plane) {
        const std::span<std::byte> data = block->bytes().first(sizes.planeSize);
        if (ReadBlock(image, data) != data.size()) {
            return fail(MSG_NOT_IMAGE, imagePath);
        }
        ReverseRows(data, bitmap.widthBytes, bitmap.height);
        std::span<const std::byte> out = data;
        if (bitmap.planes == 1 && !refitRows) {
            SpreadRows(block->bytes(), bitmap.widthBytes, bitmap.height);
            out = block->bytes().first(sizes.paddedPlaneSize);
        } else if (refitRows) {
            const std::size_t keep = std::min<std::size_t>(bitmap.widthBytes, sizes.newRowSize);
            for (std::size_t r = 0; r < bitmap.height; ++r) {
                std::copy_n(
                    data.begin() + static_cast<std::ptrdiff_t>(r * bitmap.widthBytes), keep,
                    rows->bytes().begin() + static_cast<std::ptrdiff_t>(r * sizes.newRowSize));
            }
            out = rows->bytes();
        }
        if (WriteBlock(temp, out) != out.size()) {
            return fail(MSG_DISK_FULL, "");
        }
    }
    FreeBlock(block);
    FreeBlock(rows);

    if (bitmap.planes > 1 &&
        InterleaveStagedPlanes(files, report, temporaryPath, bitmap, sizes, memoryAvailable) < 0) {
        return -1;
    }

    return Staged(files, report, imagePath, temporary, staged);
}

int PlaceImageFile(StagedImage& staged, const MessageReporter& report, bool flushed,
                   dos::HeldFiles* replaced, bool* kept) {
    ConversionFiles files;
    files.temporary = std::move(staged.temporary);
    const std::string_view imagePath = staged.imagePath;
    const std::string_view temporaryPath = staged.temporaryPath;
    // The data is written through before the file takes the image's place: after a crash of the
    // machine the image is either the old one or the whole new one.
    const bool written = flushed || dos::Flush(files.temporary.get());
    if (!dos::Close(files.temporary.release()) || !written) {
        dos::Remove(temporaryPath);
        return FailConversion(files, report, MSG_DISK_FULL, "", temporaryPath);
    }
    // The finished file takes the image file's place in one step. A read-only image file
    // (which refuses that, changing nothing) is made writable first.
    const auto replace = [&] {
        if (replaced != nullptr && kept != nullptr) {
            return dos::Replace(temporaryPath, imagePath, *replaced, *kept);
        }
        return replaced != nullptr ? dos::Replace(temporaryPath, imagePath, *replaced)
                                   : dos::Replace(temporaryPath, imagePath);
    };
    if (replace()) {
        return 1;
    }
    const bool wasReadOnly = dos::IsReadOnly(imagePath);
    if (wasReadOnly && !dos::SetReadOnly(imagePath, false)) {
        dos::Remove(temporaryPath);
        return FailConversion(files, report, MSG_REMOVE_OLD, imagePath, temporaryPath);
    }
    if (!wasReadOnly || !replace()) {
        if (wasReadOnly) {
            dos::SetReadOnly(imagePath, true);
        }
        dos::Remove(temporaryPath);
        return FailConversion(files, report, MSG_REMOVE_OLD, imagePath, temporaryPath);
    }
    return 1;
}

int ConvertImageFile(std::string_view imagePath, std::string_view temporaryPath,
                     const MessageReporter& report, uint64_t memoryAvailable) {
    StagedImage staged;
    const int result = StageImageFile(imagePath, temporaryPath, report, memoryAvailable, staged);
    return result == 1 ? PlaceImageFile(staged, report, false) : result;
}

}  // namespace vtlimage
