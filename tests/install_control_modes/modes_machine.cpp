#include "tests/install_control_modes/modes_machine.h"
#include "tests/support/fresh_directory.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/control/entry.h"
#include "install/resources/resources.h"
#include "install/script/script_reader.h"

namespace install::testing {

namespace {

constexpr int kWaitLimit = 60;  // a run that keeps waiting ends

std::filesystem::path FreshDirectory() {
    return vt::testing::FreshTestDirectory("modes");
}

}  // namespace

int ScriptedFrontEnd::AnswerBox(const frontend::BoxRequest& box) {
    boxes.push_back(box);
    if (answers.empty()) {
        return win::IDOK;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

frontend::WaitAnswer ScriptedFrontEnd::Wait(const frontend::WaitRequest& wait) {
    waits.push_back(wait.templateName);
    if (!onWait || waits.size() > kWaitLimit) {
        return frontend::WaitAnswer::End;
    }
    return onWait(wait) ? frontend::WaitAnswer::Input : frontend::WaitAnswer::End;
}

ModesMachine::ModesMachine(MachineOptions options) : root_(FreshDirectory()) {
    dos::Config config;
    std::filesystem::create_directories(root_ / "C" / "WINDOWS");
    config.drives['C'] = root_ / "C";
    for (char d : options.extraDrives) {
        std::filesystem::create_directories(root_ / std::string(1, d));
        config.drives[d] = root_ / std::string(1, d);
    }
    config.freeLimit = options.freeLimit;
    config.workingDirectory = "C:\\";
    fs_ = std::make_unique<dos::FileSystem>(config);
    scopedFs_ = std::make_unique<dos::ScopedFileSystem>(*fs_);
    win::KernelConfig kc;
    kc.runtime = options.runtime;
    kc.memoryLimit = options.memoryLimit;
    kc.windowsDirectory = options.windowsDirectory;
    kc.programName = "install";
    kernel_ = std::make_unique<win::Kernel>(kc);
    scopedKernel_ = std::make_unique<win::ScopedKernel>(*kernel_);
    EXPECT_TRUE(kernel_->StartInstance());
    windows_ = std::make_unique<win::WindowManager>();
    scopedWindows_ = std::make_unique<win::ScopedWindowManager>(*windows_);
    win::SetResources(&InstallResources());
    frontend::SetFrontEnd(&frontEnd_);
    state_ = std::make_unique<InstallerState>();
    state_->instance = win::CurrentInstance();
    state_->script.messages.instance = win::CurrentInstance();
}

ModesMachine::~ModesMachine() {
    state_.reset();
    frontend::SetFrontEnd(nullptr);
    win::SetResources(nullptr);
    scopedWindows_.reset();
    windows_.reset();
    scopedKernel_.reset();
    kernel_.reset();
    scopedFs_.reset();
    fs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path ModesMachine::Drive(char letter) const {
    return root_ / std::string(1, letter);
}

void ModesMachine::WriteFile(char drive, std::string_view name, std::string_view bytes) const {
    const std::filesystem::path path = Drive(drive) / std::string(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ModesMachine::ReadFile(char drive, std::string_view name) const {
    std::ifstream in(Drive(drive) / std::string(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int ModesMachine::ReadScript(std::string_view script) {
    WriteFile('C', "INSTALL.INF", script);
    return install::ReadScript(state_->script, "C:\\INSTALL.INF") ? 1 : 0;
}

void ModesMachine::WriteScript(std::string_view script) const {
    WriteFile('C', "INSTALL.INF", script);
}

int ModesMachine::Run(std::string_view commandLine) {
    return RunInstaller(*state_, win::CurrentInstance(), win::PreviousInstance(), commandLine);
}

std::vector<std::string> ModesMachine::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : frontEnd_.boxes) {
        texts.push_back(b.text);
    }
    return texts;
}

std::string BoxText(std::string_view body, int number) {
    return std::string(body) + "   (INFO " + std::to_string(number) + ")";
}

}  // namespace install::testing
