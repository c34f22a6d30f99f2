#include "tools/vtlextract/command_line_help.h"

#include <string>

namespace vtlextract {

// The facts to keep in step are the defaults of CliOptions (extract, the working directory, one
// job, the directories layout, refuse), the statuses kExitGood, kExitDamaged and kExitBadOptions,
// the keys ReportLine writes, the names RunningSetDirectory and SetDirectory give a set, and the
// paths OutputPath and FreeName build. The name parameter reaches page.name alone: the prose and
// the examples spell vtlextract out, so another name would not change them.
usage::Page CommandLineHelp(std::string_view name) {
    usage::Page page;
    // A string of its own, so the page does not depend on the caller's view staying valid.
    page.name = std::string(name);
    page.summary = "list, test or extract what a set of distribution diskettes installs";
    // Three ways to call the program, one string each and without its name. Neighbouring literals
    // with no comma between them are joined, so a comma lost here would merge two usages and still
    // compile. The second form has no SOURCE, because its sets come from LIST.
    page.synopsis = {"[--list | --test | --extract DIR] [OPTION...] SOURCE...",
                     "--collection LIST --report FILE.jsonl [--jobs N] [--shard K/N] [OPTION...]",
                     "-h | --help | --version"};
    // Long texts are split over adjacent literals, which are joined with nothing between them, so
    // a piece that breaks off within a sentence carries the space at its end. In the last example
    // the backslash and the newline are both escaped, which shows a continued shell line, and the
    // single quotes leave $SLURM_ARRAY_TASK_ID to be expanded inside each task. Array indexes 1-4
    // fit --shard K/4 because K starts at 1: task 2 takes the 2nd, 6th and 10th set. Each task
    // writes a report file of its own.
    page.sections = {
        {"Description",
         {usage::Paragraph(
              "vtlextract reads a set of distribution diskettes for vtlinstall(1) and the script "
              "INSTALL.INF on its first diskette, and shows, checks or takes out every file the "
              "script installs, as an installation would write it: packed files unpacked, list "
              "archives taken apart, split files joined. It runs no dialog, writes no WIN.INI "
              "and needs no C: drive. The script and the diskettes' files are read by the "
              "installer's own code, so a file is read here exactly as vtlinstall would install "
              "it, and refused where it would refuse it."),
          usage::Paragraph(
              "The SOURCEs are the set's diskettes in order, each as vtlinstall --floppy takes "
              "it: a host directory, a diskette image, a container image, or an archive of "
              "images (the whole set, in natural name order) or of a diskette's files.")}},
        {"Actions",
         {usage::Item("-l, --list",
                      "every file the script installs: its directory (the directory's WIN.INI "
                      "key, else its label) and its path below it, its default full DOS path, "
                      "its size, its kind (plain, packed, list-archive member, joined split), "
                      "the diskettes it comes from and its date on the diskette; and each "
                      "directory, whether it is optional and whether it is chosen by default"),
          usage::Item("-t, --test",
                      "decode every file as --extract would and write nothing; each file that "
                      "cannot be read (missing on its diskette, a damaged stream, a segment out "
                      "of order, a short member) is reported with the installer's reason"),
          usage::Item("-e, --extract DIR",
                      "the default action (DIR: the working directory): write each file to "
                      "DIR/FOLDER/PATH, FOLDER being the directory's key or label, with its "
                      "date on the diskette. Files are decoded into a staging directory inside "
                      "DIR and each is renamed into its place once complete; an existing file is "
                      "left alone and reported. Names that would leave DIR are refused. A run "
                      "stopped by SIGINT, SIGTERM or SIGHUP places no file and leaves no "
                      "staging directory")}},
        {"Options",
         {usage::Item("--json",
                      "write one JSON document on standard output (the fields below); all "
                      "other text goes to standard error"),
          usage::Item("--checksums", "add the SHA-256 of each file"),
          usage::Item("--only NAME[,NAME...]",
                      "take only these directories, by name, label or key (case ignored), "
                      "optional ones included; may be given more than once. Without it --list "
                      "and --test take every directory and --extract those an installation "
                      "takes by default"),
          usage::Item("--layout directories|dos",
                      "where --extract writes: DIR/FOLDER/PATH (directories, the default) or the "
                      "default DOS paths of an installation, DIR/C/VNOTES/README.TXT (dos)"),
          usage::Item("--force",
                      "overwrite existing files (--collisions overwrite); a read-only file is "
                      "never replaced"),
          usage::Item("--collisions refuse|overwrite|rename",
                      "what --extract does with an existing file: leave it and report it "
                      "(refuse, the default), replace it, or write the new file as NAME~1.EXT, "
                      "NAME~2.EXT, ... beside it"),
          usage::Item("--unsafe-io",
                      "do not write each extracted file through to the disk before it takes "
                      "its name (faster; a crash may leave empty or partial files)"),
          usage::Item("--collection LIST",
                      "run the action on every set of LIST: one line a set, its sources "
                      "separated by tabs (or one directory or archive holding the set); blank "
                      "lines and lines starting with # are left out. --extract DIR writes set "
                      "n (its line number) under DIR/n, made afresh each time the set runs: "
                      "into DIR/.vtlextract-set-n, renamed DIR/n once the set is done"),
          usage::Item("--report FILE.jsonl",
                      "with --collection: append one JSON line for each set as it ends. Sets "
                      "already in the report are skipped, so a stopped run started again goes "
                      "on where it was (a last line cut short is removed first)"),
          usage::Item("-j, --jobs N", "run N sets at a time (1 to 256; default 1)"),
          usage::Item("--shard K/N",
                      "take every N-th set of the list from the K-th (K from 1), so that N "
                      "machines share a collection; their reports joined by concatenation hold "
                      "each set once"),
          usage::Item("-h, --help", "print this help and exit"),
          usage::Item("--version", "print the version and exit")}},
        {"JSON",
         {usage::Paragraph(
              "The document of one set has: action (list, test or extract), sources, "
              "script_read, product (the application's name in the script), good (the script "
              "was read and every file could be read and written), diskettes (number from 1, "
              "label), directories, files, problems, file_count and total_bytes."),
          usage::Item("directories",
                      "number (from 0), name, label, key, folder (where --extract puts its "
                      "files), default_path, optional, default_choice, chosen (taken by this "
                      "run)"),
          usage::Item("files",
                      "directory (its folder), directory_number, path (below the directory), "
                      "dos_path, size, kind, special_type (0 for plain, else the special file's "
                      "type), record (the file record, from 0), source (the path on the "
                      "diskette), diskettes (numbers from 1), date (on the diskette, local "
                      "time), sha256 (with --checksums), output (with --extract: the path "
                      "written below DIR)"),
          usage::Item("problems",
                      "record (-1 for the set as a whole), diskette (from 1, or null), source, "
                      "reason (the installer's message)"),
          usage::Item("report lines",
                      "line (in LIST), set (the line), sources, action, product, good, files "
                      "(directory, path, size, kind, sha256), file_count, total_bytes, problems "
                      "(record, reason), seconds")}},
        {"Exit status",
         {usage::Item("0", "every file was read (and written)"),
          usage::Item("1", "a set could not be read, or a file of it was damaged or not written"),
          usage::Item("2", "bad options, or the list or report cannot be used")}},
        {"Examples",
         {usage::Example("vtlextract --list --checksums disk1 disk2 disk3\n"
                         "vtlextract --test --json vnotes.zip\n"
                         "vtlextract --extract out --only Examples disk1.img disk2.img disk3.img"),
          usage::Paragraph(
              "A collection shared by the tasks of a Slurm job array, one shard a task; the "
              "reports are joined afterwards:"),
          usage::Example("sbatch --array=1-4 --wrap 'vtlextract --test --collection sets.txt \\\n"
                         "    --report report.$SLURM_ARRAY_TASK_ID.jsonl --jobs 8 \\\n"
                         "    --shard $SLURM_ARRAY_TASK_ID/4'\n"
                         "cat report.*.jsonl > report.jsonl")}},
    };
    // The four reports of that example can simply be concatenated because a report holds one JSON
    // object a line and a set falls into a single shard: RunCollection keeps position i when i
    // modulo 4 is K - 1, so position 5 belongs to shard 2 alone. The joined file can also serve
    // for resuming, as ResumeReport knows a set by its line number and text, not by its shard.
    return page;
}

}  // namespace vtlextract
