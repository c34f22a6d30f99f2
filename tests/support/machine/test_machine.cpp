#include "tests/support/machine/test_machine.h"

#include <span>

namespace vt::testing {

namespace {

dos::Config WithMemoryDrives(dos::Config drives, const std::set<char>& memoryDrives) {
    for (char letter : memoryDrives) {
        drives.memoryDrives.try_emplace(letter);
    }
    return drives;
}

machine::Machine& Built(machine::Machine& m, const MachineSetup& setup) {
    m.SetResources(setup.resources);
    m.SetFrontEnd(setup.frontEnd);
    return m;
}

}  // namespace

TestMachine::TestMachine(MachineSetup setup)
    : machine_(WithMemoryDrives(std::move(setup.drives), setup.memoryDrives), setup.kernel,
               setup.windows),
      scope_(Built(machine_, setup)) {
    for (const auto& [path, bytes] : setup.files) {
        PutDosFile(path, bytes);
    }
    if (setup.winIni) {
        PutDosFile(win::GetWindowsDirectory() + "\\WIN.INI", *setup.winIni);
    }
    if (setup.startInstance) {
        machine_.kernel().StartInstance();
    }
}

bool PutDosFile(const std::string& path, const std::string& bytes) {
    // Each directory on the way, from the first after the root.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
        std::string dir = path.substr(0, at);
        if (!dos::IsDirectory(dir) && !dos::MakeDirectory(dir)) {
            return false;
        }
    }
    dos::File file(dos::Create(path));
    if (!file) {
        return false;
    }
    std::span<const std::byte> data = std::as_bytes(std::span<const char>(bytes));
    return dos::Write(file.get(), data) == static_cast<int64_t>(data.size());
}

int AnsweringFrontEnd::AnswerBox(const frontend::BoxRequest& box) {
    Shown shown{box, askedFor};
    if (insertRequested && shown.diskette) {
        machine::Current().files().InsertDiskette(shown.diskette->drive, shown.diskette->number);
    }
    boxes.push_back(std::move(shown));
    if (answers.empty()) {
        return win::IDOK;
    }
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

frontend::WaitAnswer AnsweringFrontEnd::Wait(const frontend::WaitRequest& wait) {
    waits.push_back(wait);
    if (steps.empty()) {
        return frontend::WaitAnswer::End;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    return step(wait);
}

std::vector<std::string> AnsweringFrontEnd::BoxTexts() const {
    std::vector<std::string> texts;
    for (const Shown& s : boxes) {
        texts.push_back(s.box.text);
    }
    return texts;
}

}  // namespace vt::testing
