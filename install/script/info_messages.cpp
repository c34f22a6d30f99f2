/*
 * Keeps replacement texts for certain numbered messages, read from the script and looked up by
 * message number and directory. Parsing fills a free entry of the table in ScriptState, and a
 * lookup copies the text out of the entry's global memory block. Each entry owns its block, so an
 * entry whose record fails must give the block back.
 */
#include "install/script/info_messages.h"

#include <algorithm>
#include <cstring>

#include "install/script/messages.h"
#include "install/script/section_fields.h"

namespace install {

namespace {

// Both parsing and lookup use this test, so a number outside these two ranges can be neither
// stored nor found.
bool Replaceable(unsigned id) {
    return (id >= 300 && id <= 313) || (id >= 400 && id <= 405);
}
bool PerDirectory(unsigned id) {
    return id >= 400 && id <= 405;
}

// Reads one record into entry; Failed after a reported error.
ScriptResult ParseInfoMessageRecord(ScriptState& s, InfoMessageEntry& entry, std::size_t start) {
    Pos pos = start;
    int32_t value = 0;
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseNumber(s, value, *pos, false))) {
        return ScriptResult::Failed();
    }
    const uint16_t id = static_cast<uint16_t>(value);
    if (!Replaceable(id)) {
        ReportError(s, ErrorCode::BadMessageIdentifier,
                    {ScriptLineNumber(s), static_cast<int>(value)});
        return ScriptResult::Failed();
    }
    // Messages 300 to 313 have no directory field and keep -1, the value FindInfoMessage uses for
    // a negative directory.
    int16_t dir = -1;
    if (PerDirectory(id)) {
        if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseNumber(s, value, *pos, false))) {
            return ScriptResult::Failed();
        }
        if (value < -1 || value > kMaxDirectories) {
            ReportError(s, ErrorCode::BadDirectoryNumber,
                        {ScriptLineNumber(s), static_cast<int>(value)});
            return ScriptResult::Failed();
        }
        dir = static_cast<int16_t>(value);
    }
    if (!(pos = NextFieldOrReport(s, *pos))) {
        return ScriptResult::Failed();
    }
    // The text cannot outgrow the rest of its line, so that length plus a terminating zero is
    // enough: 20 characters left ask for 21 bytes, up to kLongTextSize.
    const std::size_t size = std::min(LineText(s, *pos).size() + 1, kLongTextSize);
    entry.Text = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, size);
    if (entry.Text == 0) {
        ReportError(s, ErrorCode::NoMemory);
        return ScriptResult::Failed();
    }
    std::string text;
    {
        win::GlobalLocked locked(entry.Text);
        if (!locked || locked.bytes().size() < size) {
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
        }
        if (!(pos = ParseString(s, text, *pos, size))) {
            return ScriptResult::Failed();
        }
        std::memcpy(locked.bytes().data(), text.data(), text.size());
        locked.bytes()[text.size()] = std::byte{0};
    }
    if (!EndOfRecord(s, *pos, ErrorCode::InputError)) {
        return ScriptResult::Failed();
    }
    // Set last, so the entry gets its number only once the whole record has been accepted.
    entry.Id = id;
    entry.Dir = dir;
    return ScriptResult::Done();
}

}  // namespace

void ClearInfoMessages(ScriptState& s) {
    s.infoMessages.Free();
}

void FreeInfoMessages(ScriptState& s) {
    s.infoMessages.Free();
}

InfoMessageEntry* FindFreeInfoMessage(ScriptState& s) {
    for (auto& e : s.infoMessages.entries) {
        if (e.Id == 0 && e.Text == 0) {
            return &e;
        }
    }
    return nullptr;
}

// Returns the length copied, at most max, or 0 when nothing is found, leaving out untouched in
// that case. The directory must match exactly: an entry stored with -1 does not answer for
// directory 2. Of two equal entries, the earlier in the table wins.
std::size_t FindInfoMessage(ScriptState& s, unsigned number, int directory, std::string& out,
                            std::size_t max) {
    if (!Replaceable(number)) {
        return 0;
    }
    if (directory < 0) {
        directory = -1;
    }
    for (const auto& e : s.infoMessages.entries) {
        if (e.Id != number || e.Dir != directory || e.Text == 0) {
            continue;
        }
        win::GlobalLocked locked(e.Text);
        if (!locked) {
            return 0;
        }
        out.clear();
        for (std::byte b : locked.bytes()) {
            if (b == std::byte{0} || out.size() >= max) {
                break;
            }
            out += static_cast<char>(b);
        }
        return out.size();
    }
    return 0;
}

ScriptResult ParseInfoMessageSection(ScriptState& s) {
    const std::optional<int> count = ReadRecords(s, [&](std::size_t pos, int) {
        InfoMessageEntry* entry = FindFreeInfoMessage(s);
        if (entry == nullptr) {
            ReportError(s, ErrorCode::TooManyInfoMessages, {ScriptLineNumber(s), kMaxInfoMessages});
            return false;
        }
        if (!ParseInfoMessageRecord(s, *entry, pos)) {
            // The record may fail after its block was allocated, so the entry is emptied here;
            // texts from earlier records stay.
            ReleaseBlock(entry->Text);
            entry->Id = 0;
            entry->Dir = -1;
            return false;
        }
        return true;
    });
    return ScriptResult::DoneIf(count.has_value());
}

}  // namespace install
