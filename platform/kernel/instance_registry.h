// The running instances of one program on one machine, shared across processes.
//
// A machine is a host directory (the one drive C: stands for). It holds a hidden directory
// ".instances" with, per program, a start lock "<PROGRAM>.lock" and numbered slots: a slot
// "<PROGRAM>.<n>" is taken by the process that holds an flock() on it, for the life of that
// process, and its published variables live beside it in "<PROGRAM>.<n>.dat" (replaced whole
// by rename). An instance handle is its slot number. A process that dies loses its locks, so
// its slot is free again and is taken over by the next instance.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace win {

class InstanceRegistry {
  public:
    // The most instances of one program that can run together.
    static constexpr uint16_t kMaxInstances = 64;

    InstanceRegistry() = default;
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // Claims a slot for programName on the machine of machineDirectory. Returns false on a host
    // failure or when every slot is taken. A second call returns true and changes nothing.
    bool Start(const std::filesystem::path& machineDirectory, std::string_view programName);

    // 1 until Start claims a slot; then the slot's number.
    uint16_t Current() const { return slot_ == 0 ? 1 : slot_; }
    // The lowest-numbered other running instance when Start ran; 0 when none.
    uint16_t Previous() const { return previous_; }

    // Keeps a variable (and, once started, writes it to the slot's data file).
    void Publish(std::string_view variable, uint16_t value);
    // A variable of a running instance (this one included); nullopt when that instance does
    // not run or did not publish it.
    std::optional<uint16_t> Read(uint16_t instance, std::string_view variable) const;

    // The file name a program's files begin with (upper case, host-safe).
    static std::string FileStem(std::string_view programName);
    // The text of a data file and back.
    static std::string FormatData(const std::map<std::string, uint16_t>& values);
    static std::map<std::string, uint16_t> ParseData(std::string_view text);

  private:
    std::filesystem::path SlotPath(uint16_t slot) const;
    std::filesystem::path DataPath(uint16_t slot) const;
    bool WriteData() const;

    std::filesystem::path directory_;  // ".instances" of the machine, once started
    std::string stem_;
    uint16_t slot_ = 0;
    uint16_t previous_ = 0;
    int slotFd_ = -1;
    std::map<std::string, uint16_t> values_;
};

}  // namespace win
