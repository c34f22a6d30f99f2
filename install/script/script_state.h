// Everything the script side of the installer keeps for the run: the reader's state while
// install.inf is read, the tables filled from it, and the state of the message services.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "install/script/block_table.h"
#include "install/script/records.h"
#include "install/script/script_file.h"
#include "platform/user/user.h"

namespace install {

inline constexpr std::size_t kLineBufferSize = 1002;  // a logical line: 1001 characters

struct ReaderState {
    ScriptFile scriptFile;
    uint16_t scriptLine = 0;  // physical lines read so far (attempts, the one at the end included)
    std::array<char, kLineBufferSize> lineBuffer{};
    std::size_t errorPos = 0;  // where NextField or ParseString gave up
};

struct MessageState {
    win::HWND owner = 0;          // the owner of every box: the installer's window once it exists
    win::HINSTANCE instance = 0;  // the instance whose strings are loaded
    char lineBreakChar = '^';
    bool lineBreakLoaded = false;
};

struct SubdirectoryLists {
    SubdirectoryLists() = default;
    ~SubdirectoryLists() { Free(); }
    SubdirectoryLists(const SubdirectoryLists&) = delete;
    SubdirectoryLists& operator=(const SubdirectoryLists&) = delete;
    void Free() {
        for (auto& dir : slots) {
            for (auto& h : dir) {
                ReleaseBlock(h);
            }
        }
    }
    std::array<std::array<win::HGLOBAL, kMaxSubdirectories>, kMaxDirectories> slots{};
};

struct InfoMessageTable {
    InfoMessageTable() = default;
    ~InfoMessageTable() { Free(); }
    InfoMessageTable(const InfoMessageTable&) = delete;
    InfoMessageTable& operator=(const InfoMessageTable&) = delete;
    void Free() {
        for (auto& e : entries) {
            ReleaseBlock(e.Text);
            e.Id = 0;
            e.Dir = -1;
        }
    }
    std::array<InfoMessageEntry, kMaxInfoMessages> entries{};
};

struct PromptState {
    PromptState() = default;
    ~PromptState() { ReleaseBlock(record.Text); }
    PromptState(const PromptState&) = delete;
    PromptState& operator=(const PromptState&) = delete;
    PromptRecord record;
    bool read = false;  // the whole section has been accepted
};

struct ScriptState {
    ReaderState reader;
    MessageState messages;
    ApplicationRecord application;
    PromptState prompt;
    BlockTable<DirectoryRecord, kMaxDirectories> directories;
    BlockTable<DisketteRecord, kMaxDiskettes> diskettes;
    BlockTable<FileRecord, kMaxFiles> files;
    SubdirectoryLists subdirectories;
    InfoMessageTable infoMessages;
};

}  // namespace install
