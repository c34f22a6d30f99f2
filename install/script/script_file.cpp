/*
 * Reads the script in 512-byte blocks and hands it out in lines. ReadLine collects what Get
 * translates, and Get looks at bytes through Peek, which calls Fill when the buffer is used up.
 * The end of the file, a failed read and a Ctrl-Z all set ended_, which stops further reads until
 * Close resets it.
 */
#include "install/script/script_file.h"

namespace install {

namespace {
constexpr int kCtrlZ = 0x1A;
}

bool ScriptFile::Open(std::string_view path) {
    Close();
    path_ = path;
    file_.reset(dos::Open(path, dos::kRead));
    return file_.valid();
}

void ScriptFile::Close() {
    file_.reset();
    pos_ = len_ = 0;
    ended_ = false;
    failed_ = false;
}

bool ScriptFile::Fill() {
    if (ended_ || !file_.valid()) {
        return false;
    }
    int64_t n = dos::Read(file_.get(), buffer_);
    if (n <= 0) {
        ended_ = true;
        failed_ = n < 0;
        return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return true;
}

int ScriptFile::Peek() {
    if (pos_ == len_ && !Fill()) {
        return -1;
    }
    return static_cast<int>(std::to_integer<unsigned char>(buffer_[pos_]));
}

int ScriptFile::Get() {
    int c = Peek();
    if (c < 0) {
        return -1;
    }
    if (c == kCtrlZ) {
        ended_ = true;
        // With the buffer empty, the next Peek has to ask Fill, which ended_ turns away.
        pos_ = len_ = 0;
        return -1;
    }
    ++pos_;
    // Peek may load the next block here, so a pair split between two blocks still becomes one line
    // feed.
    if (c == '\r' && Peek() == '\n') {
        ++pos_;
        return '\n';
    }
    return c;
}

std::size_t ScriptFile::ReadLine(std::array<char, kPhysicalLineRead + 1>& out) {
    std::size_t n = 0;
    while (n < kPhysicalLineRead) {
        int c = Get();
        if (c < 0) {
            break;
        }
        out[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (failed_) {
        n = 0;  // a line cut short by a failed read is no line
    }
    out[n] = '\0';
    return n;
}

}  // namespace install
