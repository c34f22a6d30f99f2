// The running instances of one program on one machine, shared across processes.
//
// A machine is a host directory (the one drive C: stands for). Its records live outside the
// drives, in the per-user runtime directory (RuntimeDirectory), in a directory named
// after the real path of the machine (MachineKey). There, per program, a start lock
// "<PROGRAM>.lock" and numbered slots: a slot "<PROGRAM>.<n>" is taken by the process that
// holds an flock() on it, for the life of that process, and its published variables live
// beside it in "<PROGRAM>.<n>.dat" (replaced whole by rename). An instance handle is its slot
// number. A process that dies loses its locks, so its slot is free again and is taken over by
// the next instance. An instance that ends removes its slot; the last one of the machine
// removes the start lock and the machine's directory. A machine that no other process sees (a
// drive C: held in memory) keeps its instances in this process instead (StartInProcess).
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
    // failure, when the runtime directory is unsafe, or when every slot is taken. A second call
    // returns true and changes nothing.
    bool Start(const std::filesystem::path& machineDirectory, std::string_view programName);
    // Claims a slot for programName on a machine only this process sees (machine: the number
    // of its memory drive C:). False when every slot is taken; a second call changes nothing.
    bool StartInProcess(uint64_t machine, std::string_view programName);

    // 1 until Start claims a slot; then the slot's number.
    uint16_t Current() const { return slot_ == 0 ? 1 : slot_; }
    // The lowest-numbered other running instance when Start ran; 0 when none.
    uint16_t Previous() const { return previous_; }

    // Keeps a variable (and, once started, writes it to the slot's data file).
    void Publish(std::string_view variable, uint16_t value);
    // A variable of a running instance (this one included); nullopt when that instance does
    // not run or did not publish it.
    std::optional<uint16_t> Read(uint16_t instance, std::string_view variable) const;

    // Removes the directories of records of machines whose instances all ended without
    // tidying up (killed): every file in them is a lock that no process holds.
    static void RemoveDeadRecords();

    // The file name a program's files begin with (upper case, host-safe).
    static std::string FileStem(std::string_view programName);
    // The text of a data file and back.
    static std::string FormatData(const std::map<std::string, uint16_t>& values);
    static std::map<std::string, uint16_t> ParseData(std::string_view text);
    // The name of a machine's directory of records, from the real path of its host directory:
    // its last component (host-safe, shortened) and a 64-bit hash of the whole path.
    static std::string MachineKey(const std::filesystem::path& realPath);

  private:
    // Names relative to the runtime directory.
    std::string SlotPath(uint16_t slot) const;
    std::string DataPath(uint16_t slot) const;
    bool WriteData() const;
    // Removes this instance's files, and the machine's directory when no instance is left.
    void Finish();

    int runtime_ = -1;                   // the runtime directory's descriptor, once started
    std::string directory_;              // the machine's records there, once started
    std::optional<uint64_t> inProcess_;  // the machine, when its instances are this process's
    std::string stem_;
    uint16_t slot_ = 0;
    uint16_t previous_ = 0;
    int slotFd_ = -1;
    std::map<std::string, uint16_t> values_;
};

}  // namespace win
