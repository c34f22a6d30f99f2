/*
 * Builds the list a person picks a diskette from, walking the configured drives and, within each,
 * its diskettes. What is shown and what it means are filled side by side: item n of the list is
 * the text, entry n the drive and index it stands for, so every item added needs its entry in the
 * same step.
 */
#include "platform/frontend/terminal/diskette_choices.h"

#include <string>

namespace terminal {

namespace {

std::string DisketteName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // A path that ends in a separator has an empty file name, so the directory before it gives the
    // name: "sets/disk1/" is shown as "disk1".
    if (name.empty()) {
        name = path.parent_path().filename().string();
    }
    return name;
}

}  // namespace

DisketteChoices DisketteChoicesOf(const dos::FileSystem& fileSystem,
                                  const std::optional<dos::DisketteRequest>& pending) {
    DisketteChoices choices;
    ListOverlay& list = choices.list;
    std::vector<std::pair<char, int>>& entries = choices.entries;
    list.title = "Diskettes";
    list.hint = "Enter inserts";
    for (const auto& [drive, floppy] : fileSystem.config().floppies) {
        int inserted = fileSystem.InsertedDiskette(drive);
        for (std::size_t i = 0; i < floppy.diskettes.size(); ++i) {
            int index = static_cast<int>(i);
            std::string name = DisketteName(floppy.diskettes[i]);
            if (i < floppy.media.size() && !floppy.media[i].member.empty()) {
                name += ":" + floppy.media[i].member;  // an image in an archive
            }
            std::string item = std::string(1, drive) + ": " + std::to_string(i + 1) + "  " + name;
            if (index == inserted) {
                item += "  (in the drive)";
                if (std::string label = fileSystem.DisketteLabel(drive); !label.empty()) {
                    item += "  label " + label;
                }
            }
            // entries.size() is the place this item is about to take. Indexes count from 0 while
            // the text shows i + 1, so a request with number 1 marks "A: 2". With several drives
            // the last match stays selected.
            if (pending && pending->drive == drive && pending->number == index) {
                item += "  (asked for)";
                list.selected = entries.size();
            } else if (!pending && index == inserted) {
                list.selected = entries.size();
            }
            list.items.push_back(item);
            entries.emplace_back(drive, index);
        }
        list.items.push_back(std::string(1, drive) + ": no diskette");
        entries.emplace_back(drive, -1);
    }
    return choices;
}

}  // namespace terminal
