// Helper of run.py, which compares the unpacker with a peer decoder of 12-bit LZW streams.
//   unpacker_bench pack INPUT OUTPUT   writes the packed stream of INPUT (no special header)
//   unpacker_bench decode INPUT        decodes a packed stream to standard output, as the
//                                      installer unpacks a file
// It does its I/O with plain system calls and is linked statically, so that a run costs little
// more than the decoding itself, as for the peer, a small C program.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "install/transfer/unpack_file.h"
#include "install/transfer/unpacker/lzw_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

void Complain(std::string_view what, std::string_view path = {}) {
    std::string message = "unpacker_bench: ";
    message.append(what);
    if (!path.empty()) {
        message.append(" ").append(path);
    }
    message.append("\n");
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message.data(), message.size());
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// The whole file, in a buffer that is not cleared first (the decoder's own work is measured).
std::unique_ptr<uint8_t[]> ReadFile(const char* path, size_t& size) {
    const Descriptor in(open(path, O_RDONLY));
    if (in.get() < 0) {
        return nullptr;
    }
    const off_t end = lseek(in.get(), 0, SEEK_END);
    if (end < 0 || lseek(in.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    size = static_cast<size_t>(end);
    auto data = std::make_unique_for_overwrite<uint8_t[]>(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(in.get(), data.get() + done, size - done);
        if (n <= 0) {
            return nullptr;
        }
        done += static_cast<size_t>(n);
    }
    return data;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Decodes as the installer unpacks a file: the input read in blocks of the installer's size,
// a pause after as many codes as the installer decodes between runs of its message pump, and
// the output gathered in a transfer buffer of 32,767 bytes, written out whenever it is full.
int Decode(const char* path) {
    const Descriptor in(open(path, O_RDONLY));
    if (in.get() < 0) {
        Complain("cannot read", path);
        return 1;
    }
    lzw::LzwDecoder decoder;
    constexpr size_t kTransferBufferSize = 32767;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kTransferBufferSize);
    const std::span<uint8_t> output(buffer.get(), kTransferBufferSize);
    uint8_t input[install::kUnpackInputBlock];
    size_t inBegin = 0;
    size_t inEnd = 0;
    bool inputEnds = false;
    size_t held = 0;
    uint32_t untilPause = install::kUnpackCodesPerPump;
    for (;;) {
        const lzw::DecodeStep step =
            decoder.DecodeAfter(std::span<const uint8_t>(input + inBegin, inEnd - inBegin),
                                inputEnds, output, held, untilPause);
        inBegin += step.consumed;
        held += step.produced;
        untilPause -= step.codes;
        if (untilPause == 0) {
            untilPause = install::kUnpackCodesPerPump;
        }
        switch (step.status) {
            case lzw::DecodeStatus::Paused:
                continue;
            case lzw::DecodeStatus::NeedInput: {
                std::memmove(input, input + inBegin, inEnd - inBegin);
                inEnd -= inBegin;
                inBegin = 0;
                const ssize_t n = read(in.get(), input + inEnd, sizeof input - inEnd);
                if (n < 0) {
                    Complain("cannot read", path);
                    return 1;
                }
                inputEnds = n == 0;
                inEnd += static_cast<size_t>(n);
                continue;
            }
            case lzw::DecodeStatus::OutputFull:
            case lzw::DecodeStatus::Done:
                if (!WriteAll(STDOUT_FILENO, buffer.get(), held)) {
                    Complain("write failed");
                    return 1;
                }
                held = 0;
                if (step.status == lzw::DecodeStatus::Done) {
                    return 0;
                }
                continue;
            default:
                Complain("damaged or truncated stream");
                return 1;
        }
    }
}

int Pack(const char* from, const char* to) {
    size_t size = 0;
    const auto data = ReadFile(from, size);
    if (!data) {
        Complain("cannot read", from);
        return 1;
    }
    const std::vector<uint8_t> stream =
        instpack::PackStream(std::span<const uint8_t>(data.get(), size));
    const Descriptor out(open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (out.get() < 0 || !WriteAll(out.get(), stream.data(), stream.size())) {
        Complain("cannot write", to);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "decode" && argc == 3) {
        return Decode(argv[2]);
    }
    if (mode == "pack" && argc == 4) {
        return Pack(argv[2], argv[3]);
    }
    Complain("usage: unpacker_bench pack INPUT OUTPUT | unpacker_bench decode INPUT");
    return 2;
}
