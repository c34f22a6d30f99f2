// One record-file conversion (chosen when the target is built) on random directory contents:
// the step's file, objects.pim (which the calendar conversion reads) and a stale temporary
// file.
#include <cstddef>
#include <cstdint>

#include "fuzz/vtlconv1/fuzz_directory.h"
#include "vtlconv1/formats/calendar_conversion.h"
#include "vtlconv1/formats/import_conversion.h"
#include "vtlconv1/formats/objects_conversion.h"
#include "vtlconv1/formats/reports_conversion.h"
#include "vtlconv1/formats/transfer_conversion.h"

namespace {

vtlconv1::StepResult RunConversion(const std::string& dir) {
#if defined(VTLCONV1_FUZZ_CALENDAR)
    vtlconv1::StepContext context;
    return vtlconv1::ConvertCalendar(dir, dir + "calendar.vtl", context);
#elif defined(VTLCONV1_FUZZ_REPORTS)
    return vtlconv1::ConvertReports(dir, dir + "reports.pim");
#elif defined(VTLCONV1_FUZZ_OBJECTS)
    return vtlconv1::ConvertObjects(dir, dir + "objects.pim");
#elif defined(VTLCONV1_FUZZ_IMPORT)
    return vtlconv1::ConvertImport(dir, dir + "import.vtl");
#elif defined(VTLCONV1_FUZZ_TRANSFER)
    return vtlconv1::ConvertTransfer(dir, dir + "transfer.vtl");
#else
#error "choose the conversion with VTLCONV1_FUZZ_<NAME>"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vtlconv1::fuzz::FuzzDirectory directory(
        {"objects.pim", "calendar.vtl", "reports.pim", "import.vtl", "transfer.vtl", "__temp.vtl"});
    directory.Fill(data, size);
    RunConversion(directory.dir());
    return 0;
}
