/*
 * Ties the converter state to its window through a property that holds a pointer, not a copy.
 */
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

ConverterState* StateOf(win::HWND window) {
    return static_cast<ConverterState*>(win::GetProp(window, kStateProperty));
}

win::WindowProp StateProperty(ConverterState& state) {
    return win::WindowProp{kStateProperty, &state};
}

}  // namespace vtlconv1
