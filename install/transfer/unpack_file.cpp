/*
 * Expands an LZW file by feeding a decoder from a small input array and gathering its output in
 * the transfer buffer, which is written out when full and at the end. UnpackFile works in a
 * partial file and renames it on success; UnpackToPath opens the files, obtains the memory and
 * turns the outcome into a message; DecodeStream runs the loop. A nonzero result from the pump
 * cancels the work.
 */
#include "install/transfer/unpack_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "install/script/messages.h"
#include "install/transfer/partial_file.h"
#include "install/transfer/unpacker/lzw_decoder.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/progress.h"

namespace install {

namespace {

constexpr std::size_t kTableBlockBytes = 0x4000;  // each of the two tables
// The most the transfer buffer lends; a smaller lease also works, with more frequent writes.
constexpr int32_t kOutputWanted = 0x7FFF;

static_assert(install::kStaticBufferSize >= lzw::LzwDecoder::kMinOutputSize,
              "the static transfer buffer must hold the longest string");

// The decoder's tables in one movable global block, locked for the whole unpack.
class DecoderBlock {
  public:
    // Asks for the larger of 2 * 16384 = 32768 bytes and the decoder's own size. A failed check
    // leaves decoder_ null, which UnpackToPath reports as a lack of memory.
    DecoderBlock()
        : block_(win::GMEM_MOVEABLE, std::max(2 * kTableBlockBytes, sizeof(lzw::LzwDecoder))) {
        if (!block_) {
            return;
        }
        bytes_ = win::GlobalLock(block_.get());
        // The decoder is constructed directly in the locked bytes, so they must be both large
        // enough and aligned for it.
        if (bytes_.size() < sizeof(lzw::LzwDecoder) ||
            reinterpret_cast<std::uintptr_t>(bytes_.data()) % alignof(lzw::LzwDecoder) != 0) {
            return;
        }
        decoder_ = std::construct_at(reinterpret_cast<lzw::LzwDecoder*>(bytes_.data()));
    }
    ~DecoderBlock() {
        // Destroyed while its bytes are still locked. The unlock depends on bytes_ alone, so it
        // also happens when no decoder was made.
        if (decoder_ != nullptr) {
            std::destroy_at(decoder_);
        }
        if (!bytes_.empty()) {
            win::GlobalUnlock(block_.get());
        }
    }
    DecoderBlock(const DecoderBlock&) = delete;
    DecoderBlock& operator=(const DecoderBlock&) = delete;
    lzw::LzwDecoder* get() const { return decoder_; }

