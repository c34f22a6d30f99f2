// The previous instance of a program, across real processes on one machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "kernel_machine.h"
#include "platform/kernel/instance_registry.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/runtime_directory.h"

namespace win {
namespace {

using testing_support::FreshHostDirectory;
using testing_support::KernelMachine;

// Runs programs in this process and in forked ones against the same host directory for drive C:,
// and checks which instance each takes for the previous one, what data it can read and which files
// record it. OtherProcess builds a machine in a child, which reports its two handles over one pipe
// and then runs until a second pipe closes. The Instances fixture points XDG_RUNTIME_DIR at a
// directory of the test before a machine starts, and forked children inherit that setting.
// PreviousInstance, GetInstanceData and the like answer for the machine that is current, so the
// order in which a test builds machines matters.
constexpr uint16_t kDialogHandle = 0x1234;

// A program run as another process on the machine whose drive C: is a host directory.
class OtherProcess {
  public:
    // Returns only once the child has reported or ended, so a test can rely on the program running
    // as soon as started() is true. When a pipe or the fork fails, pid_ stays -1 and started() is
    // false.
    OtherProcess(const std::filesystem::path& c, const char* program) {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Nothing of the test process stays open in the child: not the pipes of other
            // children (they would never see their end) and not this process's instance locks.
            const long maxFd = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
            for (int fd = 3; fd < maxFd; ++fd) {
                if (fd != report[1] && fd != hold[0]) {
                    ::close(fd);
                }
            }
            Run(c, program, report[1], hold[0]);
        }
        ::close(report[1]);
        ::close(hold[0]);
        // The parent keeps just the write end of the hold pipe. With its own copy of the report
        // pipe's write end closed, the read below sees the end of the pipe if the child dies
        // early.
        hold_ = hold[1];
        std::array<uint16_t, 2> handles{};
        std::size_t got = 0;
        auto* bytes = reinterpret_cast<char*>(handles.data());
        // A pipe may hand over fewer than the 4 bytes asked for, so the loop gathers them. A child
        // that ends without reporting gives 0 here and leaves both handles 0.
        while (got < sizeof handles) {
            ssize_t n = ::read(report[0], bytes + got, sizeof handles - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(report[0]);
        started_ = got == sizeof handles;
        current_ = handles[0];
        previous_ = handles[1];
    }
    // After End or Kill pid_ is -1 and nothing is signalled, as the number may by then belong to
    // another process.
    ~OtherProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            End();
        }
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    bool started() const { return started_; }
    uint16_t current() const { return current_; }
    uint16_t previous() const { return previous_; }

