/*
 * Forks a child onto a new pseudo-terminal, reads the master side until it ends, and then collects
 * the exit status.
 */
#include "tests/support/pseudo_terminal.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::testing {

TerminalRun RunOnPseudoTerminal(const std::vector<std::string>& argv) {
    TerminalRun run;
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return run;
    }
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    char buffer[256];
    for (;;) {
        // Reading must come before waitpid: a child that fills the terminal's buffer blocks until
        // someone reads, and waiting first would then hang both processes.
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO once the program has gone
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vt::testing
