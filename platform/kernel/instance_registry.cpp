#include "platform/kernel/instance_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace win {

namespace {

constexpr std::string_view kDirectoryName = ".instances";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Owns a host file descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

int OpenHost(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int LockHost(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Holds the program's start lock: slots are claimed and probed only under it, so two
// instances starting together cannot both miss each other.
class StartLock {
  public:
    explicit StartLock(const std::filesystem::path& path) : fd_(OpenHost(path, O_RDWR | O_CREAT)) {
        locked_ = fd_.get() >= 0 && LockHost(fd_.get(), LOCK_EX) == 0;
    }
    bool locked() const { return locked_; }

  private:
    Fd fd_;
    bool locked_ = false;
};

enum class SlotState { Free, Running, Error };

// Whether a slot's file is held by a running instance. Only under the start lock.
SlotState ProbeSlot(const std::filesystem::path& path) {
    Fd fd(OpenHost(path, O_RDWR));
    if (fd.get() < 0) {
        return errno == ENOENT ? SlotState::Free : SlotState::Error;
    }
    if (LockHost(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        return SlotState::Free;  // closing the descriptor releases the trial lock
    }
    return errno == EWOULDBLOCK ? SlotState::Running : SlotState::Error;
}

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

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    Fd fd(OpenHost(path, O_RDONLY));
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

bool IsPlainNameByte(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '=' && c != '%';
}

std::string EncodeVariable(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (IsPlainNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> DecodeVariable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        int hi = HexValue(text[i + 1]);
        int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

InstanceRegistry::~InstanceRegistry() {
    if (slot_ != 0) {
        std::error_code ec;
        std::filesystem::remove(DataPath(slot_), ec);
    }
    if (slotFd_ >= 0) {
        ::close(slotFd_);
    }
}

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
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (!name || ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
            continue;
        }
        values.emplace(std::move(*name), value);
    }
    return values;
}

std::filesystem::path InstanceRegistry::SlotPath(uint16_t slot) const {
    return directory_ / (stem_ + "." + std::to_string(slot));
}

std::filesystem::path InstanceRegistry::DataPath(uint16_t slot) const {
    return directory_ / (stem_ + "." + std::to_string(slot) + ".dat");
}

bool InstanceRegistry::Start(const std::filesystem::path& machineDirectory,
                             std::string_view programName) {
    if (slot_ != 0) {
        return true;
    }
    std::error_code ec;
    const std::filesystem::path directory = machineDirectory / kDirectoryName;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        return false;
    }
    directory_ = directory;
    stem_ = FileStem(programName);

    StartLock lock(directory_ / (stem_ + ".lock"));
    if (!lock.locked()) {
        return false;
    }
    uint16_t mine = 0;
    uint16_t previous = 0;
    Fd mineFd;
    for (uint16_t slot = 1; slot <= kMaxInstances; ++slot) {
        SlotState state = ProbeSlot(SlotPath(slot));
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
            Fd fd(OpenHost(SlotPath(slot), O_RDWR | O_CREAT));
            if (fd.get() < 0 || LockHost(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                return false;
            }
            // Whatever a dead owner published is not ours.
            std::filesystem::remove(DataPath(slot), ec);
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
    if (!values_.empty()) {
        WriteData();
    }
    return true;
}

bool InstanceRegistry::WriteData() const {
    const std::filesystem::path target = DataPath(slot_);
    std::filesystem::path temp = target;
    temp += ".new";
    {
        Fd fd(OpenHost(temp, O_WRONLY | O_CREAT | O_TRUNC));
        if (fd.get() < 0 || !WriteAll(fd.get(), FormatData(values_))) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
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
    std::optional<std::string> text;
    {
        StartLock lock(directory_ / (stem_ + ".lock"));
        if (!lock.locked() || ProbeSlot(SlotPath(instance)) != SlotState::Running) {
            return std::nullopt;
        }
        text = ReadSmallFile(DataPath(instance));
    }
    if (!text) {
        return std::nullopt;
    }
    std::map<std::string, uint16_t> values = ParseData(*text);
    auto it = values.find(std::string(variable));
    return it == values.end() ? std::nullopt : std::optional<uint16_t>(it->second);
}

}  // namespace win
