// A machine for the special-file tests: drive C: (the destination, with C:\TEMP for temporary
// files) and drive A: (the diskette) in fresh host directories, a kernel, the installer's
// resources, a front end that records every box, and a message pump that can cancel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/script/script_state.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/split_files.h"
#include "tests/support/machine/test_machine.h"

namespace install::testing {

using Bytes = std::vector<uint8_t>;

struct MachineOptions {
    std::optional<uint64_t> freeOnC;  // bytes free on C: at start; none: no limit
    std::optional<std::size_t> memoryLimit;
};

class SpecialMachine {
  public:
    explicit SpecialMachine(MachineOptions options = {});
    ~SpecialMachine();
    SpecialMachine(const SpecialMachine&) = delete;
    SpecialMachine& operator=(const SpecialMachine&) = delete;

    // Writes a file on a drive ('A' or 'C'); the name is relative to the drive's root.
    void Put(char drive, std::string_view name, std::span<const uint8_t> bytes) const;
    void Put(char drive, std::string_view name, std::string_view bytes) const;
    // The bytes of a file, or nothing when it does not exist.
    std::optional<Bytes> Get(char drive, std::string_view name) const;
    // Every file and directory on a drive, relative paths with '/' separators, sorted.
    std::vector<std::string> Tree(char drive) const;
    // Entries of C:\TEMP.
    std::vector<std::string> TempEntries() const;
    std::filesystem::path HostPath(char drive) const;

    TransferContext& context() { return context_; }
    ScriptState& script() { return *script_; }
    SplitState split;
    std::vector<std::string> BoxTexts() const;

    // The pump: runs `during` (when set) and answers 1 from the cancelAfter-th run on.
    std::function<void()> during;
    int cancelAfter = -1;
    int pumps = 0;

  private:
    std::filesystem::path root_;
    vt::testing::AnsweringFrontEnd recorder_;
    vt::testing::TestMachine machine_;
    std::unique_ptr<ScriptState> script_;
    TransferState buffer_;
    TransferContext context_;
};

// A file record for the messages: its source name.
FileRecord RecordNamed(std::string_view source);
Bytes ToBytes(std::string_view text);
// An 8-byte special header followed by data.
Bytes WithHeader(uint8_t version, uint8_t type, uint8_t segment, uint8_t compression,
                 std::span<const uint8_t> data);
// A packed stream of 12-bit codes, most significant bit first, padded with zero bits.
Bytes CodeStream(const std::vector<int>& codes);

}  // namespace install::testing
