// The text of a profile file (WIN.INI): finding values and keys, and planning a write that
// keeps every other byte of the file.
//
// The file is read as lines ending in CR LF, LF or a CR alone (the last line may lack its end). A
// line whose first non-blank character is '[' starts a section; its name runs to the next ']' (or
// the end of the line), blanks around it dropped. A line whose first non-blank character is ';' is
// a comment. Any other line of a section holding '=' is a key line: the key is what stands before
// the first '=' and the value what follows it, both without surrounding blanks (spaces and
// tabs); a value in one pair of double quotes loses them. Lines without '=', lines with an empty
// key and lines before the first section are kept but mean nothing. Names match without regard
// to case ('A' to 'Z'); when a section or a key occurs twice, the first one counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::profile {

// The default text as a read gives it when the key is missing: without its trailing blanks.
std::string_view DefaultValue(std::string_view defaultText);

// The value of a key, as a read gives it; nullopt when the section or the key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The key names of a section in file order, spelled as in the file; empty when the section is
// missing.
std::vector<std::string> ListKeys(std::string_view text, std::string_view section);

// The section names in file order, each once (its first header), spelled as in the file.
std::vector<std::string> ListSections(std::string_view text);

// One change of the text: `removed` bytes at `offset` give way to `inserted`.
struct Edit {
    std::size_t offset = 0;
    std::size_t removed = 0;
    std::string inserted;
};

// Section and key names given to these calls are taken without surrounding blanks.
//
// Whether a section, key and value can be written without changing the file's structure: no
// line ends (CR, LF) or zero bytes in any of them, a section that is not empty and has no ']',
// a key that is not empty, has no '=' and does not begin with '[' or ';'.
bool CanWrite(std::string_view section, std::string_view key, std::string_view value);

// The change that sets section/key to value: an existing key keeps everything up to its value
// (its spelling and spacing); a new key is put right after the section's last key line (or its
// header), spelled as given; a new section goes to the end of the file after a blank line.
// New lines end as the file's first line does (CR LF, LF or CR; CR LF in a file that has none).
// nullopt when CanWrite says no.
std::optional<Edit> PlanWrite(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value);

std::string ApplyEdit(std::string_view text, const Edit& edit);

}  // namespace win::profile
