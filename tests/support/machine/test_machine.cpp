/*
 * Builds a machine for a test and gives the test DOS-level access to its files. The constructor
 * fills in the drives, hands over resources and front end, makes the machine current and only then
 * writes files, since the free functions here work on the current machine and not on one passed
 * in. The front end is a script: boxes and waits consume queued answers and steps from the front
 * and log what they were shown.
 */
#include "tests/support/machine/test_machine.h"

#include <array>
#include <span>

namespace vt::testing {

namespace {

// A letter already configured in drives.memoryDrives keeps its entry, because try_emplace does not
// overwrite.
dos::Config WithMemoryDrives(dos::Config drives, const std::set<char>& memoryDrives) {
    for (char letter : memoryDrives) {
        drives.memoryDrives.try_emplace(letter);
    }
    return drives;
}

// Called inside scope_'s initializer, so resources and front end are set before the scope takes
// the machine.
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
        // For C:\A\B.TXT the search from index 3 skips the root's backslash at 2 and stops at 4,
        // so dir is C:\A.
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
    // A short write, as on a full disk, counts as failure too.
    return dos::Write(file.get(), data) == static_cast<int64_t>(data.size());
}

std::optional<std::string> ReadDosFile(const std::string& path) {
    dos::File file(dos::Open(path, dos::kRead));
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<std::byte, 16384> buffer{};
    for (;;) {
        const int64_t got = dos::Read(file.get(), buffer);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
    }
}

std::vector<dos::FindData> ListDos(const std::string& pattern, unsigned attrib) {
    std::vector<dos::FindData> found;
    dos::FindData entry;
    for (int r = dos::FindFirst(pattern, attrib, entry); r == 0; r = dos::FindNext(entry)) {
        found.push_back(entry);
    }
    return found;
}

int AnsweringFrontEnd::AnswerBox(const frontend::BoxRequest& box) {
    Shown shown{box, askedFor};
    // askedFor is not cleared here, so later boxes see the same request until another replaces it.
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
    // Taken off the queue before it is called, so a step may itself add steps.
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
