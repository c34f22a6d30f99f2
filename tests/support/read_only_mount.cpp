/*
 * Wraps a command in unshare and a small shell script that sets up the mounts and then replaces
 * itself with the command. Whether the host allows this is found by trying: a probe runs under the
 * same wrapper first, and the real command line is returned only if the probe was refused a write.
 */
#include "tests/support/read_only_mount.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::testing {

namespace {

// Mounts $1 read-only over itself and, when $2 is given, $3 over $2; then runs the rest.
constexpr const char* kScript =
    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
    "{ [ -z \"$2\" ] || mount --bind \"$3\" \"$2\"; } && shift 3 && exec \"$@\"";

// The caller appends the command to this list. The second "sh" becomes the script's $0, the three
// paths become $1 to $3, and shift 3 leaves just the command in "$@". An empty writable path
// arrives as an empty $2, which skips the second bind mount.
std::vector<std::string> Wrapper(const ReadOnlyMount& mount) {
    // Root makes a mount namespace; anyone else first a user namespace that maps them to root.
    return {"unshare",
            ::geteuid() == 0 ? "-m" : "-rm",
            "sh",
            "-c",
            kScript,
            "sh",
            mount.directory.string(),
            mount.writable.string(),
            mount.writableSource.string()};
}

}  // namespace

int RunCommand(const std::vector<std::string>& command, const std::filesystem::path& out,
               const std::filesystem::path& err) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) {
            ::_exit(127);
        }
        // execvp wants mutable char pointers, so the child points into its own copy of the
        // strings.
        std::vector<std::string> args = command;
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::vector<std::string>> UnderReadOnlyMount(
    const ReadOnlyMount& mount, const std::vector<std::string>& command) {
    // The host can when a file cannot be made in the directory under such a mount.
    std::vector<std::string> probe = Wrapper(mount);
    // The directory is the inner shell's $0. The ! turns a refused write into status 0, while a
    // failed unshare or mount gives a nonzero status.
    probe.insert(probe.end(), {"sh", "-c", "! (: > \"$0/.read-only-probe\") 2>/dev/null",
                               mount.directory.string()});
    const std::filesystem::path log = mount.directory.parent_path() / ".read-only-probe.log";
    int status = RunCommand(probe, log, log);
    std::error_code ec;
    std::filesystem::remove(log, ec);
    // A probe file visible from the host means the write got through, so it is removed and the
    // mount counts as unavailable.
    if (status != 0 || std::filesystem::exists(mount.directory / ".read-only-probe", ec)) {
        std::filesystem::remove(mount.directory / ".read-only-probe", ec);
        return std::nullopt;
    }
    std::vector<std::string> line = Wrapper(mount);
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

}  // namespace vt::testing
