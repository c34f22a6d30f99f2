// The installer's string table: error texts 0 to 74, status and caption texts 200 to 215, the
// WIN.INI failures 216 and 217,
// message texts 300 to 315 and 400 to 405, the INFO suffix and the line-break character.
#include "install/resources/resources.h"

namespace install {

void AddInstallStrings(win::Resources& resources) {
    resources.strings = {
        {0, "An error occurred while reading the information file:  "},
        {1, "Error in input file at line %d - %s"},
        {2, "Bad label format in input file at line %d - %s"},
        {3, "Unrecognized label in input file at line %d - %s"},
        {4, "Bad string format at line %d - %s"},
        {5, "Invalid number at line %d - %s"},
        {6, "Unexpected end of record at line %d."},
        {7, "Missing end of record at line %d."},
        {8, "Unexpected end of line at line %d."},
        {9, "Character string too long at line %d - %s.\rMaximum length is %d characters."},
        {10, "Unknown rule or option at line %d - %s"},
        {11, "Duplicate keyword defined at line %d."},
        {12, "Duplicate diskette name defined at line %d."},
        {13, "No application name at line %d."},
        {14, "%s option at line %d specified without valid WIN.INI label."},
        {15, "%s option at line %d specified without valid executable name."},
        {16, "Invalid disk space parameters at line %d - MinSizeDiff too large."},
        {17, "Invalid disk space parameters at line %d - ReInstallSizeDiff too large."},
        {18, "Invalid directory name format at line %d - %s."},
        {19, "Diskette name null or invalid at line %d."},
        {20, "Source diskette number out of range at line %d."},
        {21, "Destination directory number out of range at line %d."},
        {22, "%s option at line %d specified without valid save directory."},
        {23, "Expecting a blank line to delimit end of section at line %d."},
        {24, "Invalid absolute path at line %d - %s."},
        {25, "Invalid relative path at line %d - %s."},
        {26, "Missing file name at line %d."},
        {27, "%s option at line %d specified without valid KeyWord."},
        {28, "Invalid file name at line %d - %s"},
        {29, "Invalid file extension at line %d - %s"},
        {30, "Special file at line %d specified with wildcard character."},
        {31, "Invalid prompt response format at line %d - unexpected '%c' character."},
        {32, "Line %d - Too many information messages defined; maximum is %d."},
        {33, "Line %d - invalid message identifier: %d."},
        {34, "Line %d - invalid directory number: %d."},
        {40, "Could not open input file %s for reading."},
        {41, "Could not open file %s for writing."},
        {42, "Could not open file %s for appending."},
        {43, "Read failed for input file %s."},
        {44, "Insufficient disk space: Could not write to file %s."},
        {45, "An internal error occurred.\r%s"},
        {46, "Insufficient memory."},
        {47, "Duplicate application label encountered in input file."},
        {48, "Duplicate directory label encountered in input file."},
        {49, "Duplicate diskette label encountered in input file."},
        {50, "Duplicate file label encountered in input file."},
        {51, "Duplicate prompt encountered in input file."},
        {52, "No application information specified in input file."},
        {53, "No directory information specified in input file."},
        {54, "No diskette information specified in input file."},
        {55, "Information section out of sequence."},
        {56, "Invalid drive specification - %s"},
        {57, "Non-existent drive specified - %s"},
        {58, "Invalid character in path specification - %s."},
        {59, "Directory name %s is too long."},
        {60, "Cannot install to source drive - %s"},
        {61,
         "Too many directories specified in the input file.  There may be at most %d installation "
         "directories."},
        {62,
         "Too many subdirectories specified in the input file for label %s.  There may be at most "
         "%d subdirectories per installation directory."},
        {63,
         "Too many diskettes specified in the input file.  There may be at most %d diskette "
         "records."},
        {64, "Too many file specified in the input file.  There may be at most %d file records."},
        {65, "%s option specified for %s without valid WIN.INI label."},
        {66, "Could not make new directory %s"},
        {67, "Improper header format in packed file %s."},
        {68, "Cannot process special file %s: incompatible version number - %d"},
        {69, "Cannot process special file %s: unknown file type - 0x%X."},
        {70, "Cannot uncompress special file %s: unknown compression type - 0x%X."},
        {71, "Split file segment %s received out of sequence."},
        {72, "A new version of \"%s\" cannot be installed while an existing one is running."},
        {73, "Missing drive or path information."},
        {74, "Internal error: Unknown error code %d."},
        {200, "Install is already running."},
        {201, "Deleting files..."},
        {202, "Making directories..."},
        {203, "New installation."},
        {204, "Previous installation found."},
        {205, "Runtime installation."},
        {206, "Runtime re-installation."},
        {207, "Saving files..."},
        {208, "Updating WIN.INI settings..."},
        {209, "Make sure the floppy diskette marked \"%s\" is in Drive %s"},
        {210,
         "Data not found on this diskette.  Please verify that the diskette in Drive %s is labeled "
         "\"%s\"."},
        {211,
         "Remove the diskette labeled \"%s\" from Drive %s and insert the diskette labeled \"%s\". "
         " Select OK when ready."},
        {212, "Install"},
        {213, "Install Error"},
        {214, "(A copy of %s was found.)"},
        {215, "(The %s label was found in %s.)"},
        {216, "Could not write the settings to file %s: %s."},
        {217, "Could not read the settings from file %s: %s."},
        {300, "Error: A previous installation of %s exists.  %s  Installation will now end."},
        {301, "Response is not in the expected format. Check your documentation and try again."},
        {302, "Installation completed successfully."},
        {303, "Proceed with the minimal installation?"},
        {304,
         "There is sufficient disk space on Drive %s for a minimal installation.  However, for a "
         "re-installation, existing files might be deleted and/or overwritten and a full "
         "installation might be possible.  Do you want to try a full installation?"},
        {305,
         "Install the minimal subset of %s files?  Select Yes to try a minimal installation, No to "
         "try a full installation."},
        {306,
         "There is insufficient disk space on Drive %s to install %s.  However, for a "
         "re-installation, existing files might be deleted and/or overwritten and an installation "
         "might be possible.  Do you want to try to install?"},
        {307,
         "There is not enough disk space on Drive %s to fully install this application, though a "
         "minimal installation will fit.  Is this OK?"},
        {308,
         "Warning: A previous installation of %s exists.  %s  A re-installation may cause existing "
         "files to be overwritten or deleted."},
        {309,
         "%s will be installed in the indicated directories.  To install to alternate directories, "
         "edit the appropriate directory names.^^Grayed-out directories are optional and will not "
         "be installed.  "},
        {310,
         "%s will be re-installed in the indicated directories.  To install to alternate "
         "directories, edit the appropriate directory names.^^Grayed-out directories are optional "
         "and will not be installed.  "},
        {311,
         "Some or all of the installation directories are optional when installing %s.  Select the "
         "directories to be installed by checking the appropriate boxes.^^Grayed-out items are "
         "mandatory and must be installed."},
        {312,
         "Some or all of the installation directories are optional when re-installing %s.  Select "
         "the directories to be re-installed by checking the appropriate boxes.^^Grayed-out items "
         "are mandatory and must be re-installed."},
        {313, "There is not enough disk space on Drive %s to install %s."},
        {314,
         "To install an optional directory, select the Options... pushbutton.^^Select Install to "
         "start the installation or Cancel to quit."},
        {315,
         "To install an optional directory, select the Options... pushbutton.^^Select Install to "
         "start the installation or Cancel to quit."},
        {400, "The installation directory %s must be empty for the installation to proceed."},
        {401, "The subdirectory %s must be empty for the installation to proceed."},
        {402,
         "Files already exist in %s and will be deleted.  Should these files be saved to another "
         "directory?"},
        {403, "Existing files in %s will be deleted.  Is this OK?"},
        {404, "Some of the existing files in %s may be overwritten.  Is this OK?"},
        {405, "A re-installation may overwrite existing files in %s.  Is this OK?"},
        {500, "   (INFO %u)"},
        {600, "^"},
    };
}

}  // namespace install
