// The installer with --frontend window on an X server of its own (Xvfb), driven by xdotool as
// a person would: the initials typed, Tab and Enter, the Install button clicked with the
// mouse, the diskettes chosen from the changer (F2), and a box cancelled; the result on drive
// C: and a screen capture of the desktop checked. Skipped, with the reason, where Xvfb,
// xdotool or ImageMagick's import is missing or the X server cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontend/window/palette.h"
#include "platform/frontend/window/png_file.h"
#include "tests/support/fresh_directory.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
    std::string line = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A child process, killed (its group) and reaped when it goes.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> envStrings(environment);
        for (char** e = environ; *e != nullptr; ++e) {
            envStrings.emplace_back(*e);
        }
        std::vector<char*> env;
        for (const std::string& e : envStrings) {
            env.push_back(const_cast<char*>(e.c_str()));
        }
        env.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), env.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit status, waiting at most seconds; nullopt when it is still running.
    std::optional<int> Wait(int seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class DesktopRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if !VT_WITH_DESKTOP
        GTEST_SKIP() << "this build has no window front end (SDL2 was not found)";
#endif
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!OnPath(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        root_ = vt::testing::FreshTestDirectory("desktop");
        fs::create_directories(root_ / "c");
        // The X server writes the number of the display it took into a pipe.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        server_.emplace(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        ::close(fds[0]);
        if (!server_->started() || number.empty()) {
            GTEST_SKIP() << "the X server (Xvfb) did not start";
        }
        display_ = ":" + number;
    }
    void TearDown() override {
        installer_.reset();
        server_.reset();
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    void StartInstaller() {
        const fs::path disks = SAMPLE_DISKETTES;
        installer_.emplace(
            std::vector<std::string>{INSTALL_BINARY, "--frontend", "window", "--floppy",
                                     "A=" + (disks / "disk1").string() + "," +
                                         (disks / "disk2").string() + "," +
                                         (disks / "disk3").string(),
                                     "--drive", "C=" + (root_ / "c").string()},
            // The libraries SDL2 opens for the desktop (D-Bus, the X11 client libraries,
            // unloaded again at its end) keep allocations of their own to the end: a leak
            // check of a sanitizer build would count them as the program's.
            std::vector<std::string>{"DISPLAY=" + display_,
                                     "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        ASSERT_TRUE(installer_->started());
    }

    // Runs xdotool (or another X client) on the test's display.
    bool X(const std::string& command) {
        std::string line = "DISPLAY=" + display_ + " timeout 10 " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }
    // Gives the keyboard to the newest window of that title (waiting for it), and presses keys.
    bool Keys(const std::string& title, const std::string& keys) {
        return X("sh -c " + Quote("w=$(xdotool search --sync --name " + Quote(title) +
                                  " | tail -n 1) && xdotool windowfocus --sync $w && "
                                  "sleep 0.1 && xdotool key --delay 20 " +
                                  keys));
    }
    bool Type(const std::string& title, const std::string& text) {
        return X("sh -c " + Quote("w=$(xdotool search --sync --name " + Quote(title) +
                                  " | tail -n 1) && xdotool windowfocus --sync $w && "
                                  "xdotool type --delay 20 " +
                                  Quote(text)));
    }

    fs::path root_;
    std::string display_;
    std::optional<Child> server_;
    std::optional<Child> installer_;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DesktopRunTest, APersonInstallsTheSampleWithTheKeysAndTheMouse) {
    StartInstaller();
    const std::string box = "Install Vantrel Notes";
    // The initials: the edit's text replaced, Tab to OK, Enter.
    ASSERT_TRUE(Keys("Your initials", "End BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(Type("Your initials", "JQR"));
    ASSERT_TRUE(Keys("Your initials", "Tab Return"));
    // The Install button of the main window, clicked (it lies 70, 220 into the window).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(X("sh -c " + Quote("w=$(xdotool search --sync --name " + Quote(box) +
                                   " | head -n 1) && xdotool mousemove --sync --window $w 70 "
                                   "220 click 1")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Keys(box, "Return"));  // diskette 1 is in the drive
    for (int disk = 2; disk <= 3; ++disk) {
        // The box asks for the next diskette: the changer has it chosen already.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(Keys(box, "F2"));
        ASSERT_TRUE(Keys("Diskettes", "Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (disk == 3) {
            ASSERT_TRUE(X("import -window root " + Quote((root_ / "screen.png").string())));
        }
        ASSERT_TRUE(Keys(box, "Return"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Keys(box, "Return"));  // installed
    std::optional<int> status = installer_->Wait(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_NE(Read(root_ / "c" / "WINDOWS" / "WIN.INI").find("Initials=JQR"), std::string::npos);
    EXPECT_EQ(Read(root_ / "c" / "VNOTES" / "README.TXT"),
              Read(fs::path(SAMPLE_SOURCE) / "vnotes" / "program" / "README.TXT"));
    // The capture shows the box over the main window: a dark blue caption, the yellow of the
    // exclamation icon, the gray of the buttons.
    std::string error;
    std::optional<window::Image> screen = window::ReadPng((root_ / "screen.png").string(), error);
    ASSERT_TRUE(screen) << error;
    int caption = 0, yellow = 0, gray = 0;
    for (int y = 0; y < screen->height(); ++y) {
        for (int x = 0; x < screen->width(); ++x) {
            window::Colour c = screen->At(x, y);
            caption += c == window::palette::kActiveCaption ? 1 : 0;
            yellow += c == window::palette::kWarningYellow ? 1 : 0;
            gray += c == window::palette::kButtonFace ? 1 : 0;
        }
    }
    EXPECT_GT(caption, 2000);
    EXPECT_GT(yellow, 50);
    EXPECT_GT(gray, 2000);
}

TEST_F(DesktopRunTest, CancellingTheFirstBoxInstallsNoFile) {
    StartInstaller();
    ASSERT_TRUE(Keys("Your initials", "Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Keys("Install Vantrel Notes", "Return"));  // Install, the default button
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Keys("Install Vantrel Notes", "Escape"));  // Cancel
    std::optional<int> status = installer_->Wait(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    // The directories are made before the first diskette is asked for; no file is copied.
    for (const auto& e : fs::recursive_directory_iterator(root_ / "c" / "VNOTES")) {
        EXPECT_TRUE(e.is_directory()) << e.path();
    }
}

}  // namespace

namespace {

// Without a desktop, and with options that cannot go together, nothing runs.
TEST(DesktopOptionsTest, WithoutADesktopOrWithBatchTheRunEndsAtOnce) {
    const fs::path root = vt::testing::FreshTestDirectory("desktop_options");
    fs::create_directories(root / "c");
    const std::string disk = "A=" + (fs::path(SAMPLE_DISKETTES) / "disk1").string();
    const std::string drive = "C=" + (root / "c").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"--frontend", "window", "--batch"}, 2, "--frontend window: a batch run shows no windows"},
        {{"--frontend", "desk"}, 2, "--frontend desk: expected terminal, batch or window"},
#if VT_WITH_DESKTOP
        {{"--frontend", "window"}, 1, "the window front end cannot reach a desktop"},
#else
        {{"--frontend", "window"}, 2, "this build has no window front end"},
#endif
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--floppy", disk, "--drive", drive};
        args.insert(args.end(), c.args.begin(), c.args.end());
        vt::testing::ProgramResult run =
            vt::testing::RunProgram(INSTALL_BINARY, args, root, root,
                                    {{"DISPLAY", std::nullopt},
                                     {"WAYLAND_DISPLAY", std::nullopt},
                                     {"XDG_RUNTIME_DIR", root.string()}});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(root / "c" / "VNOTES"));
    }
    fs::remove_all(root);
}

}  // namespace
