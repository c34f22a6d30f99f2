/*
 * Builds the help page of the command line: a summary, a synopsis and three sections of text. The
 * page is put together afresh on each call, and only the last example depends on the name passed
 * in.
 */
#include "vtlimage/resources/command_line_help.h"

#include <string>

namespace vtlimage {

usage::Page CommandLineHelp(std::string_view name) {
    // A string rather than the view, because the example below joins it to literals with +, and
    // the result must own its text.
    const std::string n(name);
    usage::Page page;
    page.summary =
        "convert the old images of a Vantrel data directory to device-independent "
        "bitmaps";
    // The directory is optional, and the example puts "--" before it to end the options. For the
    // name "vtlimage" the example begins "vtlimage --drive D=/srv/pim", and its data directory
    // lies below the directory given for D.
    page.synopsis = {"[--] [DATA_DIRECTORY]"};
    page.sections = {
        {"Description",
         {usage::Paragraph(
             "The image converter warns that converted images cannot be shown by older "
             "versions, then walks the categories, items and image fields of a data directory "
             "of format 1.1 and converts each old monochrome, three-plane or four-plane image "
             "in place to a device-independent bitmap behind the \"QX011\" signature, showing "
             "what it works on. Images already converted are left alone, so a second run "
             "changes nothing. A directory of format 1.0 is converted with vtlconv1(1) "
             "first.")}},
        {"Arguments",
         {usage::Item(
             "DATA_DIRECTORY",
             "the data directory whose images are converted: a DOS path (D:\\DATA), or a host "
             "path, put in DOS form through the drive map. Without it the directory is read "
             "from WIN.INI (section \"vantrel\", key \"data\"), or typed into the window.")}},
        {"Examples",
         {usage::Paragraph("Convert the images of the host directory /srv/pim/data, "
                           "unattended, with a record of every box in run.jsonl:"),
          usage::Example(n + " --drive D=/srv/pim --batch --transcript run.jsonl -- " +
                         "/srv/pim/data")}},
    };
    return page;
}

}  // namespace vtlimage
