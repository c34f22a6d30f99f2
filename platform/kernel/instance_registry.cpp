#include "platform/kernel/instance_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

#include "platform/kernel/host_fd.h"
#include "platform/kernel/percent_escapes.h"
#include "platform/kernel/process_instances.h"
#include "platform/kernel/runtime_directory.h"

namespace win {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kLockSuffix = ".lock";
// How often a start lock is tried again when the last instance removed it meanwhile.
constexpr int kLockAttempts = 100;
// The most bytes of the machine's own name in the name of its directory of records.
constexpr std::size_t kMaxKeyNameBytes = 32;

using Fd = HostFd;

// Opens a file of the runtime directory (dir) by its name there.
int OpenHost(int dir, const std::string& name, int flags) {
    int fd;
    do {
        fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ExistsAt(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Retries only interrupted calls. Other failures leave errno for the caller, which ProbeSlot needs
// to tell a held lock from an error.
int LockHost(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool SameFile(int fd, int dir, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Holds the program's start lock: slots are claimed and probed only under it, so two
// instances starting together cannot both miss each other. Makes the machine's directory
// when missing. The last instance of a machine removes the lock file while holding it: a
// process that waited on the removed file sees that it no longer has that name and tries
// again with a new one.
class StartLock {
  public:
    StartLock(int runtime, const std::string& directory, const std::string& stem)
        : runtime_(runtime), path_(directory + "/" + stem + std::string(kLockSuffix)) {
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            if (::mkdirat(runtime, directory.c_str(), 0700) != 0 && errno != EEXIST) {
                return;
            }
            Fd fd(OpenHost(runtime, path_, O_RDWR | O_CREAT));
            if (fd.get() < 0) {
                if (errno == ENOENT) {
                    continue;  // the directory was removed between the two steps
                }
                return;
            }
            if (LockHost(fd.get(), LOCK_EX) != 0) {
                return;
            }
            if (SameFile(fd.get(), runtime, path_)) {
                fd_.reset(fd.release());
                return;
            }
        }
    }
    bool locked() const { return fd_.get() >= 0; }
    // Removes the lock file; the lock is held until this object ends.
    void RemoveFile() const { ::unlinkat(runtime_, path_.c_str(), 0); }

  private:
    int runtime_;
    std::string path_;
    Fd fd_;
};

enum class SlotState { Free, Running, Error };

// Whether a slot's file is held by a running instance. Only under the start lock.
SlotState ProbeSlot(int runtime, const std::string& path) {
    Fd fd(OpenHost(runtime, path, O_RDWR));
    if (fd.get() < 0) {
        return errno == ENOENT ? SlotState::Free : SlotState::Error;
    }
    if (LockHost(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        return SlotState::Free;  // closing the descriptor releases the trial lock
    }
    return errno == EWOULDBLOCK ? SlotState::Running : SlotState::Error;
}

// A write may take only part of the text, so the rest is offered again. A result of 0 counts as
// failure, or the loop might never end.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A data file holds one small line per variable; anything larger is not ours.
constexpr std::size_t kMaxDataBytes = 1 << 20;

std::optional<std::string> ReadSmallFile(int runtime, const std::string& path) {
    Fd fd(OpenHost(runtime, path, O_RDONLY));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxDataBytes) {
            return std::nullopt;
        }
    }
}

// '=' ends a name in the data file and '%' starts an escape, so both must be escaped, as must
// spaces, control bytes such as a newline, and bytes from 0x7F up.
bool IsPlainNameByte(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '=' && c != '%';
}

std::string EncodeVariable(std::string_view name) {
    return PercentEncode(name, IsPlainNameByte);
}

std::optional<std::string> DecodeVariable(std::string_view text) {
    return PercentDecode(text);
}

}  // namespace

InstanceRegistry::~InstanceRegistry() {
    Finish();
}

void InstanceRegistry::Finish() {
    if (slot_ == 0) {
        return;
    }
    if (inProcess_) {
        process_instances::Release({*inProcess_, stem_}, slot_);
        slot_ = 0;
        return;
    }
    {
        StartLock lock(runtime_, directory_, stem_);
        ::unlinkat(runtime_, DataPath(slot_).c_str(), 0);
        if (lock.locked()) {
            // Under the start lock no one probes or claims, so the slot can go while held.
            ::unlinkat(runtime_, SlotPath(slot_).c_str(), 0);
            bool others = false;
            for (uint16_t slot = 1; slot <= kMaxInstances && !others; ++slot) {
                others = ExistsAt(runtime_, SlotPath(slot));
            }
            if (!others) {
                lock.RemoveFile();
            }
        }
        ::close(slotFd_);
        slotFd_ = -1;
    }
    // Fails while another program of the machine still has its files there.
    ::unlinkat(runtime_, directory_.c_str(), AT_REMOVEDIR);
    ::close(runtime_);
    runtime_ = -1;
    slot_ = 0;
}

namespace {

// The most files a directory of records holds: a lock, a slot and its data (and a new data file
// being written) for each instance of a few programs. A directory with more is left alone.
constexpr std::size_t kMaxRecordFiles = 1024;

std::vector<std::string> EntryNames(int dir) {
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
        ::rewinddir(listing);  // the copy shares its position with the directory's descriptor
        while (const struct dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
            if (names.size() > kMaxRecordFiles) {
                break;
            }
        }
        ::closedir(listing);
    }
    return names;
}

// Removes one machine's directory of records when no process holds any of its files.
void RemoveIfDead(int runtime, const std::string& key) {
    Fd dir(OpenHost(runtime, key, O_RDONLY | O_DIRECTORY));
    if (dir.get() < 0) {
        return;
    }
    const std::vector<std::string> names = EntryNames(dir.get());
    if (names.size() > kMaxRecordFiles) {
        return;
    }
    std::vector<Fd> held;  // every file locked until all are removed
    for (const std::string& name : names) {
        Fd fd(OpenHost(dir.get(), name, O_RDONLY | O_NONBLOCK));
        if (fd.get() < 0 || LockHost(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            return;  // a running instance's, or not a plain file of ours
        }
        held.push_back(std::move(fd));
    }
    for (const std::string& name : names) {
        ::unlinkat(dir.get(), name.c_str(), 0);
    }
    ::unlinkat(runtime, key.c_str(), AT_REMOVEDIR);
}

}  // namespace

void InstanceRegistry::RemoveDeadRecords() {
    std::string reason;
    const RuntimeDirectory* runtime = RuntimeDirectory::Get(reason);
    if (runtime == nullptr) {
        return;
    }
    for (const std::string& key : EntryNames(runtime->fd())) {
        if (key != "partial") {
            RemoveIfDead(runtime->fd(), key);
        }
    }
}

// Gives up to 32 bytes of the directory's name, a dash and 16 hex digits of a hash over the whole
// path, so directories of the same name get different keys. "My Disk" starts as "My_Disk-". The
// path should be canonical, or one directory reached in two ways would get two keys.
std::string InstanceRegistry::MachineKey(const std::filesystem::path& realPath) {
    const std::string& whole = realPath.native();
    uint64_t hash = 0xCBF29CE484222325ull;  // 64-bit FNV-1a
    for (unsigned char c : whole) {
        hash = (hash ^ c) * 0x100000001B3ull;
    }
    const std::string name = realPath.filename().string();
    std::string key;
    for (unsigned char c : name) {
        if (key.size() == kMaxKeyNameBytes) {
            break;
        }
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        key += plain ? static_cast<char>(c) : '_';
    }
    // The root directory has an empty filename and gets "_"; a name such as ".pc" becomes "_.pc",
    // so that the key never starts with a dot.
    if (key.empty() || key.front() == '.') {
        key.insert(key.begin(), '_');
    }
    key += '-';
    for (int shift = 60; shift >= 0; shift -= 4) {
        key += kHexDigits[(hash >> shift) & 0xF];
    }
    return key;
}

// Letters are folded to upper case, so "calc" and "CALC" share their slots. A dot is escaped,
// "setup.exe" giving "SETUP%2EEXE", which leaves dots to the suffixes of the slot, data and lock
// files. A '%' in a name becomes "%25", so the lone "%" stands for the empty name alone.
std::string InstanceRegistry::FileStem(std::string_view programName) {
    std::string stem;
    for (unsigned char c : programName) {
        if (c >= 'a' && c <= 'z') {
            stem += static_cast<char>(c - 'a' + 'A');
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            stem += static_cast<char>(c);
        } else {
            stem += '%';
            stem += kHexDigits[c >> 4];
            stem += kHexDigits[c & 0xF];
        }
    }
    return stem.empty() ? std::string("%") : stem;
}

std::string InstanceRegistry::FormatData(const std::map<std::string, uint16_t>& values) {
    std::string text;
    for (const auto& [name, value] : values) {
        text += EncodeVariable(name);
        text += '=';
        text += std::to_string(value);
        text += '\n';
    }
    return text;
}

// Reads what FormatData writes. A damaged line is skipped and the others still count; if a name
// appears twice the first value stays, as emplace does not overwrite.
std::map<std::string, uint16_t> InstanceRegistry::ParseData(std::string_view text) {
    std::map<std::string, uint16_t> values;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::optional<std::string> name = DecodeVariable(line.substr(0, eq));
        std::string_view digits = line.substr(eq + 1);
        uint16_t value = 0;
        // The number must fill the rest of the line and fit 16 bits: 65535 is taken, while 65536
        // and "12x" are skipped.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (!name || ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
            continue;
        }
        values.emplace(std::move(*name), value);
    }
    return values;
}

std::string InstanceRegistry::SlotPath(uint16_t slot) const {
    return directory_ + "/" + stem_ + "." + std::to_string(slot);
}

std::string InstanceRegistry::DataPath(uint16_t slot) const {
    return SlotPath(slot) + ".dat";
}

bool InstanceRegistry::Start(const std::filesystem::path& machineDirectory,
                             std::string_view programName) {
    if (slot_ != 0) {
        return true;
    }
    std::error_code ec;
    const std::filesystem::path machine = std::filesystem::canonical(machineDirectory, ec);
    if (ec) {
        return false;
    }
    std::string reason;
    const RuntimeDirectory* runtime = RuntimeDirectory::Get(reason);
    if (runtime == nullptr) {
        return false;
    }
    const std::string directory = MachineKey(machine);
    const std::string stem = FileStem(programName);

    // Its own descriptor of the directory, for the life of the slot.
    Fd runtimeFd(::fcntl(runtime->fd(), F_DUPFD_CLOEXEC, 0));
    if (runtimeFd.get() < 0) {
        return false;
    }
    const int rt = runtimeFd.get();
    StartLock lock(rt, directory, stem);
    if (!lock.locked()) {
        return false;
    }
    directory_ = directory;
    stem_ = stem;
    uint16_t mine = 0;
    uint16_t previous = 0;
    Fd mineFd;
    for (uint16_t slot = 1; slot <= kMaxInstances; ++slot) {
        SlotState state = ProbeSlot(rt, SlotPath(slot));
        if (state == SlotState::Error) {
            return false;
        }
        if (state == SlotState::Running) {
            if (previous == 0) {
                previous = slot;
            }
            continue;
        }
        if (mine == 0) {
            Fd fd(OpenHost(rt, SlotPath(slot), O_RDWR | O_CREAT));
            if (fd.get() < 0 || LockHost(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                return false;
            }
            // Whatever a dead owner published is not ours.
            ::unlinkat(rt, DataPath(slot).c_str(), 0);
            mine = slot;
            mineFd.reset(fd.release());
        }
    }
    if (mine == 0) {
        return false;
    }
    slot_ = mine;
    previous_ = previous;
    slotFd_ = mineFd.release();
    runtime_ = runtimeFd.release();
    if (!values_.empty()) {
        WriteData();
    }
    return true;
}

bool InstanceRegistry::StartInProcess(uint64_t machine, std::string_view programName) {
    if (slot_ != 0) {
        return true;
    }
    const std::string stem = FileStem(programName);
    uint16_t previous = 0;
    const uint16_t mine = process_instances::Claim({machine, stem}, kMaxInstances, previous);
    if (mine == 0) {
        return false;
    }
    // Set only after the claim succeeded, since Finish, WriteData and Read choose their path by
    // it.
    inProcess_ = machine;
    stem_ = stem;
    slot_ = mine;
    previous_ = previous;
    if (!values_.empty()) {
        WriteData();
    }
    return true;
}

bool InstanceRegistry::WriteData() const {
    if (inProcess_) {
        process_instances::Publish({*inProcess_, stem_}, slot_, values_);
        return true;
    }
    const std::string target = DataPath(slot_);
    const std::string temp = target + ".new";
    {
        Fd fd(OpenHost(runtime_, temp, O_WRONLY | O_CREAT | O_TRUNC));
        if (fd.get() < 0 || !WriteAll(fd.get(), FormatData(values_))) {
            ::unlinkat(runtime_, temp.c_str(), 0);
            return false;
        }
    }
    if (::renameat(runtime_, temp.c_str(), runtime_, target.c_str()) != 0) {
        ::unlinkat(runtime_, temp.c_str(), 0);
        return false;
    }
    return true;
}

void InstanceRegistry::Publish(std::string_view variable, uint16_t value) {
    values_[std::string(variable)] = value;
    if (slot_ != 0) {
        WriteData();
    }
}

std::optional<uint16_t> InstanceRegistry::Read(uint16_t instance, std::string_view variable) const {
    if (instance == 0) {
        return std::nullopt;
    }
    if (instance == Current()) {
        auto it = values_.find(std::string(variable));
        return it == values_.end() ? std::nullopt : std::optional<uint16_t>(it->second);
    }
    if (slot_ == 0 || instance > kMaxInstances) {
        return std::nullopt;
    }
    if (inProcess_) {
        return process_instances::Read({*inProcess_, stem_}, instance, variable);
    }
    std::optional<std::string> text;
    {
        StartLock lock(runtime_, directory_, stem_);
        if (!lock.locked() || ProbeSlot(runtime_, SlotPath(instance)) != SlotState::Running) {
            return std::nullopt;
        }
        text = ReadSmallFile(runtime_, DataPath(instance));
    }
    if (!text) {
        return std::nullopt;
    }
    std::map<std::string, uint16_t> values = ParseData(*text);
    auto it = values.find(std::string(variable));
    return it == values.end() ? std::nullopt : std::optional<uint16_t>(it->second);
}

}  // namespace win
