/*
 * Checks how a message box style is turned into its buttons from left to right, its default button
 * and the button used to cancel it, by running one table of styles through the three functions.
 */
#include <gtest/gtest.h>

#include "platform/frontend/batch/batch_driver.h"

namespace batch {
namespace {

TEST(BoxButtons, ButtonsDefaultAndCancelOfEveryStyle) {
    using namespace win;
    struct Case {
        UINT style;
        std::vector<int> buttons;
        int defaultButton;
        int cancel;
    };
    // Icon and modality bits don't affect the result. Without a Cancel button, cancelling means
    // OK, Abort or No. A third default on a Yes/No box falls back to Yes.
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OK | MB_DEFBUTTON2, {IDOK}, IDOK, IDOK},  // out of range: the first
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, IDABORT},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, IDNO},
        {MB_RETRYCANCEL | MB_SYSTEMMODAL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxButtons(c.style), c.buttons) << c.style;
        EXPECT_EQ(DefaultBoxButton(c.style), c.defaultButton) << c.style;
        EXPECT_EQ(CancelBoxButton(c.style), c.cancel) << c.style;
    }
}

}  // namespace
}  // namespace batch
