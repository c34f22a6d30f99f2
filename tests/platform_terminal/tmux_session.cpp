/*
 * Plays the person at a terminal for the tests by running a program in a detached tmux server and
 * driving it with short tmux commands. Keys, text and clicks go in through send-keys, and the
 * screen comes back as text from capture-pane, polled until it holds still. The exit status takes
 * another way: the shell in the pane writes it to a file once the program has ended. A socket name
 * of its own ties a session's commands together, and the destructor kills that server.
 */
#include "tests/platform_terminal/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

// Spawn passes this to each child, so the constructor's unsetenv reaches the tmux commands after
// it.
extern char** environ;

namespace terminal::testing {

namespace {

// Runs argv; its standard output (when wanted) and exit status.
int Spawn(const std::vector<std::string>& argv, std::string* output,
          const std::filesystem::path* outputFile = nullptr) {
    // raw points into these strings, so args must stay unchanged until the spawn.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output != nullptr && pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else if (outputFile != nullptr) {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Must follow the open of descriptor 1, so that both streams share one file and one write
        // position.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        // The parent's write end has to go before the reading starts, or read would never see the
        // end. Reading before waitpid keeps a child with much output from blocking on a full pipe.
        close(pipeFds[1]);
        if (rc == 0) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
                output->append(buffer, static_cast<std::size_t>(n));
            }
        }
        close(pipeFds[0]);
    }
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // Death by a signal gives -1, the same as a program that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr auto kPatience = std::chrono::seconds(60);

// The last row of the screen (capture-pane prints every row, each ending in a newline) is drawn.
bool Complete(const std::string& screen) {
    if (screen.empty() || screen.back() != '\n') {
        return false;
    }
    // Without the final newline, rfind finds the start of the last row: "a\nb\n" gives "b".
    std::string_view rows(screen.data(), screen.size() - 1);
    std::size_t start = rows.rfind('\n');
    std::string_view last = start == std::string_view::npos ? rows : rows.substr(start + 1);
    return last.find_first_not_of(' ') != std::string_view::npos;
}

constexpr auto kPoll = std::chrono::milliseconds(50);

}  // namespace

// Inside single quotes the shell leaves all as it is, backslashes too. A quote ends the quoting,
// is added escaped and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool TmuxSession::Available() {
    std::string out;
    return Spawn({"tmux", "-V"}, &out) == 0;
}

TmuxSession::TmuxSession(const std::string& name, const std::filesystem::path& dir,
                         const std::vector<std::string>& argv, const std::string& term, int columns,
                         int rows)
    : socket_("vt-" + name + "-" + std::to_string(getpid())), statusFile_(dir / "exit-status") {
    ::unsetenv("TMUX");  // a session of its own, also when the tests run inside tmux
    // A file left by an earlier session in the same directory would end WaitForExit at once.
    std::filesystem::remove(statusFile_);
    std::string command;
    for (const std::string& a : argv) {
        command += ShellQuote(a) + " ";
    }
    std::filesystem::path partial = dir / "exit-status.part";
    // The status is written under another name and then moved, so once statusFile_ exists its
    // content is whole.
    command += "; echo $? > " + ShellQuote(partial.string()) + " && mv " +
               ShellQuote(partial.string()) + " " + ShellQuote(statusFile_.string());
    std::string out;
    // The empty configuration keeps the user's tmux settings out. TERM is set by env inside the
    // pane, because tmux sets its own there.
    Spawn({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "run", "-x",
           std::to_string(columns), "-y", std::to_string(rows), "env", "TERM=" + term, "sh", "-c",
           command},
          &out);
}

TmuxSession::~TmuxSession() {
    std::string out;
    Spawn({"tmux", "-L", socket_, "kill-server"}, &out);
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        std::string out;
        Spawn({"tmux", "-L", socket_, "send-keys", "-t", "run", key}, &out);
    }
}

void TmuxSession::Text(const std::string& text) {
    std::string out;
    // With -l the words are typed as letters: "Enter" would not press the key.
    Spawn({"tmux", "-L", socket_, "send-keys", "-t", "run", "-l", text}, &out);
}

void TmuxSession::Resize(int columns, int rows) {
    std::string out;
    Spawn({"tmux", "-L", socket_, "resize-window", "-t", "run", "-x", std::to_string(columns), "-y",
           std::to_string(rows)},
          &out);
}

void TmuxSession::Click(int column, int row) {
    // Mouse reports carry a position as one byte, 32 plus the position counted from 1: column 0 is
    // sent as 33, column 79 as 112.
    auto at = [](int v) { return static_cast<char>(32 + 1 + v); };
    std::string press = std::string("\x1b[M") + static_cast<char>(32) + at(column) + at(row);
    std::string release = std::string("\x1b[M") + static_cast<char>(32 + 3) + at(column) + at(row);
    Text(press + release);
}

// Looks at the screen once, without waiting, and takes the first match from the top.
bool TmuxSession::ClickOn(const std::string& text) {
    std::istringstream lines(Screen());
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        std::size_t at = line.find(text);
        if (at != std::string::npos) {
            // Columns count characters: the line is UTF-8 (frames are drawn with lines).
            int column = 0;
            for (std::size_t i = 0; i < at; ++i) {
                column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
            }
            // Aims at the middle: "< Convert >" has 11 characters, so the click lands 5 columns
            // after its start.
            Click(column + static_cast<int>(text.size()) / 2, row);
            return true;
        }
    }
    return false;
}

std::string TmuxSession::Screen() {
    std::string out;
    Spawn({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "run"}, &out);
    return out;
}

bool TmuxSession::WaitFor(const std::string& text, std::string* screen) {
    return WaitUntil(
        [&text](const std::string& shown) { return shown.find(text) != std::string::npos; },
        screen);
}

bool TmuxSession::WaitUntil(const std::function<bool(const std::string&)>& done,
                            std::string* screen) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string shown;
    std::string before;
    for (;;) {
        // before starts empty and Complete refuses an empty screen, so success takes at least two
        // captures.
        shown = Screen();
        // A screen is taken once it is whole (the status bar, drawn last, is there) and the
        // same twice in a row: not one caught while the terminal was still being drawn.
        if (shown == before && Complete(shown) && done(shown)) {
            break;
        }
        before = shown;
        if (std::chrono::steady_clock::now() > deadline) {
            // The last screen is handed back on a timeout too, for the test's failure message.
            if (screen != nullptr) {
                *screen = shown;
            }
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (screen != nullptr) {
        *screen = shown;
    }
    return true;
}

std::optional<int> TmuxSession::WaitForExit() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!std::filesystem::exists(statusFile_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
    std::ifstream in(statusFile_);
    // Stays apart from the timeout's nullopt: the file is there, whatever number it holds.
    int status = -1;
    in >> status;
    return status;
}

// Returns when the program has ended, with no time limit; each run overwrites the output of the
// one before in the same directory.
int RunWithoutTerminal(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    std::filesystem::path output = dir / "batch-output.txt";
    return Spawn(argv, nullptr, &output);
}

}  // namespace terminal::testing
