// Arbitrary bytes as the data file of a running instance in the runtime directory: parsing
// must not crash, every value it gives must be written back and read again the same, and the
// text written for any values must read back as those values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/kernel/instance_registry.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, uint16_t> values = win::InstanceRegistry::ParseData(text);
    const std::string written = win::InstanceRegistry::FormatData(values);
    Check(win::InstanceRegistry::ParseData(written) == values);
    // Every line written is one variable.
    std::size_t lines = 0;
    for (char c : written) {
        lines += c == '\n' ? 1 : 0;
    }
    Check(lines == values.size());
    // The input's bytes as a variable's name survive the trip too.
    const std::map<std::string, uint16_t> named = {{std::string(text), 7}};
    Check(win::InstanceRegistry::ParseData(win::InstanceRegistry::FormatData(named)) == named);
    return 0;
}
