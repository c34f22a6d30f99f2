/*
 * Fills in the one usage page behind the help output, as plain data with no layout of its own. The
 * page holds a summary, the command forms and titled sections of paragraphs, items and examples.
 * The texts are written by hand, so a change to the options, the exit statuses or the output file
 * names has to be repeated here.
 */
#include "tools/vtlexport/command_line_help.h"

#include <string>

namespace vtlexport {

usage::Page CommandLineHelp(std::string_view name) {
    // An owned string is needed because the examples below join the name to literals with +, which
    // a string_view does not offer.
    const std::string n(name);
    usage::Page page;
    page.name = n;
    page.summary = "bring the data of a Vantrel data directory out in formats of today";
    // Each string is one form of the command without the program's name, which is set separately
    // in page.name.
    page.synopsis = {"--list DIR", "DIR OUT", "-h | --help | --version"};
    // Each section is a title and a list of blocks. Neighbouring literals are joined with nothing
    // between them, so every piece that runs on must end in its own space. The example is one
    // string with a line break between its two commands, each starting with the given name, while
    // the description spells the name out.
    page.sections = {
        {"Description",
         {usage::Paragraph(
              "vtlexport reads a Vantrel data directory of format 1.0 or 1.1 on the host and "
              "never changes it. It reads the categories and their fields from objects.pim, the "
              "items of each category from its entry file, the texts of the text fields of "
              "several lines from their MED files, and the images of the image fields in the "
              "old planar form or the new bitmap form."),
          usage::Paragraph(
              "Each image becomes a PNG in the colours the image conversion of vtlimage(1) gives "
              "it, so an image exported before and after its conversion is the same picture. "
              "Each text becomes a UTF-8 file, read in the Windows ANSI code page (1252) it was "
              "written in. A damaged file is listed with the reason and skipped; the rest is "
              "exported.")}},
        {"Commands",
         {usage::Item("--list DIR",
                      "print the catalogue: the categories, their fields with their types, the "
                      "items, and the image and text files of each item, then the damaged files"),
          usage::Item("DIR OUT",
                      "write OUT/catalogue.json (the same catalogue, with the path in OUT of "
                      "each file written), OUT/images/NAME.png for every image and "
                      "OUT/texts/MED-ITEM.txt for every text; OUT is made when missing and "
                      "must lie outside DIR"),
          usage::Item("-h, --help", "print this help and exit"),
          usage::Item("--version", "print the version and exit")}},
        {"Exit status",
         {usage::Item("0", "the whole directory was read (and written to OUT)"),
          usage::Item("1",
                      "damaged files were skipped, DIR is not a data directory, or OUT "
                      "could not be written"),
          usage::Item("2", "bad arguments; nothing was read")}},
        {"Examples",
         {usage::Paragraph("The catalogue of an installed sample, then all of it as PNG, "
                           "UTF-8 and JSON in /tmp/notes:"),
          usage::Example(n + " --list ~/.local/share/vantrel-tools/C/VNOTES/DATA\n" + n +
                         " ~/.local/share/vantrel-tools/C/VNOTES/DATA /tmp/notes")}},
        {"See also", {usage::Paragraph("vtlconv1(1), vtlimage(1)")}},
    };
    return page;
}

}  // namespace vtlexport
