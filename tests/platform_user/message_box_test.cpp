// Message boxes through a front end: styles give buttons and a default; answers outside the
// buttons are mapped; the owner is disabled and activation leaves and comes back.
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

class MessageBoxTest : public UserTest {};

// One style with the answers expected for it. An answer that fits no button becomes Cancel where
// the box has that button, and otherwise the default button, as the Abort/Retry/Ignore rows show
// with Ignore and Retry.
struct BoxCase {
    UINT style;
    int defaultAnswer;  // without a front end
    int badAnswerMapsTo;
};

TEST_F(MessageBoxTest, StylesGiveTheirButtonsAndDefault) {
    const BoxCase cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK, IDOK},  // no second button: the first is the default
        {MB_OKCANCEL, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, IDIGNORE},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, IDRETRY},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, IDNO, IDNO},
        {MB_RETRYCANCEL | MB_ICONHAND, IDRETRY, IDCANCEL},
    };
    for (const BoxCase& c : cases) {
        // Without a front end nobody can be asked, so MessageBox returns the default button at
        // once. The front end is put back for the next two calls.
        machine_.SetFrontEnd(nullptr);
        EXPECT_EQ(MessageBox(0, "text", "caption", c.style), c.defaultAnswer) << c.style;
        machine_.SetFrontEnd(&frontEnd_);
        frontEnd_.boxAnswer = [](const frontend::BoxRequest&) { return 99; };
        EXPECT_EQ(MessageBox(0, "text", "caption", c.style), c.badAnswerMapsTo) << c.style;
        frontEnd_.boxAnswer = [](const frontend::BoxRequest&) { return IDNO; };
        // The low four bits of the style hold the button set; the mask takes away the default and
        // icon flags. IDNO is a real answer only for the two sets with a No button and is mapped
        // like 99 for the others.
        int expected = (c.style & 0xF) == MB_YESNO || (c.style & 0xF) == MB_YESNOCANCEL
                           ? IDNO
                           : c.badAnswerMapsTo;
        EXPECT_EQ(MessageBox(0, "text", "caption", c.style), expected) << c.style;
    }
}

TEST_F(MessageBoxTest, TheFrontEndSeesTheBoxAndTheOwnerIsDisabledMeanwhile) {
    RegisterTestClasses();
    HWND owner = CreateWindow("TestWindow", "Install Demo", WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100,
                              0, 0, 1);
    ASSERT_EQ(GetActiveWindow(), owner);
    // Creating the visible owner already activated it, so that activation is dropped before the
    // box is shown.
    Log().clear();
    bool disabledDuringBox = false;
    // Both variables start with the value the test does not expect, so the checks fail if the
    // callback never runs.
    HWND activeDuringBox = 1;
    // This runs inside MessageBox, so it sees the owner's state while the box is up; the results
    // are kept by reference and checked afterwards.
    frontEnd_.boxAnswer = [&](const frontend::BoxRequest&) {
        disabledDuringBox = !IsWindowEnabled(owner);
        activeDuringBox = GetActiveWindow();
        return IDCANCEL;
    };
    EXPECT_EQ(MessageBox(owner, "Disk full.\rTry again?", "Install", MB_OKCANCEL | MB_ICONHAND),
              IDCANCEL);
    ASSERT_EQ(frontEnd_.boxes.size(), 1u);
    const frontend::BoxRequest& box = frontEnd_.boxes[0];
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.ownerCaption, "Install Demo");
    // The carriage return reaches the front end unchanged.
    EXPECT_EQ(box.text, "Disk full.\rTry again?");
    EXPECT_EQ(box.caption, "Install");
    EXPECT_EQ(box.style, MB_OKCANCEL | MB_ICONHAND);
    EXPECT_TRUE(disabledDuringBox);
    EXPECT_EQ(activeDuringBox, 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    auto activations = LoggedOf(WM_ACTIVATE);
    // The owner loses activation when the box opens (wParam 0) and gets it back when the box
    // closes (wParam 1), with no further changes between.
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].wParam, 0);
    EXPECT_EQ(activations[1].wParam, 1);
}

TEST_F(MessageBoxTest, AnOwnerOfAnotherInstanceIsPassedOn) {
    frontEnd_.boxAnswer = [](const frontend::BoxRequest&) { return IDOK; };
    // 0x1234 is no window of this machine. The box is still shown: the handle goes to the front
    // end as given, and the caption is empty because there is no window to read it from.
    EXPECT_EQ(
        MessageBox(0x1234, "Install is already running.", "Install", MB_OK | MB_ICONEXCLAMATION),
        IDOK);
    ASSERT_EQ(frontEnd_.boxes.size(), 1u);
    EXPECT_EQ(frontEnd_.boxes[0].owner, 0x1234);
    EXPECT_EQ(frontEnd_.boxes[0].ownerCaption, "");
}

}  // namespace
}  // namespace usertest
