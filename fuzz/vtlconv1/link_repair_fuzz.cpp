// Link repair on random objects, entry, links and link files.
#include <cstddef>
#include <cstdint>

#include "fuzz/vtlconv1/fuzz_directory.h"
#include "vtlconv1/formats/link_repair.h"
#include "vtlconv1/formats/stamping.h"

// Stamps a random directory and then repairs its links in the same context; neither result is
// examined, so only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vtlconv1::fuzz::FuzzDirectory directory(
        {"objects.pim", "links.pim", "OBJ00000.PIM", "OBJ00001.PIM", "OBJ00002.PIM", "LNK00000.PIM",
         "LNK00001.PIM", "LNK00002.PIM", "LNK00003.PIM", "LOCAL.DIC"});
    // Must come first: it builds the machine whose C:\DATA both steps work on.
    directory.Fill(data, size);
    const std::string dir = directory.dir();
    vtlconv1::StepContext context;
    int ticks = 0;
    context.advanceProgress = [&ticks] { ++ticks; };
    vtlconv1::StampDirectory(dir, context);
    vtlconv1::RepairLinks(dir, dir + "links.pim", context);
    return 0;
}
