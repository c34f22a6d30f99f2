// A program run in a terminal of its own: a detached tmux session on a server of its own (its
// own socket), driven with send-keys and read with capture-pane. The server is killed at the
// end. Available() is false when tmux is not installed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace terminal::testing {

class TmuxSession {
  public:
    static bool Available();

    // Starts argv in an 80 by 24 (or other) terminal; the exit status is written to a file in
    // dir when the program ends.
    // term: the terminal type the program sees ("screen" has colours, "vt100" has none).
    TmuxSession(const std::string& name, const std::filesystem::path& dir,
                const std::vector<std::string>& argv, const std::string& term = "screen",
                int columns = 80, int rows = 24);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys as tmux names them ("Enter", "Tab", "F10", "M-d", "Escape") or literal text.
    void Keys(const std::vector<std::string>& keys);
    void Text(const std::string& text);
    void Resize(int columns, int rows);
    // A click of the left button at a cell (0-based), as a terminal reports it (X10 form).
    void Click(int column, int row);
    // Clicks the middle of the first place on the screen that shows text; false when none.
    bool ClickOn(const std::string& text);
    // The screen's text now.
    std::string Screen();
    // Waits until the screen shows text (up to a minute); the last screen either way.
    bool WaitFor(const std::string& text, std::string* screen = nullptr);
    // Waits until the screen satisfies done (up to a minute).
    bool WaitUntil(const std::function<bool(const std::string&)>& done,
                   std::string* screen = nullptr);
    // Waits for the program to end (up to a minute); its exit status.
    std::optional<int> WaitForExit();

  private:
    std::string socket_;
    std::filesystem::path statusFile_;
};

// Runs a command without a terminal (standard input from /dev/null, output to a file in dir);
// its exit status, -1 when it did not exit normally.
int RunWithoutTerminal(const std::vector<std::string>& argv, const std::filesystem::path& dir);

// Single quotes for the shell.
std::string ShellQuote(const std::string& word);

}  // namespace terminal::testing
