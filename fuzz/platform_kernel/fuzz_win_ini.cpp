// Arbitrary bytes as WIN.INI: reads, the key list and writes must not crash, every listed key
// must read, and a write must keep every byte of the file outside the one key line it changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/profile_text.h"

namespace {

constexpr std::size_t kMostLookups = 32;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void CheckWrite(std::string_view text, std::string_view section, std::string_view key) {
    constexpr std::string_view kValue = "C:\\NEW VALUE";
    std::optional<win::profile::Edit> edit = win::profile::PlanWrite(text, section, key, kValue);
    if (!win::profile::CanWrite(section, key, kValue)) {
        Check(!edit);
        return;
    }
    Check(edit.has_value());
    Check(edit->offset <= text.size() && edit->removed <= text.size() - edit->offset);
    // Only the value of one line goes.
    Check(text.substr(edit->offset, edit->removed).find('\n') == std::string_view::npos);
    const std::string after = win::profile::ApplyEdit(text, *edit);
    Check(after.size() == text.size() - edit->removed + edit->inserted.size());
    Check(std::string_view(after).substr(0, edit->offset) == text.substr(0, edit->offset));
    Check(std::string_view(after).substr(edit->offset + edit->inserted.size()) ==
          text.substr(edit->offset + edit->removed));
    Check(win::profile::FindValue(after, section, key) == std::string(kValue));
}

}  // namespace

// The input is the file; when it holds a zero byte, what stands before the first one names a
// further section and key (split at the first byte 0x01) and the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view section = "Fuzz";
    std::string_view key = "Key";
    if (std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        std::string_view names = text.substr(0, zero);
        text.remove_prefix(zero + 1);
        std::size_t split = names.find('\x01');
        section = names.substr(0, split);
        key = split == std::string_view::npos ? std::string_view("Key") : names.substr(split + 1);
    }
    for (std::string_view name :
         {std::string_view("Vantrel"), std::string_view("windows"), section}) {
        std::vector<std::string> keys = win::profile::ListKeys(text, name);
        for (std::size_t i = 0; i < keys.size() && i < kMostLookups; ++i) {
            Check(win::profile::FindValue(text, name, keys[i]).has_value());
        }
        win::profile::FindValue(text, name, key);
        CheckWrite(text, name, keys.empty() ? key : std::string_view(keys.front()));
        if (!keys.empty()) {
            CheckWrite(text, name, keys.back());
        }
        CheckWrite(text, name, key);
    }
    CheckWrite(text, "A New Section", "Key");
    // Every key of the first sections reads (each lookup reads the file: all of them would make
    // an input of many short lines cost the square of its length).
    std::size_t looked = 0;
    for (const std::string& name : win::profile::ListSections(text)) {
        for (const std::string& k : win::profile::ListKeys(text, name)) {
            if (++looked > kMostLookups) {
                return 0;
            }
            Check(win::profile::FindValue(text, name, k).has_value());
        }
    }
    return 0;
}
