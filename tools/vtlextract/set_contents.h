// What a diskette set installs, as vtlextract finds it: the product, its directories with their
// choice, every file with its destination, kind, diskettes, date, size and checksum, and the
// files that could not be read, each with its reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vtlextract {

struct SetDirectory {
    int number = 0;
    std::string name;         // the script's name of the directory
    std::string label;        // as shown by the installer, without its '&'
    std::string key;          // the WIN.INI key that remembers its path; may be empty
    std::string folder;       // where its files go under DIR: the key, else the label
    std::string defaultPath;  // full DOS path ("?:" read as "C:")
    bool optional = false;
    bool defaultChoice = true;  // installed unless the user leaves it out
    bool chosen = true;         // taken by this run
};

struct SetFile {
    int record = 0;        // the file record that installed it, from 0
    int directory = 0;     // its destination directory
    std::string relative;  // DOS path below the directory: "HELP\START.TXT"
    std::string dosPath;   // default full DOS path: "C:\VNOTES\HELP\START.TXT"
    uint64_t size = 0;
    uint8_t specialType = 0;  // 0 for a plain copy
    std::string source;       // on the diskette: "A:\HELP.PLA"
    std::vector<int> diskettes;
    uint16_t dosDate = 0;  // the source's date and time on the diskette
    uint16_t dosTime = 0;
    std::string sha256;            // hex, when asked for
    std::string stagedDos;         // the decoded file on the staging drive
    std::filesystem::path staged;  // and on the host, while it lasts (empty: in memory)
    std::string output;            // where --extract wrote it, below DIR ("/" separators)
};

struct SetProblem {
    int record = -1;    // -1: the set as a whole
    int diskette = -1;  // the diskette the record reads, when one
    std::string source;
    std::string reason;
};

struct SetContents {
    bool scriptRead = false;
    std::string product;  // the application's name in the script
    int disketteCount = 0;
    std::vector<std::string> disketteLabels;
    std::vector<SetDirectory> directories;
    std::vector<SetFile> files;
    std::vector<SetProblem> problems;

    bool good() const { return scriptRead && problems.empty(); }
};

// "plain", "packed", "list-archive member" or "joined split".
std::string KindName(uint8_t specialType);
// "YYYY-MM-DDTHH:MM:SS" of a DOS packed date and time.
std::string DosDateText(uint16_t date, uint16_t time);

}  // namespace vtlextract
