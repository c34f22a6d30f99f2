// Arbitrary bytes as DOS paths and search patterns on a small temporary drive C:.
// Input: one byte of search attributes, then a path, a zero byte, and a name for the pattern
// match. Besides not crashing, it checks that a full path is stable when taken again and that
// no path resolves outside the drive's directory.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "tests/support/machine/test_machine.h"

namespace {

namespace fs = std::filesystem;

// One temporary directory tree is built on the first call, mounted as drive C: and shared by all
// later inputs, so the calls made on it here only look things up. Each input is split into
// attributes, path and name, which go through path resolution, pattern matching and a directory
// search. Results that break a rule abort with a short message.
struct Machine {
    fs::path root;
    std::optional<vt::testing::TestMachine> machine;

    Machine() {
        std::string templ = (fs::temp_directory_path() / "fuzz-dos-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        // Resolved because Within compares components by their spelling: a temporary directory
        // reached through a link would otherwise have two names.
        root = fs::canonical(templ);
        fs::create_directories(root / "Sub" / "Deeper");
        fs::create_directories(root / "other");
        for (const char* name : {"README.TXT", "a.dat", "Sub/File.Txt", "Sub/Deeper/X", ".hidden",
                                 "long file name.txt"}) {
            std::ofstream(root / name) << name;
        }
        // A link to the host's root gives paths a way out of the tree. If it can't be made, the
        // run goes on without it.
        std::error_code ec;
        fs::create_directory_symlink("/", root / "Escape", ec);
        dos::Config config;
        config.drives['C'] = root;
        // Relative paths start below the root, and in a different case from the host's "Sub".
        config.workingDirectory = "C:\\SUB";
        machine.emplace(vt::testing::MachineSetup{.drives = std::move(config)});
    }
    ~Machine() {
        // The machine using the directory goes first; removal then deletes the link itself, not
        // what it points to.
        machine.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Compares whole components, so with root /tmp/r the path /tmp/r2 fails, though a plain string
// prefix would match. After the root, a ".." is refused, since /tmp/r/../x starts correctly but
// leaves.
bool Within(const fs::path& p, const fs::path& root) {
    auto it = p.begin();
    for (const auto& part : root) {
        if (it == p.end() || *it != part) {
            return false;
        }
        ++it;
    }
    for (; it != p.end(); ++it) {
        if (*it == "..") {
            return false;
        }
    }
    return true;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fputs(what, stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine machine;
    if (size == 0) {
        return 0;
    }
    const unsigned attrib = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t zero = rest.find('\0');
    std::string_view path = rest.substr(0, zero);
    // With no zero byte, the same bytes serve as both path and name.
    std::string_view name = zero == std::string_view::npos ? rest : rest.substr(zero + 1);

    if (std::optional<std::string> full = dos::FullPath(path)) {
        Check(full->size() >= 3 && (*full)[1] == ':' && (*full)[2] == '\\', "full path form");
        std::optional<std::string> again = dos::FullPath(*full);
        Check(again && *again == *full, "full path not stable");
    }
    if (std::optional<fs::path> host = dos::HostPath(path)) {
        Check(Within(*host, machine.root), "host path escapes the drive");
    }
    (void)dos::MatchesPattern(path, name);
    (void)dos::MatchesPattern(name, path);
    (void)dos::IsValidName83(name);
    (void)dos::Exists(path);
    (void)dos::IsDirectory(path);

    dos::FindData found;
    int count = 0;
    // The limit of 100 entries ends a search that would otherwise go on without end.
    for (int rc = dos::FindFirst(path, attrib, found); rc == 0 && count < 100;
         rc = dos::FindNext(found)) {
        Check(dos::IsValidName83(found.name) && found.name.front() != '.', "listed a bad name");
        ++count;
    }
    return 0;
}
