// The eight steps of a conversion, each run by one private message the window posts to itself.
#pragma once

#include <optional>

#include "platform/user/user.h"
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

inline constexpr win::UINT CVM_INIT = win::WM_USER + 1;
inline constexpr win::UINT CVM_CALENDAR = win::WM_USER + 2;
inline constexpr win::UINT CVM_REPORTS = win::WM_USER + 3;
inline constexpr win::UINT CVM_OBJECTS = win::WM_USER + 4;
inline constexpr win::UINT CVM_IMPORT = win::WM_USER + 5;
inline constexpr win::UINT CVM_TRANSFER = win::WM_USER + 6;
inline constexpr win::UINT CVM_STAMP = win::WM_USER + 7;
inline constexpr win::UINT CVM_LINKS = win::WM_USER + 8;
inline constexpr win::UINT CVM_TEXTCHECK = win::WM_USER + 9;

bool IsStepMessage(win::UINT message);

// Runs the step of message: advances the progress line, runs the step, reports a negative
// result, and posts the next step's message or completes the conversion.
void RunStep(ConverterState& state, win::HWND window, win::UINT message);

// Starts the chain on dataDir: posts the first step's message.
void StartConversion(ConverterState& state, win::HWND window);

}  // namespace vtlconv1
