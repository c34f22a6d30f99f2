// The colours of the default scheme of the period.
#pragma once

#include "platform/frontend/window/image.h"

namespace window::palette {

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kDesktop{192, 192, 192};
inline constexpr Colour kWindow{255, 255, 255};  // a window's and a dialog's background
inline constexpr Colour kWindowText{0, 0, 0};
inline constexpr Colour kActiveCaption{0, 0, 128};  // the caption bar and dialog frame
inline constexpr Colour kInactiveCaption{255, 255, 255};
inline constexpr Colour kCaptionText{255, 255, 255};
inline constexpr Colour kInactiveCaptionText{0, 0, 0};
inline constexpr Colour kButtonFace{192, 192, 192};
inline constexpr Colour kButtonShadow{128, 128, 128};
inline constexpr Colour kButtonHighlight{255, 255, 255};
inline constexpr Colour kGrayText{128, 128, 128};
inline constexpr Colour kHighlight{0, 0, 128};  // the selection
inline constexpr Colour kHighlightText{255, 255, 255};
inline constexpr Colour kScrollBar{192, 192, 192};
inline constexpr Colour kStopRed{255, 0, 0};
inline constexpr Colour kQuestionBlue{0, 0, 255};
inline constexpr Colour kWarningYellow{255, 255, 0};

}  // namespace window::palette
