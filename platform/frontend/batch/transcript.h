// The transcript of a batch run: JSON Lines, one object a line, flushed line by line. A line
// that cannot be written is remembered (failure()), so that the run can end with the reason.
//
//   {"event":"box","caption":C,"text":T,"style":S,"answer":"OK"}
//   {"event":"wait","window":NAME,"controls":{"ID":TEXT,...},"actions":[...]}
//   {"event":"diskette","drive":"A","number":N,"source":SRC,"label":L}
//   {"event":"plan","action":A,"path":P,"size":N}
//   {"event":"plan","action":"win.ini","section":S,"key":K,"value":V,"was":W}
//   {"event":"end","status":N}
//
// A diskette event is written when a diskette image goes in (N counts from 1; SRC is the image
// file, with its archive member after a colon; L its volume label, "" for none). Host
// directories going in are not written.
//
// With --screenshots a box or wait line also has "picture":FILE, the name of its picture in
// the directory of the pictures.
//
// A wait whose rule could not be carried out (no such control, a disabled one) also has
// "failed":[...] with the action that could not be given (the run was stopped there).
//
// A dry run writes its plan before the end: A is "create", "replace" or "delete" (with the
// file's size; "delete" the size it had) or "mkdir" or "rmdir" (no size); a WIN.INI line has its
// new value and the old one, null for a line that is new (was) or removed (value).
//
// Texts are the program's bytes as shown (Windows-1252): each byte is written as the Unicode
// character it stands for, in UTF-8, with JSON's escapes for quotes, backslashes and control
// characters, so every line parses as JSON and the bytes can be recovered exactly.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace batch {

// A JSON string literal (quotes included) for Windows-1252 bytes.
std::string JsonString(std::string_view windows1252);

class Transcript {
  public:
    // Opens (creates or empties) the host file; false when it cannot be written.
    bool Open(const std::string& hostPath);
    bool IsOpen() const { return out_.is_open(); }

    void Box(std::string_view caption, std::string_view text, uint32_t style,
             std::string_view answer);
    // controls: (ID, text) pairs in window order; actions: in the response file's syntax;
    // failed: those of the actions that could not be given (written only when there are any).
    void Wait(std::string_view window, const std::vector<std::pair<int, std::string>>& controls,
              const std::vector<std::string>& actions, const std::vector<std::string>& failed = {});
    void Diskette(char drive, int number, std::string_view source, std::string_view label);
    // One line of a dry run's plan: a file or directory (size: none for directories).
    void Plan(std::string_view action, std::string_view path, std::optional<uint64_t> size);
    // One WIN.INI line a dry run would change: value nullopt when removed, was when new.
    void PlanProfile(std::string_view section, std::string_view key,
                     const std::optional<std::string>& value,
                     const std::optional<std::string>& was);
    void End(int status);
    // The picture the next box or wait line names ("" for none).
    void NamePicture(std::string file);

    // Empty while every line was written; else the host's reason the first failed line gives
    // (a full disk, a device that takes nothing).
    const std::string& failure() const { return failure_; }

  private:
    void WriteLine(const std::string& line);
    std::string PictureField() const;
    std::ofstream out_;
    std::string failure_;
    std::string picture_;
};

}  // namespace batch
