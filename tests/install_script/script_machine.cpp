/*
 * Writes a test's script to a real file and runs the reader over it, so a test covers the whole
 * way from bytes to tables. The constructor makes the directory first, then the machine on it,
 * then the tables. Read fills those tables, and boxes shown meanwhile stay in the recorder for
 * OnlyBoxText.
 */
#include "tests/install_script/script_machine.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/fresh_directory.h"

#include <atomic>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/script/script_reader.h"
#include "platform/user/user.h"

namespace install::testing {

namespace {

std::filesystem::path FreshDirectory() {
    return vt::testing::FreshTestDirectory("script");
}

}  // namespace

ScriptMachine::ScriptMachine(std::optional<std::size_t> memoryLimit)
    : root_(FreshDirectory()),
      machine_(InstallerSetup(DriveC(root_), recorder_, memoryLimit)),
      state_(std::make_unique<ScriptState>()) {}

ScriptMachine::~ScriptMachine() {
    // The tables go while machine_ still exists and before its directory is removed.
    state_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, ec);
}

void ScriptMachine::WriteFile(std::string_view name, std::string_view bytes) const {
    std::ofstream out(root_ / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int ScriptMachine::Read(std::string_view script) {
    WriteFile("INSTALL.INF", script);
    return ReadScript(*state_, "C:\\INSTALL.INF") ? 1 : 0;
}

std::string ScriptMachine::OnlyBoxText() const {
    // With none or several boxes the result is a count such as "<0 boxes>", which a failed
    // comparison then prints.
    if (recorder_.boxes.size() != 1) {
        std::string count = "<";
        count += std::to_string(recorder_.boxes.size());
        count += " boxes>";
        return count;
    }
    return recorder_.boxes[0].box.text;
}

std::string ErrorText(int code, std::string_view body) {
    std::string text;
    // Code 34 gets the prefix; code 35 with body "X" gives just "X   (INFO 35)".
    if (code >= 1 && code <= 34) {
        text = "An error occurred while reading the information file:  ";
    }
    text += body;
    text += "   (INFO " + std::to_string(code) + ")";
    return text;
}

}  // namespace install::testing
