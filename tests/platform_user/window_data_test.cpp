// The data a program keeps with a window: named properties (set, found, removed, gone with the
// window, given before the first message) and the extra bytes its class registered.
#include <string>

#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using namespace win;

constexpr std::string_view kName = "ProgramState";

// What the procedure of "PropWindow" found under kName when each message came.
struct Seen {
    UINT message;
    void* data;
};
std::vector<Seen>& SeenProps() {
    static std::vector<Seen> seen;
    return seen;
}

LRESULT PropWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    SeenProps().push_back({msg, GetProp(h, kName)});
    return DefWindowProc(h, msg, w, l);
}

class WindowDataTest : public UserTest {
  protected:
    void SetUp() override {
        SeenProps().clear();
        for (int extra : {0, 6, 30}) {
            WNDCLASS wc;
            wc.lpfnWndProc = &PropWndProc;
            wc.cbWndExtra = extra;
            wc.lpszClassName = "Extra" + std::to_string(extra);
            ASSERT_TRUE(RegisterClass(wc));
        }
        DialogTemplate t;
        t.name = "PROPDLG";
        t.className = "Extra30";
        t.style = WS_CAPTION;
        t.cx = 100;
        t.cy = 40;
        t.controls = {Control("button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 5, 20, 40, 14)};
        resources_.dialogs.push_back(t);
    }
    HWND Make(int extra) {
        return CreateWindow("Extra" + std::to_string(extra), "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0,
                            1);
    }
};

TEST_F(WindowDataTest, PropertiesAreSetFoundReplacedAndRemovedByName) {
    HWND h = Make(0);
    ASSERT_NE(h, 0);
    int first = 0, second = 0;
    EXPECT_EQ(GetProp(h, kName), nullptr);
    EXPECT_TRUE(SetProp(h, kName, &first));
    EXPECT_EQ(GetProp(h, kName), &first);
    EXPECT_EQ(GetProp(h, "PROGRAMSTATE"), &first);  // names match without regard to case
    EXPECT_EQ(GetProp(h, "Other"), nullptr);
    EXPECT_TRUE(SetProp(h, "programstate", &second));  // the same name: replaced
    EXPECT_EQ(GetProp(h, kName), &second);
    EXPECT_EQ(RemoveProp(h, kName), &second);
    EXPECT_EQ(GetProp(h, kName), nullptr);
    EXPECT_EQ(RemoveProp(h, kName), nullptr);
}

TEST_F(WindowDataTest, PropertiesBelongToOneWindowAndGoWithIt) {
    HWND a = Make(0);
    HWND b = Make(0);
    int data = 0;
    ASSERT_TRUE(SetProp(a, kName, &data));
    EXPECT_EQ(GetProp(b, kName), nullptr);
    SeenProps().clear();
    ASSERT_TRUE(DestroyWindow(a));
    // WM_DESTROY still finds it; afterwards the handle has nothing.
    ASSERT_FALSE(SeenProps().empty());
    EXPECT_EQ(SeenProps().front().message, WM_DESTROY);
    EXPECT_EQ(SeenProps().front().data, &data);
    EXPECT_EQ(GetProp(a, kName), nullptr);
    EXPECT_FALSE(SetProp(a, kName, &data));
    EXPECT_EQ(RemoveProp(a, kName), nullptr);
    EXPECT_FALSE(SetProp(0, kName, &data));
}

TEST_F(WindowDataTest, APropertyGivenAtCreationIsThereFromTheFirstMessage) {
    int data = 0;
    HWND d = CreateDialog(1, "PropDlg", 0, nullptr, WindowProp{kName, &data});
    ASSERT_NE(d, 0);
    ASSERT_FALSE(SeenProps().empty());
    EXPECT_EQ(SeenProps().front().message, WM_CREATE);
    for (const Seen& s : SeenProps()) {
        EXPECT_EQ(s.data, &data) << s.message;
    }
    EXPECT_EQ(GetProp(d, kName), &data);
    EXPECT_EQ(GetProp(GetDlgItem(d, IDOK), kName), nullptr);  // the controls have none

    // A modal dialog the same way: its procedure finds the data from WM_CREATE to the end.
    SeenProps().clear();
    frontEnd_.steps.push_back([](const frontend::WaitRequest& wait) {
        EndDialog(wait.window, 7);
        PostMessage(wait.window, WM_NULL, 0, 0);  // the loop looks again once a message comes
        return frontend::WaitAnswer::Input;
    });
    EXPECT_EQ(DialogBox(1, "PROPDLG", d, nullptr, WindowProp{kName, &data}), 7);
    ASSERT_FALSE(SeenProps().empty());
    EXPECT_EQ(SeenProps().front().message, WM_CREATE);
    EXPECT_EQ(SeenProps().back().message, WM_DESTROY);
    for (const Seen& s : SeenProps()) {
        EXPECT_EQ(s.data, &data) << s.message;
    }
}

TEST_F(WindowDataTest, ExtraBytesAreTheClassesCountStartAtZeroAndHoldWordsAndLongs) {
    HWND none = Make(0);
    HWND six = Make(6);
    HWND thirty = Make(30);
    EXPECT_EQ(GetWindowWord(none, 0), 0);
    EXPECT_EQ(SetWindowWord(none, 0, 5), 0);  // no room: nothing stored
    EXPECT_EQ(GetWindowWord(none, 0), 0);
    for (int offset = 0; offset < 30; offset += 2) {
        EXPECT_EQ(GetWindowWord(thirty, offset), 0) << offset;
    }

    EXPECT_EQ(SetWindowWord(six, 0, 0x1234), 0);
    EXPECT_EQ(SetWindowWord(six, 0, 0xBEEF), 0x1234);
    EXPECT_EQ(SetWindowLong(six, 2, 0x0A0B0C0D), 0);
    EXPECT_EQ(GetWindowWord(six, 0), 0xBEEF);
    EXPECT_EQ(GetWindowLong(six, 2), 0x0A0B0C0D);
    // Little-endian: the long's low word comes first.
    EXPECT_EQ(GetWindowWord(six, 2), 0x0C0D);
    EXPECT_EQ(GetWindowWord(six, 4), 0x0A0B);
    EXPECT_EQ(GetWindowLong(six, 0), static_cast<int32_t>(0x0C0DBEEF));
    EXPECT_EQ(SetWindowLong(six, 2, -1), 0x0A0B0C0D);
    EXPECT_EQ(GetWindowLong(six, 2), -1);
    EXPECT_EQ(GetWindowWord(thirty, 0), 0);  // each window has its own

    struct Outside {
        int offset;
        bool word;
    };
    for (Outside o : {Outside{5, true}, Outside{6, true}, Outside{3, false}, Outside{-1, true},
                      Outside{-4, false}, Outside{1000, false}}) {
        SCOPED_TRACE(o.offset);
        if (o.word) {
            EXPECT_EQ(SetWindowWord(six, o.offset, 1), 0);
            EXPECT_EQ(GetWindowWord(six, o.offset), 0);
        } else {
            EXPECT_EQ(SetWindowLong(six, o.offset, 1), 0);
            EXPECT_EQ(GetWindowLong(six, o.offset), 0);
        }
    }
    EXPECT_EQ(GetWindowLong(six, 2), -1);  // untouched by the refused writes
    EXPECT_EQ(GetWindowWord(0, 0), 0);
}

}  // namespace
}  // namespace usertest
