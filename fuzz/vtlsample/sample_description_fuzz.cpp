// Descriptions of sample data directories on any text: read, then (for small pictures) made into
// the files of the directory; a mistake is an exception that names its line, never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/vtlsample/data_directory_writer.h"
#include "tools/vtlsample/sample_description.h"

namespace {

// Pictures up to this many pixels are drawn; larger ones would only make the run slow.
constexpr long kMaxPixels = 128 * 128;

bool SmallPictures(const vtlsample::SampleData& data) {
    for (const vtlsample::Category& c : data.categories) {
        for (const vtlsample::Item& item : c.items) {
            for (const vtlsample::Picture& p : item.pictures) {
                if (long{p.width} * p.height > kMaxPixels || p.shapes.size() > 64) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const vtlsample::SampleData sample = vtlsample::ReadDescription(in);
        if (SmallPictures(sample)) {
            (void)vtlsample::MakeDataFiles(sample);
        }
    } catch (const std::runtime_error&) {
        // a mistake in the description, said with its line
    }
    return 0;
}
