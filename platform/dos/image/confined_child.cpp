#include "platform/dos/image/confined_child.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace dos::image {

namespace {

// The size of the child's address space now, in bytes; 0 when it cannot be told.
uint64_t AddressSpace() {
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (f == nullptr) {
        return 0;
    }
    unsigned long long pages = 0;
    int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return got == 1 ? pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void Limit(int resource, uint64_t value) {
    rlimit r{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    ::setrlimit(resource, &r);
}

// Closes every descriptor from 3 on but the two kept.
void CloseOthers(int a, int b) {
    int low = std::min(a, b);
    int high = std::max(a, b);
    auto closeRange = [](int from, int to) {
        if (from <= to) {
            ::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0);
        }
    };
    closeRange(3, low - 1);
    closeRange(low + 1, high - 1);
    ::close_range(static_cast<unsigned>(high + 1), ~0U, 0);
}

// Lets the child open no file but its input (`keep`, -1 for none), where the kernel can say so
// (Landlock): false when it cannot, and the filter below alone holds.
bool RestrictFilesTo(int keep) {
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    long rules = ::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0);
    if (rules < 0) {
        return false;
    }
    const int fd = static_cast<int>(rules);
    bool ok = true;
    if (keep >= 0) {
        landlock_path_beneath_attr input{};
        input.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        input.parent_fd = keep;
        ok = ::syscall(SYS_landlock_add_rule, fd, LANDLOCK_RULE_PATH_BENEATH, &input, 0) == 0;
    }
    ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    ::close(fd);
    return ok;
}

// A condition on argument `arg` of a call (libseccomp's own macros leave the second value unset).
scmp_arg_cmp Arg(unsigned arg, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return scmp_arg_cmp{arg, op, a, b};
}

// Installs the filter: false when it cannot be.
bool Confine(int out) {
    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (ctx == nullptr) {
        return false;
    }
    bool ok = true;
    auto allow = [&](int call) {
        ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0;
    };
    for (int call :
         {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(close),
          SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap),
          SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(rt_sigreturn), SCMP_SYS(exit),
          SCMP_SYS(exit_group), SCMP_SYS(clock_gettime), SCMP_SYS(sigaltstack)}) {
        allow(call);
    }
    // Filters of its own added (which can only forbid more).
    ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(seccomp), 1,
                                  Arg(0, SCMP_CMP_EQ, SECCOMP_SET_MODE_FILTER)) == 0;
    // The older calls of the same kind, on the architectures that have them.
    for (int call : {SCMP_SYS(stat), SCMP_SYS(lstat)}) {
        ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    }
    // Memory, but none that can be run.
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
        ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1,
                                      Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    }
    // Writes to the pipe, and to standard output and error (which go nowhere).
    for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
        for (int fd : {out, 1, 2}) {
            ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1,
                                          Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))) == 0;
        }
    }
    // Files for reading alone (libdsk opens its input by a name of its own making, so the name
    // cannot be held to the input's): one asked for writing, made or emptied is refused as a
    // read-only file is, and every descriptor but the input's is closed before.
    const scmp_datum_t writeFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                  Arg(2, SCMP_CMP_MASKED_EQ, writeFlags, 0)) == 0;
    for (scmp_datum_t mode : {scmp_datum_t{O_WRONLY}, scmp_datum_t{O_RDWR}}) {
        ok = ok && ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), 1,
                                      Arg(2, SCMP_CMP_MASKED_EQ, O_ACCMODE, mode)) == 0;
    }
    ok = ok && ::seccomp_load(ctx) == 0;
    ::seccomp_release(ctx);
    return ok;
}

}  // namespace

bool ForbidOpening() {
    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr) {
        return false;
    }
    // No new privileges is set already, by the first filter.
    bool ok = ::seccomp_attr_set(ctx, SCMP_FLTATR_CTL_NNP, 0) == 0 &&
              ::seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(openat), 0) == 0;
    ::seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(open), 0);
    ok = ok && ::seccomp_load(ctx) == 0;
    ::seccomp_release(ctx);
    return ok;
}

namespace {

[[noreturn]] void Child(const std::string& input, int keep, const std::function<void()>& prepare,
                        const std::function<bool(const char*, int)>& work,
                        const ConfinedLimits& limits, int out) {
    // A fault ends the child at once: no handler of the parent's runs in it.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGXCPU}) {
        std::signal(signal, SIG_DFL);
    }
    if (prepare) {
        try {
            prepare();
        } catch (...) {
            __builtin_trap();
        }
    }
    // What the work prints (libraries tell their complaints on standard error) goes nowhere.
    if (int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    CloseOthers(keep < 3 ? out : keep, out);
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_FSIZE, 0);
    Limit(RLIMIT_CPU, limits.cpuSeconds);
    if (uint64_t now = AddressSpace(); now != 0) {
        Limit(RLIMIT_AS, now + limits.memoryBytes);
    }
    RestrictFilesTo(keep);
    if (!Confine(out)) {
        ::_exit(3);
    }
    bool ok = false;
    try {
        ok = work(input.c_str(), out);
    } catch (...) {
        // Nothing may unwind into the parent's code that the child is a copy of: an exception
        // (memory refused, most often) ends it as a fault does.
        __builtin_trap();
    }
    ::_exit(ok ? 0 : 1);
}

int64_t Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

ConfinedRun RunConfined(const std::string& input, int keep, const std::function<void()>& prepare,
                        const std::function<bool(const char* input, int out)>& work,
                        const ConfinedLimits& limits) {
    ConfinedRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.why = std::strerror(errno);
        return run;
    }
    pid_t child = ::fork();
    if (child < 0) {
        run.why = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::close(fds[0]);
        Child(input, keep, prepare, work, limits, fds[1]);
    }
    ::close(fds[1]);
    bool complete = false;
    std::vector<std::byte> buffer(64 * 1024);
    const int64_t deadline = Now() + limits.milliseconds;
    for (;;) {
        int64_t left = deadline - Now();
        if (left <= 0) {
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        if (run.output.size() + static_cast<std::size_t>(n) > limits.outputBytes) {
            break;
        }
        run.output.insert(run.output.end(), buffer.begin(), buffer.begin() + n);
    }
    ::close(fds[0]);
    if (!complete) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || WIFSIGNALED(status)) {
        run.end = ConfinedRun::End::Stopped;
        run.output.clear();
    } else {
        run.end = WEXITSTATUS(status) == 0 ? ConfinedRun::End::Finished : ConfinedRun::End::Failed;
    }
    return run;
}

}  // namespace dos::image
