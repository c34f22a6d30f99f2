// The installer's error codes: each is the number of its text among the string resources and
// the number shown in the INFO suffix of its box. Texts 1 to 34 are put after the reading
// prefix (string 0); 35 to 39 have no text.
#pragma once

#include <cstdint>

namespace install {

enum class ErrorCode : uint16_t {
    InputError = 1,              // "Error in input file at line %d - %s"
    BadLabel = 2,                // "Bad label format ..."
    UnknownLabel = 3,            // "Unrecognized label ..."
    BadString = 4,               // "Bad string format ..."
    BadNumber = 5,               // "Invalid number ..."
    UnexpectedEndOfRecord = 6,   // "Unexpected end of record ..."
    MissingEndOfRecord = 7,      // "Missing end of record ..."
    UnexpectedEndOfLine = 8,     // "Unexpected end of line ..."
    StringTooLong = 9,           // "Character string too long ..."
    UnknownOption = 10,          // "Unknown rule or option ..."
    DuplicateKeyWord = 11,       // "Duplicate keyword defined ..."
    DuplicateDisketteName = 12,  // "Duplicate diskette name defined ..."
    NoApplicationName = 13,      // "No application name ..."
    NoWinIniLabel = 14,          // "%s option ... without valid WIN.INI label."
    NoExeName = 15,              // "%s option ... without valid executable name."
    MinSizeDiffTooLarge = 16,
    ReInstallSizeDiffTooLarge = 17,
    BadDirectoryName = 18,      // "Invalid directory name format ..."
    BadDisketteName = 19,       // "Diskette name null or invalid ..."
    DisketteOutOfRange = 20,    // "Source diskette number out of range ..."
    DirectoryOutOfRange = 21,   // "Destination directory number out of range ..."
    NoSaveDirectory = 22,       // "%s option ... without valid save directory."
    ExpectingBlankLine = 23,    // "Expecting a blank line to delimit end of section ..."
    BadAbsolutePath = 24,       // "Invalid absolute path ..."
    BadRelativePath = 25,       // "Invalid relative path ..."
    MissingFileName = 26,       // "Missing file name ..."
    NoKeyWord = 27,             // "%s option ... without valid KeyWord."
    BadFileName = 28,           // "Invalid file name ..."
    BadFileExtension = 29,      // "Invalid file extension ..."
    SpecialFileWildcard = 30,   // "Special file ... with wildcard character."
    BadResponseFormat = 31,     // "Invalid prompt response format ..."
    TooManyInfoMessages = 32,   // "... Too many information messages defined ..."
    BadMessageIdentifier = 33,  // "... invalid message identifier ..."
    BadDirectoryNumber = 34,    // "... invalid directory number ..."
    CannotOpenInput = 40,       // "Could not open input file %s for reading."
    CannotOpenOutput = 41,      // "Could not open file %s for writing."
    CannotAppend = 42,          // "Could not open file %s for appending."
    ReadFailed = 43,            // "Read failed for input file %s."
    DiskFull = 44,              // "Insufficient disk space: ..."
    InternalError = 45,         // "An internal error occurred.\r%s"
    NoMemory = 46,              // "Insufficient memory."
    DuplicateApplication = 47,  // "Duplicate application label ..."
    DuplicateDirectories = 48,  // "Duplicate directory label ..."
    DuplicateDiskettes = 49,    // "Duplicate diskette label ..."
    DuplicateFiles = 50,        // "Duplicate file label ..."
    DuplicatePrompt = 51,       // "Duplicate prompt ..."
    NoApplication = 52,         // "No application information ..."
    NoDirectories = 53,         // "No directory information ..."
    NoDiskettes = 54,           // "No diskette information ..."
    SectionOutOfSequence = 55,  // "Information section out of sequence."
    InvalidDrive = 56,          // a path that does not begin with a drive letter and colon
    NoSuchDrive = 57,           // "Non-existent drive specified - %s"
    BadPathCharacter = 58,      // a directory name holding a character DOS refuses
    DirectoryNameTooLong = 59,  // "Directory name %s is too long."
    SourceDrive = 60,           // "Cannot install to source drive - %s"
    TooManyDirectories = 61,
    TooManySubdirectories = 62,
    TooManyDiskettes = 63,
    TooManyFiles = 64,
    StickyWithoutWinIniLabel = 65,  // "%s option specified for %s without valid WIN.INI label."
    CannotMakeDirectory = 66,       // "Could not make new directory %s"
    BadPackedHeader = 67,           // "Improper header format in packed file %s."
    IncompatibleVersion = 68,       // "Cannot process special file %s: incompatible version ..."
    UnknownFileType = 69,           // "Cannot process special file %s: unknown file type ..."
    UnknownCompression = 70,        // "Cannot uncompress special file %s: ..."
    SegmentOutOfSequence = 71,      // "Split file segment %s received out of sequence."
    AlreadyRunning = 72,            // "A new version of "%s" cannot be installed while ..."
    MissingDriveOrPath = 73,        // "Missing drive or path information."
    UnknownErrorCode = 74,          // "Internal error: Unknown error code %d."
    // A failure that has been reported already: ReportError shows nothing for it.
    AlreadyReported = 0xFFFF,
};

inline constexpr ErrorCode kAlreadyReported = ErrorCode::AlreadyReported;

// The code as the number its INFO suffix shows.
constexpr unsigned Number(ErrorCode code) {
    return static_cast<uint16_t>(code);
}

}  // namespace install
