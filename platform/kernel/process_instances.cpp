/*
 * Keeps one table for the whole process of the slots each program has running and the variables
 * each slot has published. Claim adds a slot with no variables, Publish and Read work only on a
 * claimed slot, and Release drops the slot with its variables. Each of them holds the table's lock
 * until it returns.
 */
#include "platform/kernel/process_instances.h"

#include <mutex>

namespace win::process_instances {

namespace {

// Per program, its running slots and what each published. Threads of the process may run
// machines of their own, so the table is shared under a lock.
struct Table {
    std::mutex lock;
    std::map<Program, std::map<uint16_t, std::map<std::string, uint16_t>>> running;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

uint16_t Claim(const Program& program, uint16_t maxSlots, uint16_t& previous) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto& slots = table.running[program];
    // Taken before the new slot goes in, so it cannot name the caller's own. The map is ordered:
    // with slots 1 and 3 running, previous becomes 1 and the claim returns 2.
    previous = slots.empty() ? 0 : slots.begin()->first;
    for (uint16_t slot = 1; slot <= maxSlots; ++slot) {
        if (!slots.contains(slot)) {
            slots.emplace(slot, std::map<std::string, uint16_t>{});
            return slot;
        }
    }
    // The operator[] above adds an entry even when maxSlots is 0; dropping it keeps programs
    // without slots out of the table.
    if (slots.empty()) {
        table.running.erase(program);
    }
    return 0;
}

void Release(const Program& program, uint16_t slot) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.running.find(program);
    if (it == table.running.end()) {
        return;
    }
    it->second.erase(slot);
    if (it->second.empty()) {
        table.running.erase(it);
    }
}

void Publish(const Program& program, uint16_t slot, const std::map<std::string, uint16_t>& values) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.running.find(program);
    // Checked first because operator[] would otherwise create the slot and make a released one
    // count as running.
    if (it != table.running.end() && it->second.contains(slot)) {
        it->second[slot] = values;
    }
}

std::optional<uint16_t> Read(const Program& program, uint16_t slot, std::string_view variable) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.running.find(program);
    if (it == table.running.end()) {
        return std::nullopt;
    }
    auto running = it->second.find(slot);
    if (running == it->second.end()) {
        return std::nullopt;
    }
    auto value = running->second.find(std::string(variable));
    return value == running->second.end() ? std::nullopt : std::optional<uint16_t>(value->second);
}

}  // namespace win::process_instances
