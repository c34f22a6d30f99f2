// The machine a program runs on: its drives and file system, its kernel (instances, profile,
// heap), its window manager, the program's resources, the front end that answers for the
// person, and how far long work has come. The Windows- and DOS-style free functions of the
// platform all work on the machine made current by a Scope; nothing else is reached through a
// process-wide accessor. Tests and fuzz targets build as many machines as they like, one after
// another, each current for the life of its scope.
#pragma once

#include <optional>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/progress.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace machine {

class Machine {
  public:
    explicit Machine(dos::Config drives = {}, win::KernelConfig kernel = {},
                     win::WindowManagerConfig windows = {})
        : files_(std::move(drives)), windows_(windows) {
        kernel_.emplace(std::move(kernel));
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    dos::FileSystem& files() { return files_; }
    win::Kernel& kernel() { return *kernel_; }
    win::WindowManager& windows() { return windows_; }
    platform::ProgressState& progress() { return progress_; }
    // The running program's string table and dialog templates (null: none).
    const win::Resources* resources() const { return resources_; }
    // Who answers boxes and waits (null: a box gets its default button, a wait ends the
    // program). The machine is given it: the launcher and the tests that made it read what it
    // saw after the run.
    frontend::FrontEnd* frontEnd() const { return frontEnd_; }

    // A new kernel with this configuration in place of the one the machine has (the launcher
    // fills the configuration once the drives are in place).
    void StartKernel(win::KernelConfig config) {
        kernel_.reset();
        kernel_.emplace(std::move(config));
    }
    void SetResources(const win::Resources* resources) { resources_ = resources; }
    void SetFrontEnd(frontend::FrontEnd* frontEnd) { frontEnd_ = frontEnd; }

  private:
    dos::FileSystem files_;
    std::optional<win::Kernel> kernel_;
    win::WindowManager windows_;
    platform::ProgressState progress_;
    const win::Resources* resources_ = nullptr;
    frontend::FrontEnd* frontEnd_ = nullptr;
};

// The machine the free functions work on. Aborts with a message when no scope made one current.
Machine& Current();
bool HasCurrent();

// Makes a machine current for its lifetime; the one before comes back at its end.
class Scope {
  public:
    explicit Scope(Machine& machine);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    Machine* previous_;
};

}  // namespace machine
