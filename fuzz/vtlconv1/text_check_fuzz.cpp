// The MED file check on random objects and MED files.
#include <cstddef>
#include <cstdint>

#include "fuzz/vtlconv1/fuzz_directory.h"
#include "vtlconv1/formats/text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vtlconv1::fuzz::FuzzDirectory directory(
        {"objects.pim", "E0000002.MED", "E0000003.MED", "E0000102.MED", "E0000251.MED"});
    directory.Fill(data, size);
    vtlconv1::StepContext context;
    vtlconv1::CheckTextFiles(directory.dir(), context);
    return 0;
}