  private:
    win::GlobalBlock block_;
    std::span<std::byte> bytes_;
    lzw::LzwDecoder* decoder_ = nullptr;
};

enum class Outcome { Complete, Cancelled, ReadFailed, WriteFailed, BadStream };

// Writes the bytes held; false when the write falls short.
bool FlushOutput(dos::Handle out, std::span<std::byte> data, std::size_t& count) {
    const std::size_t held = count;
    count = 0;
    if (held == 0) {
        return true;
    }
    return dos::Write(out, data.first(held)) == static_cast<int64_t>(held);
}

// progress: told how much of the packed input has been read.
Outcome DecodeStream(TransferContext& c, lzw::LzwDecoder& decoder, std::span<std::byte> buffer,
                     dos::Handle in, dos::Handle out, platform::FileProgress& progress) {
    uint64_t read = 0;
    std::array<uint8_t, kUnpackInputBlock> input{};
    std::size_t inBegin = 0;
    std::size_t inEnd = 0;
    bool inputEnds = false;
    std::size_t count = 0;  // output bytes held in the buffer
    uint32_t untilPump = kUnpackCodesPerPump;
    uint16_t cancel = 0;
    auto* out_bytes = reinterpret_cast<uint8_t*>(buffer.data());
    decoder.Reset();
    for (;;) {
        // Acted on only after the step before the pump has been handled: a stream that ends in
        // that very step still counts as complete.
        if (cancel != 0) {
            FlushOutput(out, buffer, count);
            return Outcome::Cancelled;
        }
        // The output gathers in the buffer until it is full; strings already in it are copied
        // from there.
        const lzw::DecodeStep step = decoder.DecodeAfter(
            std::span<const uint8_t>(input.data() + inBegin, inEnd - inBegin), inputEnds,
            std::span<uint8_t>(out_bytes, buffer.size()), count, untilPump);
        inBegin += step.consumed;
        count += step.produced;
        // untilPump was the decoder's limit, so this cannot wrap. If 2000 codes are decoded before
        // the input runs out, the next call may take 49.
        untilPump -= step.codes;
        if (untilPump == 0) {
            cancel = c.pump();
            untilPump = kUnpackCodesPerPump;
        }
        switch (step.status) {
            case lzw::DecodeStatus::Done:
                return FlushOutput(out, buffer, count) ? Outcome::Complete : Outcome::WriteFailed;
            case lzw::DecodeStatus::Truncated:
            case lzw::DecodeStatus::Damaged:
                // Output still in the buffer is dropped, since UnpackToPath deletes the file.
                return Outcome::BadStream;
            case lzw::DecodeStatus::OutputFull:
                // The code whose string did not fit stays in the decoder and is decoded again into
                // the emptied buffer. The minimum buffer size ensures that it fits then.
                if (!FlushOutput(out, buffer, count)) {
                    return Outcome::WriteFailed;
                }
                break;
            case lzw::DecodeStatus::NeedInput: {
                if (inputEnds) {
                    return Outcome::BadStream;
                }
                // The decoder takes in all its input before asking for more and keeps a partial
                // code itself, so left comes to 0 and a full 4096 bytes are requested; the move
                // would preserve any remainder.
                const std::size_t left = inEnd - inBegin;
                std::memmove(input.data(), input.data() + inBegin, left);
                inBegin = 0;
                inEnd = left;
                const int64_t n =
                    dos::Read(in, std::as_writable_bytes(std::span(input).subspan(inEnd)));
                if (n < 0) {
                    return Outcome::ReadFailed;
                }
                // End of file is not yet a failure: the decoder is called once more with inputEnds
                // set, and answers Truncated because no whole code is left.
                if (n == 0) {
                    inputEnds = true;
                }
                inEnd += static_cast<std::size_t>(n);
                read += static_cast<uint64_t>(n);
                progress.Done(read);
                break;
            }
            case lzw::DecodeStatus::Paused:
                // The pump has already run above and untilPump has been reloaded.
                break;
        }
    }
}

}  // namespace

int UnpackToPath(TransferContext& c, std::string_view input, std::string_view shownInput,
                 std::string_view written, std::string_view shown, const SpecialHeader& header,
                 bool* outputOpened) {
    // Tested before any file is opened, so an unknown type neither creates nor empties the output.
    if (header.compression() != kCompressionLzw) {
        ReportError(c.script, ErrorCode::UnknownCompression,
                    {shownInput, header.compression() * 256});
        return 0;
    }
    // Until the output is opened a cancel has nothing to delete, hence the plain returns here and
    // after the seek.
    if (c.pump() != 0) {
        return 0;
    }
    dos::File in(dos::Open(input, dos::kRead));
    if (!in) {
        ReportError(c.script, ErrorCode::CannotOpenInput, {shownInput});
        return 0;
    }
    dos::Seek(in.get(), static_cast<int64_t>(kSpecialHeaderBytes), dos::Whence::Begin);
    if (c.pump() != 0) {
        return 0;
    }
    dos::File out(dos::Open(written, dos::kWrite | dos::kCreate | dos::kTruncate));
    if (outputOpened != nullptr) {
        *outputOpened = true;
    }
    if (!out) {
        in.reset();
        ReportError(c.script, ErrorCode::CannotOpenOutput, {shown});
        return 0;
    }

    Outcome outcome = Outcome::Cancelled;
    bool noMemory = false;
    {
        // The lease and the decoder block end with this scope, before any error is reported.
        DecoderBlock decoder;
        if (decoder.get() == nullptr) {
            noMemory = true;
        } else {
            TransferBufferLease buffer(c.buffer, kOutputWanted);
            // The size is 0 when a global block is already lent out; the static buffer passes, as
            // the static_assert guarantees.
            if (buffer.size() < lzw::LzwDecoder::kMinOutputSize) {
                noMemory = true;
            } else {
                // DecodeStream counts from behind the header, so the total leaves it out: 10008
                // bytes on disk give 10000. A file shorter than the header gives 0 instead of
                // wrapping.
                const int64_t packed =
                    dos::Length(in.get()) - static_cast<int64_t>(kSpecialHeaderBytes);
                platform::FileProgress progress(
                    shown, static_cast<uint64_t>(std::max<int64_t>(packed, 0)));
                outcome =
                    DecodeStream(c, *decoder.get(), buffer.bytes(), in.get(), out.get(), progress);
            }
        }
    }
    // Both are closed before the removal below, or before a caller renames the written file.
    in.reset();
    out.reset();
    if (noMemory) {
        ReportError(c.script, ErrorCode::NoMemory);
    } else {
        switch (outcome) {
            case Outcome::Complete:
                return 1;
            case Outcome::Cancelled:
                break;
            case Outcome::ReadFailed:
                ReportError(c.script, ErrorCode::ReadFailed, {shownInput});
                break;
            case Outcome::WriteFailed:
                ReportError(c.script, ErrorCode::DiskFull, {shown});
                break;
            case Outcome::BadStream:
                ReportError(c.script, ErrorCode::BadPackedHeader, {shownInput});
                break;
        }
    }
    // Reached by every failure after the output was opened, the silent cancel included.
    dos::Remove(written);
    return 0;
}

int UnpackFile(TransferContext& c, std::string_view input, std::string_view output,
               const SpecialHeader& header) {
    // In either case no partial file is begun.
    if (header.compression() != kCompressionLzw || !dos::Exists(input)) {
        return UnpackToPath(c, input, input, output, output, header);  // reports what is wrong
    }
    PartialFile partial;
    if (!partial.Begin(output)) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {output});
        return 0;
    }
    bool opened = false;
    if (UnpackToPath(c, input, input, partial.path(), output, header, &opened) != 1) {
        // A cancel before the output is opened keeps an existing output file, while a full disk
        // during decoding removes it.
        if (opened) {
            dos::Remove(output);  // as when the output was written in place
        }
        return 0;
    }
    if (!partial.Commit()) {
        ReportError(c.script, ErrorCode::CannotOpenOutput, {output});
        return 0;
    }
    return 1;
}

}  // namespace install
