// A machine for the script reader's tests: drive C: in a fresh temporary directory, a kernel,
// the installer's resources, and a front end that records every message box.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/script/script_state.h"
#include "tests/support/machine/test_machine.h"

namespace install::testing {

class ScriptMachine {
  public:
    explicit ScriptMachine(std::optional<std::size_t> memoryLimit = std::nullopt);
    ~ScriptMachine();
    ScriptMachine(const ScriptMachine&) = delete;
    ScriptMachine& operator=(const ScriptMachine&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Writes a file under drive C: (a DOS-style relative name) with exactly these bytes.
    void WriteFile(std::string_view name, std::string_view bytes) const;
    // Writes the script as C:\INSTALL.INF and reads it into state().
    int Read(std::string_view script);

    ScriptState& state() { return *state_; }
    vt::testing::AnsweringFrontEnd& recorder() { return recorder_; }
    // The one box shown so far, or an empty text when none or more than one was shown.
    std::string OnlyBoxText() const;

  private:
    std::filesystem::path root_;
    vt::testing::AnsweringFrontEnd recorder_;
    vt::testing::TestMachine machine_;
    std::unique_ptr<ScriptState> state_;
};

// The text of an error box: the reading prefix for codes 1 to 34, the text, the INFO suffix.
std::string ErrorText(int code, std::string_view body);

}  // namespace install::testing
