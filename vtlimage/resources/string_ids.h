// Numbers of the image converter's strings and messages.
#pragma once

namespace vtlimage {

// Strings of the status line, the backup question and the message suffix.
inline constexpr unsigned IDS_CONVERTING = 2;
inline constexpr unsigned IDS_COMPLETED = 8;
inline constexpr unsigned IDS_COMPLETED_ERROR = 9;
inline constexpr unsigned IDS_SELECT_CONVERT = 10;
inline constexpr unsigned IDS_BACKUP_WARNING = 11;
inline constexpr unsigned IDS_INFO_PREFIX = 12;  // " (INFO-"

// Message n is string IDS_MESSAGE_BASE + n.
inline constexpr unsigned IDS_MESSAGE_BASE = 2000;

// The numbered messages.
inline constexpr int MSG_OPEN_INPUT = 1;   // image path
inline constexpr int MSG_OPEN_OUTPUT = 2;  // temporary path
inline constexpr int MSG_OLD_WINDOWS = 3;
inline constexpr int MSG_NOT_PLANAR = 4;  // image path
inline constexpr int MSG_BITS_PER_PIXEL = 5;
inline constexpr int MSG_NO_MEMORY = 6;
inline constexpr int MSG_DISK_FULL = 7;
inline constexpr int MSG_NO_DIRECTORY = 8;
inline constexpr int MSG_REREAD_HEADER = 9;  // temporary path
inline constexpr int MSG_UNKNOWN_FORM = 10;
inline constexpr int MSG_REMOVE_OLD = 11;  // image path
inline constexpr int MSG_NOT_IMAGE = 12;   // image path
inline constexpr int MSG_NO_OBJECTS = 13;
inline constexpr int MSG_ALREADY_RUNNING = 14;
inline constexpr int MSG_FORMAT_10 = 15;  // objects.pim carries the 1.0 signature

}  // namespace vtlimage
