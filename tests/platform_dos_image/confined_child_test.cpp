// The confined child that decodes containers: what it may do it does; anything else stops it,
// and nothing it was refused happens.
#include "platform/dos/image/confined_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform_dos_image/image_tools.h"

namespace dos::image::testing {
namespace {

using End = ConfinedRun::End;

// Runs work in a confined child with 1 MiB of output, 64 MiB of memory and the given processor
// seconds, and returns how it ended and what it wrote to its pipe.
ConfinedRun Confined(const std::string& input, const std::function<bool(const char*, int)>& work,
                     unsigned cpuSeconds = 5) {
    ConfinedLimits limits;
    limits.outputBytes = 1 << 20;
    limits.memoryBytes = uint64_t{64} << 20;
    limits.cpuSeconds = cpuSeconds;
    // An input that cannot be opened is no error here: -1 is handed on, which
    // ProcessorTimeIsBounded relies on with a path that does not exist.
    int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ConfinedRun run = RunConfined(input, fd, nullptr, work, limits);
    if (fd >= 0) {
        ::close(fd);
    }
    return run;
}

// The length is passed along, so zero bytes in the output do not cut the text short.
std::string Text(const std::vector<std::byte>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
std::string Text(const ConfinedRun& run) {
    return Text(run.output);
}

TEST(ConfinedChild, ReadsItsInputAndWritesItsPipe) {
    ImageDir dir;
    WriteFile(dir / "input", "the input's bytes");
    ConfinedRun run = Confined((dir / "input").string(), [](const char* input, int out) {
        ::write(2, "told nowhere\n", 13);  // standard error goes to /dev/null
        // The child opens the path itself, which shows that reading its input by name is allowed
        // under confinement.
        int fd = ::open(input, O_RDONLY);
        char buf[64] = {};
        ssize_t n = fd < 0 ? -1 : ::read(fd, buf, sizeof buf);
        // True means that something was read and that all of it went into the pipe; an empty or
        // refused input gives false.
        return n > 0 && ::write(out, buf, static_cast<std::size_t>(n)) == n;
    });
    EXPECT_EQ(run.end, End::Finished);
    EXPECT_EQ(Text(run), "the input's bytes");
}

TEST(ConfinedChild, AFileAskedForWritingIsRefusedAndNotMade) {
    ImageDir dir;
    WriteFile(dir / "input", "kept");
    const std::string made = (dir / "made").string();
    const std::string input = (dir / "input").string();
    ConfinedRun run = Confined(input, [&](const char*, int out) {
        // Three ways to change a file by opening it: making a new one, opening the input for
        // writing, and emptying it through a descriptor meant for reading.
        int created = ::open(made.c_str(), O_WRONLY | O_CREAT, 0600);
        int written = ::open(input.c_str(), O_RDWR);
        int emptied = ::open(input.c_str(), O_RDONLY | O_TRUNC);
        // Reached only by a child that got past all three calls; the text then appears in the
        // failure message below.
        std::string said = std::to_string(created) + " " + std::to_string(written) + " " +
                           std::to_string(emptied) + " " + std::to_string(errno);
        return ::write(out, said.data(), said.size()) > 0;
    });
    EXPECT_EQ(run.end, End::Stopped) << Text(run);  // O_TRUNC with O_RDONLY is no read
    EXPECT_FALSE(fs::exists(made));
    // The file is read in the parent after the child has ended, so this shows what really happened
    // to it and not what the child was told.
    EXPECT_EQ(Text(ReadBytes(dir / "input")), "kept");
}

TEST(ConfinedChild, WhatIsNotAllowedStopsIt) {
    ImageDir dir;
    WriteFile(dir / "input", "x");
    const std::string victim = (dir / "victim").string();
    WriteFile(victim, "still here");
    // Opened by the parent before any child starts, and without O_TRUNC, so the contents stay. A
    // write through it would turn "still here" into "xtill here".
    const int parents = ::open(victim.c_str(), O_WRONLY);
    ASSERT_GE(parents, 0);
    struct Case {
        const char* what;
        std::function<bool(const char*, int)> work;
    };
    // Each work returns true only if it got past what it tried, so a child that is not stopped
    // ends differently from the End::Stopped expected.
    const Case cases[] = {
        {"a file made", [&](const char*, int) { return ::creat(victim.c_str(), 0600) >= 0; }},
        {"a file removed", [&](const char*, int) { return ::unlink(victim.c_str()) == 0; }},
        {"a socket", [](const char*, int) { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }},
        {"a program started",
         [](const char*, int) {
             // execv returns only when it fails; a program that did start would take the place of
             // the work.
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return ::execv("/bin/true", argv) == 0;
         }},
        {"a descriptor of the parent's written",
         [&](const char*, int) { return ::write(parents, "x", 1) == 1; }},
        {"a fault",
         [](const char*, int) {
             ::raise(SIGSEGV);
             return true;
         }},
        {"memory beyond its limit",
         [](const char*, int out) {
             // Eight times the 64 MiB limit. Filling it with 'x' touches the memory, so it is not
             // merely reserved.
             std::vector<char> big(uint64_t{512} << 20, 'x');
             return ::write(out, big.data(), 1) == 1;
         }},
    };
    for (const Case& c : cases) {
        // A fresh child for each case, since the one before was stopped.
        ConfinedRun run = Confined((dir / "input").string(), c.work);
        EXPECT_EQ(run.end, End::Stopped) << c.what;
        EXPECT_TRUE(run.output.empty()) << c.what;
    }
    ::close(parents);
    // One look covers the cases aimed at this file: creat would have emptied it, unlink removed
    // it, and the inherited descriptor changed its first byte.
    EXPECT_EQ(Text(ReadBytes(victim)), "still here");
}

TEST(ConfinedChild, NoFileButItsInputIsOpened) {
    // With no attributes, size 0 and this flag, the call makes no ruleset and returns the version
    // of Landlock's interface, or -1 where the kernel lacks it or has it turned off.
    if (::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) {
        GTEST_SKIP() << "the kernel cannot hold a process to some files (no Landlock)";
    }
    ImageDir dir;
    WriteFile(dir / "input", "x");
    WriteFile(dir / "other", "secret");
    const std::string other = (dir / "other").string();
    ConfinedRun run = Confined((dir / "input").string(), [&](const char* input, int out) {
        int mine = ::open(input, O_RDONLY);
        int theirs = ::open(other.c_str(), O_RDONLY);
        int listing = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // Names what could be opened. Had all three calls succeeded, the text would be "input
        // other directory".
        std::string said = std::string(mine >= 0 ? "input" : "-") + (theirs >= 0 ? " other" : "") +
                           (listing >= 0 ? " directory" : "");
        return ::write(out, said.data(), said.size()) > 0;
    });
    // Opening another file for reading is refused with an error and does not stop the child,
    // unlike the cases above, so it lives to report.
    EXPECT_EQ(run.end, End::Finished);
    EXPECT_EQ(Text(run), "input");
}

TEST(ConfinedChild, OnceItHasOpenedItsInputItOpensNothing) {
    ImageDir dir;
    WriteFile(dir / "input", "x");
    ConfinedRun run = Confined((dir / "input").string(), [](const char* input, int out) {
        int fd = ::open(input, O_RDONLY);
        // The input is opened first, as nothing can be opened afterwards. The write shows that a
        // descriptor already held still works.
        if (fd < 0 || !ForbidOpening() || ::write(out, "opened", 6) != 6) {
            return false;
        }
        // The same path and flags that worked a moment ago, so what differs is the call to
        // ForbidOpening.
        return ::open(input, O_RDONLY) >= 0;
    });
    EXPECT_EQ(run.end, End::Stopped);
}

TEST(ConfinedChild, ProcessorTimeIsBounded) {
    ConfinedRun run = Confined(
        "/nonexistent",
        [](const char*, int) {
            // volatile keeps the loop: without it the compiler could take an endless loop with no
            // effects to be none at all.
            volatile uint64_t x = 0;
            for (;;) {
                x = x + 1;
            }
            // Not reached; it gives the lambda the bool result that the work must have.
            return false;
        },
        1);
    // The limit is one second here in place of five, which keeps the test short.
    EXPECT_EQ(run.end, End::Stopped);
}

}  // namespace
}  // namespace dos::image::testing
