#include "install/resources/command_line_help.h"

#include <string>

namespace install {

usage::Page CommandLineHelp(std::string_view name) {
    const std::string n(name);
    usage::Page page;
    page.summary = "install an application from its distribution diskettes, as its script says";
    page.synopsis = {"[--] [/HD]"};
    page.sections = {
        {"Description",
         {usage::Paragraph(
              "The installer reads the script install.inf from the working directory (in a "
              "run-time installation, --runtime, it is found by the file search), checks it "
              "completely and reports the first error with its line number. It shows the "
              "application's installation directories for editing. Install checks the "
              "destination drives and paths and the disk space, prepares directories that "
              "already hold files as the script's rules say, makes the directories and copies "
              "the files diskette by diskette, asking for each diskette change. Packed files, "
              "list archives and files split over several diskettes are unpacked as they are "
              "installed. At the finish the directories and the answer to the script's question "
              "are recorded in WIN.INI."),
          usage::Paragraph(
              "The working directory is A:\\ when A: is a diskette drive (--floppy A=...), so "
              "the installer starts from its first diskette. The script's format is described "
              "in install.inf(5); instpack(1) makes the diskettes.")}},
        {"Arguments",
         {usage::Item("/HD",
                      "ask for the drive to install from, as a run-time installation "
                      "does, instead of taking the drive the installer started from "
                      "(written exactly so)")}},
        {"Examples",
         {usage::Paragraph("Install unattended from three diskettes (the host directories "
                           "disk1, disk2 and disk3) into a scratch drive C:, answering from "
                           "answers.txt and recording what was shown in run.jsonl:"),
          usage::Example(n + " --floppy A=disk1,disk2,disk3 --drive C=/tmp/scratch \\\n" +
                         "    --batch --answers answers.txt --transcript run.jsonl"),
          usage::Paragraph("List what the script asks for, by the names --set takes, and "
                           "install with a directory and the prompt's answer given by name:"),
          usage::Example(n + " --describe --floppy A=disk1,disk2,disk3"),
          usage::Example(n + " --batch --floppy A=disk1,disk2,disk3 --set Initials=JQR \\\n" +
                         "    --set ProgramDir='C:\\APPS\\VNOTES'")}},
    };
    return page;
}

}  // namespace install
