// Helper of run.py, which compares the unpacker with a peer decoder of 12-bit LZW streams.
//   unpacker_bench pack INPUT OUTPUT   writes the packed stream of INPUT (no special header)
//   unpacker_bench decode INPUT        decodes a packed stream to standard output, block by
//                                      block through a 32,767-byte buffer, as the installer does
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

// The whole file, in a buffer that is not cleared first (the decoder's own work is measured).
std::unique_ptr<uint8_t[]> ReadFile(const char* path, size_t& size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return nullptr;
    }
    size = static_cast<size_t>(in.tellg());
    auto data = std::make_unique_for_overwrite<uint8_t[]>(size);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size));
    return in ? std::move(data) : nullptr;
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

int Decode(const char* path) {
    size_t size = 0;
    const auto stream = ReadFile(path, size);
    if (!stream) {
        std::cerr << "unpacker_bench: cannot read " << path << "\n";
        return 1;
    }
    lzw::LzwDecoder decoder;
    constexpr size_t kTransferBufferSize = 32767;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kTransferBufferSize);
    std::span<const uint8_t> input(stream.get(), size);
    for (;;) {
        const lzw::DecodeStep step =
            decoder.Decode(input, true, std::span<uint8_t>(buffer.get(), kTransferBufferSize));
        input = input.subspan(step.consumed);
        if (!WriteAll(STDOUT_FILENO, buffer.get(), step.produced)) {
            std::cerr << "unpacker_bench: write failed\n";
            return 1;
        }
        if (step.status == lzw::DecodeStatus::Done) {
            return 0;
        }
        if (step.status != lzw::DecodeStatus::OutputFull) {
            std::cerr << "unpacker_bench: damaged or truncated stream\n";
            return 1;
        }
    }
}

int Pack(const char* from, const char* to) {
    size_t size = 0;
    const auto data = ReadFile(from, size);
    if (!data) {
        std::cerr << "unpacker_bench: cannot read " << from << "\n";
        return 1;
    }
    const std::vector<uint8_t> stream =
        instpack::PackStream(std::span<const uint8_t>(data.get(), size));
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()),
              static_cast<std::streamsize>(stream.size()));
    return out ? 0 : 1;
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
    std::cerr << "usage: unpacker_bench pack INPUT OUTPUT | unpacker_bench decode INPUT\n";
    return 2;
}
