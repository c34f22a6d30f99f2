// The running instances of programs on machines that no other process sees (a drive C: held in
// memory): their slots and published variables, kept in this process. The counterpart of the
// records InstanceRegistry keeps in the runtime directory for machines of host directories.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace win::process_instances {

// A program (its file stem) on a machine (the number of its memory drive C:).
struct Program {
    uint64_t machine = 0;
    std::string stem;
    bool operator<(const Program& other) const {
        return machine != other.machine ? machine < other.machine : stem < other.stem;
    }
};

// Claims the lowest free slot of up to maxSlots; `previous` gets the lowest other running slot
// (0 when none). 0 when every slot is taken.
uint16_t Claim(const Program& program, uint16_t maxSlots, uint16_t& previous);
// Gives a slot back, with its variables.
void Release(const Program& program, uint16_t slot);
// The variables a slot publishes, replaced whole.
void Publish(const Program& program, uint16_t slot, const std::map<std::string, uint16_t>& values);
// A variable of a running slot; nullopt when the slot does not run or did not publish it.
std::optional<uint16_t> Read(const Program& program, uint16_t slot, std::string_view variable);

}  // namespace win::process_instances
