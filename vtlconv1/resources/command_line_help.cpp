/*
 * Builds the converter's help page as plain data in one function and returns it by value. Its text
 * repeats facts settled elsewhere: the 128 characters are kMaxTypedDirectory, the WIN.INI section
 * and key are those ReadDirectorySetting reads, and the eight steps follow the order of the CVM_
 * messages, so a change to one of these has to be made here too.
 */
#include "vtlconv1/resources/command_line_help.h"

#include <string>

namespace vtlconv1 {

usage::Page CommandLineHelp(std::string_view name) {
    // A copy is made because a string_view cannot be joined to a literal with +, as the example at
    // the end does.
    const std::string n(name);
    usage::Page page;
    page.summary = "convert a Vantrel data directory from data format 1.0 to 1.1";
    // The argument is optional because ReadDirectorySetting turns to WIN.INI when no directory was
    // given.
    page.synopsis = {"[--] [DATA_DIRECTORY]"};
    // Each section is a heading with its list of blocks. Adjacent literals are joined without a
    // separator, so each piece needs its own space at the break, and D:\\DATA in the source reads
    // D:\DATA on the page.
    page.sections = {
        {"Description",
         {usage::Paragraph(
             "The data converter asks whether a backup of the data exists, then converts one "
             "Vantrel data directory from format 1.0 to 1.1 in eight steps: calendar, reports, "
             "objects, import, transfer, signature stamping, link repair and text check, with a "
             "progress line. Every data file is replaced in one step by its converted form, so "
             "a run stopped at any moment leaves each file whole, and running it again finishes "
             "the job. After a conversion another directory may be typed in.")}},
        {"Arguments",
         {usage::Item(
             "DATA_DIRECTORY",
             "the directory to convert, at most 128 characters: a DOS path (D:\\DATA), or a "
             "host path, which is put in DOS form through the drive map. Without it the "
             "directory is taken from WIN.INI (section \"Vantrel\", key \"Data\"), or typed into "
             "the window.")}},
        {"Reports",
         {usage::Paragraph(
             "The log (--log) has a line for each file a step converts, stamps or repairs the "
             "links of: its file, the step, its sizes before and after, and what was done "
             "(converted, signed 1.1, links repaired, already converted, not a data file). The "
             "last line of a batch run counts the "
             "work (\"converted 6 files in 8 steps\"), or says that there was nothing to do "
             "when the directory has already been converted (INFO 16).")}},
        {"Exit status",
         {usage::Item("0",
                      "the conversion completed, or there was nothing to do: the "
                      "directory named has already been converted"),
          usage::Item("1",
                      "the run ended otherwise: a step stopped the conversion (the files of "
                      "the steps before it stay converted, and running it again finishes the "
                      "job), no directory to convert was found, the backup question was "
                      "declined, or the program was cancelled")}},
        {"Examples",
         {usage::Paragraph("Convert the host directory /srv/pim/data, seen as D:\\DATA, "
                           "unattended:"),
          usage::Example(n + " --drive D=/srv/pim --batch -- /srv/pim/data")}},
    };
    return page;
}

}  // namespace vtlconv1
