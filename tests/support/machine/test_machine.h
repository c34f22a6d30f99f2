// The machine of a test: drives, a kernel, a window manager, resources and a front end, built
// in one line and current for the test's life. Every test, fuzz target and benchmark that runs
// platform code builds its machine here.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace vt::testing {

struct MachineSetup {
    // Each member has an initializer, so that a designated initializer may leave any out.
    dos::Config drives{};  // none: a machine without drives
    win::KernelConfig kernel{};
    win::WindowManagerConfig windows{};
    const win::Resources* resources = nullptr;
    frontend::FrontEnd* frontEnd = nullptr;
    // Files put on the drives through the file services before the program runs, by DOS path
    // (directories made as needed).
    std::map<std::string, std::string> files{};
    // The text of WIN.INI in the kernel's Windows directory, when given.
    std::optional<std::string> winIni{};
    // Claims the program's instance (KernelConfig::programName) as launch does.
    bool startInstance = false;
    // Drive letters held in memory (beside those of drives.memoryDrives): a machine whose files
    // touch no host directory.
    std::set<char> memoryDrives{};
};

class TestMachine {
  public:
    explicit TestMachine(MachineSetup setup = {});
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    machine::Machine& machine() { return machine_; }
    dos::FileSystem& files() { return machine_.files(); }
    win::Kernel& kernel() { return machine_.kernel(); }
    win::WindowManager& windows() { return machine_.windows(); }
    void SetFrontEnd(frontend::FrontEnd* frontEnd) { machine_.SetFrontEnd(frontEnd); }
    void SetResources(const win::Resources* resources) { machine_.SetResources(resources); }

  private:
    machine::Machine machine_;
    machine::Scope scope_;
};

// Writes a file through the file services of the current machine, making its directories;
// false when a step fails.
bool PutDosFile(const std::string& path, const std::string& bytes);
// The bytes of a file read through the file services of the current machine; nullopt when it
// cannot be read.
std::optional<std::string> ReadDosFile(const std::string& path);
// The entries a search of the current machine finds (attrib as for dos::FindFirst).
std::vector<dos::FindData> ListDos(const std::string& pattern, unsigned attrib);

// A front end that answers each box with the next of its answers (OK when none is left) and
// records what it saw, with the diskette the program asked for at the time; each wait runs the
// next step (which gives input and returns the answer), and without steps ends the program.
class AnsweringFrontEnd : public frontend::FrontEnd {
  public:
    struct Shown {
        frontend::BoxRequest box;
        std::optional<dos::DisketteRequest> diskette;
    };
    using Step = std::function<frontend::WaitAnswer(const frontend::WaitRequest&)>;

    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override { askedFor = request; }

    std::deque<int> answers;
    std::deque<Step> steps;
    // Inserts the diskette asked for before answering, as a changer does.
    bool insertRequested = true;

    std::vector<Shown> boxes;
    std::vector<frontend::WaitRequest> waits;
    std::optional<dos::DisketteRequest> askedFor;  // the diskette asked for last
    std::vector<std::string> BoxTexts() const;
};

}  // namespace vt::testing
