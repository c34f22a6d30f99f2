/*
 * Builds the command line's help page as plain data: a summary, a synopsis and headed sections of
 * paragraphs, items and an example. main.cpp puts the function's address in the program
 * description, so the launcher calls it with the name to show. The file name, exit codes and
 * report wording quoted in the text are literals, tied to no constant of the converter, and have
 * to be changed by hand when the walk or its messages change.
 */
#include "vtlimage/resources/command_line_help.h"

#include <string>

namespace vtlimage {

usage::Page CommandLineHelp(std::string_view name) {
    // Joining with + below needs a std::string, not a view. For the name "vtlimage" the example
    // reads "vtlimage --drive D=/srv/pim --batch --transcript run.jsonl -- /srv/pim/data".
    const std::string n(name);
    usage::Page page;
    page.summary =
        "convert the old images of a Vantrel data directory to device-independent "
        "bitmaps";
    page.synopsis = {"[--] [DATA_DIRECTORY]"};
    // Neighbouring literals are joined with nothing between them, so a piece that breaks off
    // inside a sentence ends with its own space; without it "older " and "versions" would run
    // together.
    page.sections = {
        {"Description",
         {usage::Paragraph(
             "The image converter warns that converted images cannot be shown by older "
             "versions, then walks the categories, items and image fields of a data directory "
             "of format 1.1 and converts each old monochrome, three-plane or four-plane image "
             "in place to a device-independent bitmap behind the \"QX011\" signature, showing "
             "what it works on. Images already converted are left alone, so a second run "
             "changes nothing. A directory of format 1.0 is refused: it is converted with "
             "vtlconv1(1) first.")}},
        {"Arguments",
         {usage::Item(
             "DATA_DIRECTORY",
             "the data directory whose images are converted: a DOS path (D:\\DATA), or a host "
             "path, put in DOS form through the drive map. Without it the directory is read "
             "from WIN.INI (section \"vantrel\", key \"data\"), or typed into the window.")}},
        {"Reports",
         {usage::Paragraph(
             "The log (--log) has a line for each image: its file, its sizes before and after, "
             "and whether it was converted or already converted. The last line of a batch run "
             "counts the work (\"converted 70 images in 3 categories, 2 skipped: ...\"), or "
             "says that there was nothing to do when every image is already converted.")}},
        {"Exit status",
         {usage::Item("0",
                      "the images were converted, or there was nothing to do: every image "
                      "was already converted"),
          usage::Item("1",
                      "the run ended otherwise: an image could not be converted (the images "
                      "before it stay converted, it and those after it are unchanged), the "
                      "directory has no objects.pim, the directory is still in format 1.0 "
                      "(nothing is changed: convert it with vtlconv1(1) first), or the "
                      "conversion was cancelled")}},
        {"Examples",
         {usage::Paragraph("Convert the images of the host directory /srv/pim/data, "
                           "unattended, with a record of every box in run.jsonl:"),
          usage::Example(n + " --drive D=/srv/pim --batch --transcript run.jsonl -- " +
                         "/srv/pim/data")}},
    };
    return page;
}

}  // namespace vtlimage
