// The exporter's readers on any bytes: the first byte chooses the reader (objects.pim, an
// entry file, a MED file, an image) and, for the entry and MED files, the entry count; the
// rest is the file. No reader may read outside the file, and a picture decoded has the pixels
// its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "tools/ansi_text/ansi_text.h"
#include "tools/vtlexport/data_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const unsigned choice = data[0];
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data + 1), size - 1);
    const int entryCount = static_cast<int>(choice >> 2);  // 0 to 63
    std::string reason;
    switch (choice & 3) {
        case 0:
            if (auto objects = vtlexport::ReadObjects(file, reason)) {
                for (const vtlexport::ObjectView& o : objects->objects) {
                    (void)ansi_text::ToUtf8(o.name);
                }
            }
            break;
        case 1:
            (void)vtlexport::ReadEntries(file, entryCount, reason);
            break;
        case 2:
            for (int e = 0; e < entryCount; ++e) {
                if (auto text = vtlexport::ReadTextItem(file, entryCount, e, reason)) {
                    (void)ansi_text::FromUtf8(ansi_text::ToUtf8(*text));
                }
            }
            break;
        default:
            if (auto pixels = vtlexport::DecodeImage(file, reason)) {
                if (pixels->rgb.size() != std::size_t{3} * pixels->width * pixels->height) {
                    std::abort();
                }
            }
            break;
    }
    return 0;
}