    // Lets the program end normally; returns its exit status.
    int End() {
        // Closing the write end makes the child's read return 0, so it leaves its loop and
        // destroys its machine before it exits.
        if (hold_ >= 0) {
            ::close(hold_);
            hold_ = -1;
        }
        // The value is the raw one of waitpid: 0 for a clean exit, while exit code 10 shows as 10
        // * 256 = 2560. Without a child to wait for, as on a second call, it is -1.
        int status = -1;
        if (pid_ > 0) {
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }
    // Kills the program: it leaves its instance files behind.
    void Kill() {
        if (pid_ > 0) {  // never signal a process group or every process
            ::kill(pid_, SIGKILL);
        }
        // Waiting for the process means that its descriptors, and the locks held through them, are
        // released before the test goes on.
        End();
    }

  private:
    [[noreturn]] static void Run(const std::filesystem::path& c, const char* program, int reportFd,
                                 int holdFd) {
        // The inner block destroys the machine before _exit, which runs no destructors. _exit is
        // used because the child is a copy of the test process and must not run its exit handlers
        // or flush its buffered output again.
        int status = 0;
        {
            dos::Config dosConfig;
            dosConfig.drives['C'] = c;
            KernelConfig config;
            config.programName = program;
            vt::testing::TestMachine machine({.drives = dosConfig, .kernel = config});
            if (!machine.kernel().StartInstance()) {
                status = 10;
            } else {
                // Published before the report is written, so a parent that has read the handles
                // finds the data already there.
                PublishInstanceData("dialog", kDialogHandle);
                std::array<uint16_t, 2> handles{ThisInstance(), PreviousInstance()};
                if (::write(reportFd, handles.data(), sizeof handles) != sizeof handles) {
                    status = 11;
                }
                char c;
                // Nothing is ever written to this pipe: the read blocks until the parent closes
                // its end or is gone.
                while (::read(holdFd, &c, 1) > 0) {
                }
            }
        }
        ::_exit(status);
    }

    pid_t pid_ = -1;
    int hold_ = -1;
    bool started_ = false;
    uint16_t current_ = 0;
    uint16_t previous_ = 0;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, since a later setenv may invalidate the pointer getenv gave.
            saved_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again, not left as an empty one.
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // The pointer is kept, not a copy, so the name must outlive the object; the callers pass
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// The machine's processes keep their records in a runtime directory of the test's own.
class Instances : public KernelMachine {
  protected:
    Instances()
        : runtime_(FreshHostDirectory("runtime")), runtimeEnv_("XDG_RUNTIME_DIR", runtime_) {
        // The tests start the machine themselves, through StartAs, so that other processes can run
        // first and the program name is set in time.
        startInSetUp_ = false;
    }
    ~Instances() override {
        // The machine must end while the runtime directory and its variable still exist; the base
        // class would end it only after both are gone.
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(runtime_, ec);
    }
    void StartAs(const char* program) {
        config_.programName = program;
        Start();
    }
    // Where the records of the machine whose drive C: is c live.
    std::filesystem::path Records(const std::filesystem::path& c) const {
        // canonical resolves links and throws when the directory does not exist, so c must still
        // be there.
        return runtime_ / "vantrel-tools" /
               InstanceRegistry::MachineKey(std::filesystem::canonical(c));
    }
    static std::vector<std::string> Names(const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // The iterator gives entries in no fixed order; sorting lets the tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before runtimeEnv_, whose initializer reads it: members are initialized in the
    // order of declaration.
    std::filesystem::path runtime_;
    ScopedEnv runtimeEnv_;
};

TEST_F(Instances, ASecondProcessFindsTheFirstAndReadsItsData) {
    OtherProcess first(c_, "VTLCONV1");
    ASSERT_TRUE(first.started());
    EXPECT_NE(first.current(), 0);
    EXPECT_EQ(first.previous(), 0);

    // Lower case on purpose: the program name is matched without regard to case.
    StartAs("vtlconv1");
    ASSERT_TRUE(kernel().StartInstance());
    const HINSTANCE previous = PreviousInstance();
    EXPECT_EQ(previous, first.current());
    EXPECT_NE(ThisInstance(), 0);
    EXPECT_NE(ThisInstance(), previous);
    EXPECT_EQ(GetInstanceData(previous, "dialog"), kDialogHandle);
    EXPECT_EQ(GetInstanceData(previous, "other"), std::nullopt);
    EXPECT_EQ(GetInstanceData(0, "dialog"), std::nullopt);
    EXPECT_EQ(GetInstanceData(999, "dialog"), std::nullopt);

    EXPECT_EQ(first.End(), 0);
    // The first one ended: its data is gone with it.
    EXPECT_EQ(GetInstanceData(previous, "dialog"), std::nullopt);

    // This process now runs the program: a third instance finds it.
    PublishInstanceData("dialog", 0x0BEE);
    // Kept in a variable because ThisInstance answers for the third machine once that is built.
    const HINSTANCE mine = ThisInstance();
    vt::testing::TestMachine third(SameSetup());
    ASSERT_TRUE(third.kernel().StartInstance());
    EXPECT_EQ(PreviousInstance(), mine);
    EXPECT_EQ(GetInstanceData(PreviousInstance(), "dialog"), 0x0BEE);
}

TEST_F(Instances, AKilledOwnersFilesAreTakenOver) {
    OtherProcess owner(c_, "INSTALL");
    ASSERT_TRUE(owner.started());
    const uint16_t slot = owner.current();
    owner.Kill();
    // The handle is also the number in the file name: handle 1 of INSTALL has the files INSTALL.1
    // and INSTALL.1.dat.
    const std::filesystem::path stale = Records(c_) / ("INSTALL." + std::to_string(slot));
    ASSERT_TRUE(std::filesystem::exists(stale));
    ASSERT_TRUE(std::filesystem::exists(stale.string() + ".dat"));

    StartAs("INSTALL");
    ASSERT_TRUE(kernel().StartInstance());
    EXPECT_EQ(PreviousInstance(), 0);
    // The dead owner's number is given out again, so its old data file has to go: otherwise 0x1234
    // would be read as data of the new instance.
    EXPECT_EQ(ThisInstance(), slot);
    EXPECT_EQ(GetInstanceData(ThisInstance(), "dialog"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(stale.string() + ".dat"));
}

TEST_F(Instances, OtherProgramsAndOtherMachinesAreNotPrevious) {
    OtherProcess installer(c_, "INSTALL");
    ASSERT_TRUE(installer.started());
    const std::filesystem::path otherC = FreshHostDirectory("otherC");
    // Both processes share the runtime directory, but another host directory for C: gives another
    // machine key and so separate records.
    OtherProcess elsewhere(otherC, "VTLIMAGE");
    ASSERT_TRUE(elsewhere.started());
    EXPECT_EQ(elsewhere.previous(), 0);

    StartAs("VTLIMAGE");
    ASSERT_TRUE(kernel().StartInstance());
    EXPECT_EQ(PreviousInstance(), 0);

    KernelConfig same;
    same.programName = "Install";
    vt::testing::TestMachine second({.drives = dosConfig_, .kernel = same});
    ASSERT_TRUE(second.kernel().StartInstance());
    EXPECT_EQ(PreviousInstance(), installer.current());
    EXPECT_EQ(GetInstanceData(PreviousInstance(), "dialog"), kDialogHandle);

    EXPECT_EQ(installer.End(), 0);
    EXPECT_EQ(elsewhere.End(), 0);
    // The fixture does not know this directory, so the test removes it, after the process using it
    // has ended.
    std::filesystem::remove_all(otherC);
}

TEST_F(Instances, TheRecordsLiveOutsideTheDrivesAndGoWithTheLastInstance) {
    StartAs("VTLCONV1");
    ASSERT_TRUE(kernel().StartInstance());
    EXPECT_EQ(Names(c_), (std::vector<std::string>{"WINDOWS", "WORK"}));
    const std::filesystem::path records = Records(c_);
    // There is no .dat file, as this instance has published nothing.
    EXPECT_EQ(Names(records), (std::vector<std::string>{"VTLCONV1.1", "VTLCONV1.lock"}));
    EXPECT_EQ(std::filesystem::status(runtime_ / "vantrel-tools").permissions(),
              std::filesystem::perms::owner_all);
    {
        KernelConfig other;
        other.programName = "VTLIMAGE";
        Kernel image(other);
        // Numbers are counted per program: this second VTLCONV1 gets 2, while VTLIMAGE starts at 1
        // with a lock file of its own.
        Kernel second(config_);
        ASSERT_TRUE(image.StartInstance());
        ASSERT_TRUE(second.StartInstance());
        EXPECT_EQ(Names(records),
                  (std::vector<std::string>{"VTLCONV1.1", "VTLCONV1.2", "VTLCONV1.lock",
                                            "VTLIMAGE.1", "VTLIMAGE.lock"}));
    }
    // The others ended; the first one still runs.
    EXPECT_EQ(Names(records), (std::vector<std::string>{"VTLCONV1.1", "VTLCONV1.lock"}));
    Stop();
    EXPECT_FALSE(std::filesystem::exists(records));
    EXPECT_EQ(Names(c_), (std::vector<std::string>{"WINDOWS", "WORK"}));
}

// The directory a name stands for is looked at once, through its own descriptor: a link, a
// directory others may enter or that another user made, or a file, is refused with its reason;
// the next place serves, and when the temporary directory's place is taken too, a new private
// directory of the process does.
TEST_F(Instances, ARuntimeDirectoryOthersCouldReachIsNotUsed) {
    namespace fs = std::filesystem;
    const fs::path elsewhere = runtime_ / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path inRuntime = runtime_ / "vantrel-tools";
    const std::string stem = "vantrel-tools-" + std::to_string(::geteuid());
    struct Case {
        const char* what;
        void (*plant)(const fs::path& at, const fs::path& elsewhere);
        const char* reason;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a link to another directory",
         [](const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); },
         "it is a link"},
        {"a directory others may enter",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // Set explicitly, since the umask decides what create_directory leaves: 022 would
             // give 0755, but 077 would give 0700 and no reason to refuse.
             fs::permissions(at, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
         },
         "its mode is 0755, not 0700"},
        {"a directory another user made",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // With the mode at 0700 the owner is the one thing left to refuse.
             fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace);
             ASSERT_EQ(::chown(at.c_str(), 54321, 54321), 0);
         },
         "it is owned by user 54321, not by this user", true},
        {"a file",
         [](const fs::path& at, const fs::path&) { testing_support::WriteHostFile(at, "x"); },
         "it is not a directory"},
    };
    // Gives the kernels below their drive C:. StartInstance is left to them, after each case has
    // planted its obstacle.
    StartAs("INSTALL");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;  // only the superuser gives a directory to another user
        }
        // Unsafe in the runtime directory only: the temporary directory serves.
        const fs::path temp = runtime_ / ("tmp" + std::to_string(n++));
        fs::create_directories(temp);
        const fs::path inTemp = temp / stem;
        c.plant(inRuntime, elsewhere);
        {
            ScopedEnv tempEnv("TMPDIR", temp.string());
            Kernel kernel(config_);
            ASSERT_TRUE(kernel.StartInstance());
            EXPECT_TRUE(fs::exists(inTemp / InstanceRegistry::MachineKey(fs::canonical(c_))));
            std::string reason;
            const RuntimeDirectory* dir = RuntimeDirectory::Get(reason);
            ASSERT_NE(dir, nullptr) << reason;
            // One place was refused, so the whole text is compared; further down two are refused
            // and the text is searched for the second.
            EXPECT_EQ(dir->refused(), inRuntime.string() + ": " + c.reason);
        }
        // Unsafe in both: a private directory of the process, and nothing made through what
        // was planted.
        const fs::path otherTemp = runtime_ / ("tmp" + std::to_string(n++));
        fs::create_directories(otherTemp);
        const fs::path inOtherTemp = otherTemp / stem;
        c.plant(inOtherTemp, elsewhere);
        {
            ScopedEnv tempEnv("TMPDIR", otherTemp.string());
            Kernel kernel(config_);
            ASSERT_TRUE(kernel.StartInstance());
            std::string reason;
            const RuntimeDirectory* dir = RuntimeDirectory::Get(reason);
            ASSERT_NE(dir, nullptr) << reason;
            EXPECT_EQ(dir->path().parent_path(), otherTemp);
            EXPECT_EQ(dir->path().filename().string().rfind(stem + ".", 0), 0u);
            EXPECT_TRUE(fs::exists(dir->path() / InstanceRegistry::MachineKey(fs::canonical(c_))));
            EXPECT_NE(dir->refused().find(inOtherTemp.string() + ": " + c.reason),
                      std::string::npos)
                << dir->refused();
            struct stat st {};
            ASSERT_EQ(::stat(dir->path().c_str(), &st), 0);
            // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits,
            // which must be clear as well.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Clears the way for the next case's plant; for a link this removes the link and not its
        // target.
        fs::remove_all(inRuntime);
    }
}

TEST_F(Instances, DataPublishedBeforeTheStartAndChangedAfter) {
    StartAs("VTLIMAGE");
    EXPECT_EQ(ThisInstance(), 1);
    EXPECT_EQ(PreviousInstance(), 0);
    PublishInstanceData("main", 7);
    EXPECT_EQ(GetInstanceData(ThisInstance(), "main"), 7);
    ASSERT_TRUE(kernel().StartInstance());
    ASSERT_TRUE(kernel().StartInstance());  // a second call changes nothing

    vt::testing::TestMachine second(SameSetup());
    ASSERT_TRUE(second.kernel().StartInstance());
    // The value published before StartInstance is visible to another instance once the first has
    // started.
    EXPECT_EQ(GetInstanceData(PreviousInstance(), "main"), 7);
    {
        // The second machine is current here, so the first is made current for this block;
        // otherwise the data would be published for the second.
        machine::Scope first(machine());
        PublishInstanceData("main", 8);
        // The name holds a space, an equals sign, a line break and a percent sign, which must
        // survive storage as lines of name=value.
        PublishInstanceData("odd name=\n%", 9);
    }
    // The second instance started before this change and still sees 8, so the data is not a copy
    // taken at its start.
    EXPECT_EQ(GetInstanceData(PreviousInstance(), "main"), 8);
    EXPECT_EQ(GetInstanceData(PreviousInstance(), "odd name=\n%"), 9);
}

TEST_F(Instances, NoDriveCNoInstance) {
    KernelConfig config;
    config.programName = "VTLCONV1";
    // No drives are given, so there is no directory for C: to tell the machine by, and
    // StartInstance reports failure.
    vt::testing::TestMachine driveless({.kernel = config});
    EXPECT_FALSE(driveless.kernel().StartInstance());
}

}  // namespace
}  // namespace win
