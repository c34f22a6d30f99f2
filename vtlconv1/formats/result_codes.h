// The result codes every conversion step hands back to the pipeline.
#pragma once

#include <cstdint>

namespace vtlconv1 {

using StepResult = int16_t;

inline constexpr StepResult CV_OK = 0;              // the step finished
inline constexpr StepResult CV_SKIPPED = -1;        // the step's file does not exist
inline constexpr StepResult CV_TEMP_OPEN = -2;      // the temporary file cannot be created
inline constexpr StepResult CV_ALREADY = -3;        // the file is converted already
inline constexpr StepResult CV_READ = -4;           // a read, seek or length query failed
inline constexpr StepResult CV_TEMP_WRITE = -5;     // a write to the temporary file failed
inline constexpr StepResult CV_SWAP = -6;           // the converted file cannot replace the old
inline constexpr StepResult CV_HEADER = -7;         // a signature cannot be rewritten
inline constexpr StepResult CV_NOT_DATA = -8;       // a file has no data signature
inline constexpr StepResult CV_MISSING = -9;        // OBJECTS.PIM cannot be opened for link repair
inline constexpr StepResult CV_WRITE = -10;         // writing a link bitmap failed
inline constexpr StepResult CV_DATA_PROBLEM = -11;  // the text check found an inconsistency
inline constexpr StepResult CV_NO_MEMORY = -12;     // no memory for the text check
inline constexpr StepResult CV_OPEN = -13;          // a file that must exist cannot be opened

}  // namespace vtlconv1
