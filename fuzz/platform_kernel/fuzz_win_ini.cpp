// Arbitrary bytes as WIN.INI: reads, the key list and writes must not crash, every listed key
// must read, and a write must keep every byte of the file outside the one key line it changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/profile_text.h"

namespace {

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view section : {"Vantrel", "windows", "intl"}) {
        std::vector<std::string> keys = win::profile::ListKeys(text, section);
        for (const std::string& key : keys) {
            Check(win::profile::FindValue(text, section, key).has_value());
        }
        win::profile::FindValue(text, section, "Data");
        CheckWrite(text, section, keys.empty() ? std::string_view("Data") : keys.front());
        if (!keys.empty()) {
            CheckWrite(text, section, keys.back());
        }
        CheckWrite(text, section, "NewKey");
    }
    CheckWrite(text, "A New Section", "Key");
    return 0;
}
