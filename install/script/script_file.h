// The script file opened for reading in text mode through the DOS file services: a carriage
// return before a line feed is dropped, and a Ctrl-Z byte ends the file wherever it stands. A
// read that fails is told apart from the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace install {

class ScriptFile {
  public:
    // The longest physical line read at once: 202 characters (a 203-byte buffer).
    static constexpr std::size_t kPhysicalLineRead = 202;

    bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return file_.valid(); }
    // Whether a read of the file failed (damaged media, a host error): nothing more is read, and
    // what the last ReadLine gave is not to be used.
    bool Failed() const { return failed_; }
    // The path the file was opened by.
    const std::string& Path() const { return path_; }

    // Reads up to kPhysicalLineRead characters, up to and including a line feed, into out.
    // Returns the count read; 0 at the end of the file or after a failed read (Failed()).
    std::size_t ReadLine(std::array<char, kPhysicalLineRead + 1>& out);

  private:
    int Get();   // the next byte after text-mode translation; -1 at the end
    int Peek();  // the next raw byte without taking it; -1 at the end
    bool Fill();

    dos::File file_;
    std::array<std::byte, 512> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::string path_;
};

}  // namespace install
