/*
 * Builds the help page of the instpack command as plain data: a name, a one-line summary, the
 * synopsis lines and an ordered list of titled sections. One function fills a usage::Page from
 * fixed text and returns it; it prints nothing, reads no files and keeps no state between calls.
 * Paragraph, Item and Example make the blocks of a section, in the order they hold in the page.
 * The text restates rules that other code carries out, such as the exit statuses and the arguments
 * of the commands, so the two must be changed together.
 */
#include "tools/instpack/command_line_help.h"

#include <string>

namespace instpack {

// The caller's name goes to two places: page.name and the command lines of the build example.
// Called with "mypack", the example reads "mypack --pack app/SAMPLE.EXE disk1/SAMPLE.PAK", while
// the description still begins with "instpack", as that word is part of the literal text. An empty
// name is not checked for and leaves example commands that begin with a space.
usage::Page CommandLineHelp(std::string_view name) {
    // A std::string is needed because the example below is joined with operator+, which in C++20
    // takes a std::string beside a literal but has no form for a std::string_view. Neighbouring
    // literals are merged before any + is applied, so each + there has a std::string on at least
    // one side.
    const std::string n(name);
    usage::Page page;
    page.name = n;
    page.summary = "make and inspect the special files of distribution diskettes";
    // Each entry holds the arguments only; the program name is kept apart in page.name. The
    // entries follow the order and wording of the Commands section below, except the last, which
    // joins the help and version options that the section lists as two items. A new command needs
    // an entry in both lists.
    page.synopsis = {"--pack INPUT OUTPUT",
                     "--archive TYPE OUTPUT [FILE...]",
                     "--split TYPE MAXSIZE INPUT OUTPUT...",
                     "--list FILE|SOURCE:PATH...",
                     "--unpack FILE... DEST",
                     "--image SIZE OUTPUT DIR [--label TEXT]",
                     "--files SOURCE",
                     "--extract [--force] SOURCE DEST [PATH...]",
                     "-h | --help | --version"};
    // Several figures in this text depend on each other. MAXSIZE counts the 8-byte header, so a
    // segment of 360000 bytes holds at most 359992 bytes of the 500000 in BIG.DAT; the other
    // 140008 need a second segment. Hence the two outputs BIG.S0 and BIG.S1 and their two records
    // in the script. By the header rule their segment bytes are 0x00 and 0x81, as bit 7 marks the
    // last. Another size in the example may change the segment count, the outputs and the records.
    // A doubled backslash in a literal shows as one.
    page.sections = {
        {"Description",
         {usage::Paragraph(
             "instpack makes the files that distribution diskettes hold for vtlinstall(1), and "
             "shows or unpacks what such files hold. It works on host paths and takes no "
             "platform options. A diskette is a host directory: the first holds the script "
             "INSTALL.INF, each holds plain files, copied as they are, and special files, which "
             "the script marks SPECIAL and the installer unpacks or joins as it installs them. "
             "The installer is given the diskettes in order with --floppy A=DISK1,DISK2,...; "
             "--image makes a diskette image of such a directory.")}},
        {"Commands",
         {usage::Item("--pack INPUT OUTPUT", "pack INPUT into the packed file OUTPUT (type 2)"),
          usage::Item("--archive TYPE OUTPUT [FILE...]",
                      "build a list archive of the FILEs: TYPE 1 (list archive), 3 (packed list "
                      "archive) or 4 (list archive of packed files); each member is named after "
                      "its file in capitals, and the names must be plain DOS names (8.3)"),
          usage::Item("--split TYPE MAXSIZE INPUT OUTPUT...",
                      "split INPUT into segments of at most MAXSIZE bytes each, header "
                      "included: TYPE 16 (split file) or 19 (split packed file: INPUT is packed "
                      "first); give one OUTPUT per segment, or one OUTPUT holding \"#\", which "
                      "becomes the segment's number (0, 1, ...)"),
          usage::Item("--list FILE|SOURCE:PATH...",
                      "show the header of each special file and what it holds; a plain file is "
                      "said to be one (a diskette image or archive with a pointer to --files), "
                      "and the listing goes on with the rest. SOURCE:PATH is the file at PATH "
                      "inside a diskette source (disk1.img:VNOTES.PAK), listed without "
                      "extracting it"),
          usage::Item("--unpack FILE... DEST",
                      "unpack a packed file, or the segments of a split file given in order, "
                      "into the file DEST; write the members of a list archive into the "
                      "directory DEST"),
          usage::Item("--image SIZE OUTPUT DIR [--label TEXT]",
                      "write a diskette image of the directory DIR: a FAT12 file system of SIZE "
                      "(360K, 720K, 1.2M, 1.44M or 2.88M) holding its files and subdirectories "
                      "in name order, with the volume label TEXT when given; raw, or an "
                      "ImageDisk image when OUTPUT ends in .imd. A directory that does not fit "
                      "is an error and leaves no image"),
          usage::Item("--files SOURCE",
                      "list the files of a diskette source, as vtlinstall --floppy takes it: a "
                      "directory, a diskette image, a container image, or an archive of images "
                      "or of files"),
          usage::Item("--extract [--force] SOURCE DEST [PATH...]",
                      "write the files of a diskette source into the directory DEST (DEST/DISK1, "
                      "DEST/DISK2, ... when the source holds several diskettes), or only those "
                      "at the PATHs (files, or directories with all below them); each file keeps "
                      "its date from the diskette. A file already in DEST is overwritten only "
                      "with --force; without it nothing is written"),
          usage::Item("-h, --help", "print this help and exit"),
          usage::Item("--version", "print the version and exit")}},
        {"Diskette formats",
         {usage::Paragraph(
              "A special file begins with an 8-byte header: the version (6), the file type, the "
              "segment number (bit 7 set on the last segment), the compression (0x55, a stream "
              "of 12-bit LZW codes) and the size once installed (32 bits, least significant "
              "byte first). A list archive goes on with its member list, one line \"NAME SIZE\" "
              "a member with CR LF between the lines, the byte \"|\", then the members' "
              "contents back to back."),
          usage::Item("1 list archive",
                      "each member becomes a file, under its own name, in "
                      "the directory of the record's destination"),
          usage::Item("2 packed file", "unpacked into the destination file"),
          usage::Item("3 packed list archive",
                      "a whole list archive, packed; its members are "
                      "installed as for type 1"),
          usage::Item("4 list archive of packed files",
                      "each member is a packed file, unpacked into the destination's directory"),
          usage::Item("16 split file",
                      "one segment of a file split over diskettes; the "
                      "segments are joined in order into the destination"),
          usage::Item("19 split packed file",
                      "one segment of a packed file; the joined segments are unpacked into the "
                      "destination")}},
        {"The script",
         {usage::Paragraph(
             "In install.inf (see install.inf(5)) the [diskette] section names the diskettes "
             "by their labels, in order; each record of the [file] section names the diskette "
             "of its source, counted from 0, the installation directory, the source file, the "
             "destination and its options. A special file's record carries SPECIAL; each "
             "segment of a split file has its own record, in order, all with the same "
             "destination.")}},
        {"Examples",
         {usage::Paragraph(
              "The product of the example in install.inf(5), on two diskettes: the program "
              "packed, the help texts in a list archive of packed files, a data file of 500000 "
              "bytes split over both diskettes (segments of at most 360000 bytes, so two of "
              "them), and plain files:"),
          usage::Example("mkdir -p disk1 disk2/EXAMPLES\n"
                         "cp install.inf disk1/INSTALL.INF\n" +
                         n + " --pack app/SAMPLE.EXE disk1/SAMPLE.PAK\n" + n +
                         " --archive 4 disk1/HELP.ARC help/START.TXT help/KEYS.TXT\n" + n +
                         " --split 16 360000 data/BIG.DAT disk1/BIG.S0 disk2/BIG.S1\n"
                         "cp README.TXT disk2/README.TXT\n"
                         "cp examples/*.TXT disk2/EXAMPLES/\n" +
                         n + " --list disk1/*.* disk2/*.*"),
          usage::Paragraph("The script names them so:"),
          usage::Example("[diskette]\n"
                         "(\"Sample Disk 1\")\n"
                         "(\"Sample Disk 2\")\n"
                         "\n"
                         "[file]\n"
                         "(0, 0, \"SAMPLE.PAK\", \"SAMPLE.EXE\", SPECIAL)\n"
                         "(0, 0, \"HELP.ARC\", \"HELP\\HELP.ARC\", SPECIAL)\n"
                         "(0, 0, \"BIG.S0\", \"BIG.DAT\", SPECIAL)\n"
                         "(1, 0, \"BIG.S1\", \"BIG.DAT\", SPECIAL)\n"
                         "(1, 0, \"README.TXT\", \"README.TXT\", NONE)\n"
                         "(1, 1, \"EXAMPLES\\*.TXT\", \"\", NO_MIN_INSTALL)"),
          usage::Paragraph("and the installer installs them with:"),
          usage::Example("vtlinstall --floppy A=disk1,disk2")}},
        {"Exit status",
         {usage::Item("0", "done"), usage::Item("1", "failed (the reason on standard error)"),
          usage::Item("2", "wrong usage")}},
        {"See also", {usage::Paragraph("vtlinstall(1), install.inf(5)")}},
    };
    // Nothing ties the finished text to the code it describes: the statuses 0, 1 and 2 above are
    // typed out and do not follow kExitOk, kExitFailed and kExitUsage if those change.
    return page;
}

}  // namespace instpack
