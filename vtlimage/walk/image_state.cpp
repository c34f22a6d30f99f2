/*
 * Ties the state to the main window as a property holding a plain pointer, so the state must
 * outlive the property.
 */
#include "vtlimage/walk/image_state.h"

namespace vtlimage {

ImageConverterState* StateOf(win::HWND window) {
    return static_cast<ImageConverterState*>(win::GetProp(window, kStateProperty));
}

win::WindowProp StateProperty(ImageConverterState& state) {
    return win::WindowProp{kStateProperty, &state};
}

}  // namespace vtlimage
