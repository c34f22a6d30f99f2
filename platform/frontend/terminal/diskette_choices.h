// The diskettes a person may put into the diskette drives, as a list to choose from: each
// diskette of each drive ("A: 2  disk2"), the one in the drive and the one the program asked
// for marked, and "A: no diskette"; the one asked for chosen first (else the one in the drive).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/terminal/scene.h"

namespace terminal {

struct DisketteChoices {
    ListOverlay list;
    std::vector<std::pair<char, int>> entries;  // (drive, diskette index; -1: none) of each item
};

DisketteChoices DisketteChoicesOf(const dos::FileSystem& fileSystem,
                                  const std::optional<dos::DisketteRequest>& askedFor);

}  // namespace terminal
