// Work on untrusted input done in a child process that is confined before it reads a byte of
// that input: it may open no file but its input (where the kernel has Landlock; elsewhere any
// for reading only), and none at all once it says it has what it needs, with every descriptor
// but its input's closed; read; write to the pipe back to the parent (its standard output and
// error go to /dev/null); take and give back memory; and end. Any other system call ends it at
// once. Resource limits bound its memory, its processor time and what it may write to files
// (nothing), and the parent bounds how long it runs and how much it sends back. A fault there,
// a forbidden call or a limit reached ends the child alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dos::image {

struct ConfinedLimits {
    uint64_t memoryBytes = uint64_t{256} << 20;  // address space beyond what it starts with
    unsigned cpuSeconds = 5;
    int milliseconds = 20'000;  // from start to end
    uint64_t outputBytes = 0;   // the most it may send back
};

struct ConfinedRun {
    enum class End {
        Finished,  // ended with status 0; output is what it sent
        Failed,    // ended with another status
        Stopped,   // killed: a fault, a forbidden call, a limit, too long or too much output
        NotStarted,
    };
    End end = End::NotStarted;
    std::vector<std::byte> output;
    std::string why;  // NotStarted: the host's reason
};

// Called by the work, in the child, once it has opened what it needs: from then on opening any
// file stops the child. false when the filter cannot be added (the child should then end).
bool ForbidOpening();

// Runs work(input, out) in a confined child: `input` is the path of its input; `keep` a descriptor
// of it that the child keeps open (the one a path of /proc/self/fd names, and the one file it may
// open; -1 for none), every other one from 3 on is closed; out is the descriptor to write the
// result to; work's return is the child's status (true: 0). prepare runs in the child before it is
// confined (to read what a library reads once, such as its own settings).
ConfinedRun RunConfined(const std::string& input, int keep, const std::function<void()>& prepare,
                        const std::function<bool(const char* input, int out)>& work,
                        const ConfinedLimits& limits);

}  // namespace dos::image
