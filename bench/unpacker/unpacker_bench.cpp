// Helper of run.sh, which compares the unpacker with a peer decoder of 12-bit LZW streams.
//   unpacker_bench pack INPUT OUTPUT   writes the packed stream of INPUT (no special header)
//   unpacker_bench decode INPUT        decodes a packed stream to standard output, block by
//                                      block through a 32,767-byte buffer, as the installer does
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    out.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(in);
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
    std::vector<uint8_t> stream;
    if (!ReadFile(path, stream)) {
        std::cerr << "unpacker_bench: cannot read " << path << "\n";
        return 1;
    }
    lzw::LzwDecoder decoder;
    std::vector<uint8_t> buffer(32767);
    std::span<const uint8_t> input(stream);
    for (;;) {
        const lzw::DecodeStep step = decoder.Decode(input, true, buffer);
        input = input.subspan(step.consumed);
        if (!WriteAll(STDOUT_FILENO, buffer.data(), step.produced)) {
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
    std::vector<uint8_t> data;
    if (!ReadFile(from, data)) {
        std::cerr << "unpacker_bench: cannot read " << from << "\n";
        return 1;
    }
    const std::vector<uint8_t> stream = instpack::PackStream(data);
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
