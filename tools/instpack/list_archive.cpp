/*
 * Turns members into the data of a list archive and reads such data back. Contents are stored
 * without padding, so the position of each one follows only from the list's length and the sizes
 * listed before it. The reader therefore goes through the list in order, has ParseLine split each
 * line, and adds up the sizes. It stops at the first bad line with the reason in error and ok
 * still false.
 */
#include "tools/instpack/list_archive.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace instpack {

std::vector<uint8_t> ListArchiveData(const std::vector<ArchiveMember>& members) {
    std::string list;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            list += install::format::kListLineBreak;
        }
        list += members[i].name + " " + std::to_string(members[i].data.size());
    }
    std::vector<uint8_t> out(list.begin(), list.end());
    out.push_back(kListSeparator);
    for (const ArchiveMember& m : members) {
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    return out;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// "NAME SIZE": a name without blanks, blank space, a decimal size.
bool ParseLine(std::string_view line, ListedMember& member, std::string& error) {
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const size_t nameStart = at;
    while (at < line.size() && !IsBlank(line[at])) {
        ++at;
    }
    member.name = std::string(line.substr(nameStart, at - nameStart));
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const std::string_view rest = line.substr(at);
    int64_t size = -1;
    // from_chars takes a minus sign, so "A -5" gets past this step and fails the range check
    // below; a number too big for int64_t fails here through ec.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
    if (member.name.empty() || ec != std::errc() || end == rest.data()) {
        error = "member line \"" + std::string(line) + "\" is not a name and a size";
        return false;
    }
    for (const char* p = end; p != rest.data() + rest.size(); ++p) {
        if (!IsBlank(*p)) {
            error = "member line \"" + std::string(line) + "\" has text after its size";
            return false;
        }
    }
    if (size < 0 || size > INT32_MAX) {
        error = "member line \"" + std::string(line) + "\" has a size out of range";
        return false;
    }
    member.size = static_cast<int32_t>(size);
    return true;
}

}  // namespace

ListParse ParseListArchive(std::span<const uint8_t> data) {
    ListParse result;
    // The first separator ends the list, so the contents may hold the same byte.
    const auto bar = std::find(data.begin(), data.end(), kListSeparator);
    if (bar == data.end()) {
        result.error = "no member list separator";
        return result;
    }
    const std::string_view list(reinterpret_cast<const char*>(data.data()),
                                static_cast<size_t>(bar - data.begin()));
    // Contents start right after the separator. With the 8-byte list "A 3", CR LF, "B 2", A's
    // content is at 9 and B's at 12; if the data ends after 13 bytes, B has 1 of its 2 bytes
    // present.
    size_t offset = list.size() + 1;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = list.size();
        }
        std::string_view line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > kMaxListLine) {
            result.error =
                "member line longer than " + std::to_string(kMaxListLine) + " characters";
            return result;
        }
        if (line.empty()) {
            result.error = "empty line in the member list";
            return result;
        }
        ListedMember member;
        if (!ParseLine(line, member, result.error)) {
            return result;
        }
        member.offset = offset;
        // The inner min keeps the subtraction from wrapping when offset is past the end of the
        // data; such a member is still listed, with present 0.
        member.present =
            std::min(static_cast<size_t>(member.size), data.size() - std::min(offset, data.size()));
        offset += static_cast<size_t>(member.size);
        result.members.push_back(std::move(member));
        // A line break after the last line leaves start at the list's end, so it does not count as
        // an empty line.
        start = last ? list.size() : end + 1;
    }
    result.ok = true;
    return result;
}

}  // namespace instpack
