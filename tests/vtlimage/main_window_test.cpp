// The entry point, the window's states and the walk, run in-process with a scripted person.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/input.h"
#include "platform/user/user.h"
#include "tests/vtlimage/data_fixtures.h"
#include "tests/vtlimage/image_fixtures.h"
#include "vtlimage/resources/resources.h"
#include "vtlimage/walk/image_state.h"
#include "vtlimage/walk/win_main.h"

namespace vtlimage::testing {
namespace {

namespace fs = std::filesystem;

struct Box {
    std::string text, caption;
    win::UINT style;
};

// Each wait runs the next step with the waiting window; without steps the program ends.
class Person : public frontend::FrontEnd {
  public:
    // The box is recorded before onBox runs, so boxes.size() inside the callback counts the
    // current box. boxAnswer is read afterwards, which lets a callback still change the answer.
    int AnswerBox(const frontend::BoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.style});
        if (onBox) {
            onBox(box);
        }
        return boxAnswer;
    }
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override {
        ++waits;
        // Running out of steps ends the program, so a script that is too short or breaks off early
        // cannot leave the test hanging.
        if (steps.empty()) {
            return frontend::WaitAnswer::End;
        }
        // The step leaves the queue before it runs, so it may itself add further steps.
        auto step = std::move(steps.front());
        steps.pop_front();
        step(wait.window);
        return frontend::WaitAnswer::Input;
    }

    std::deque<std::function<void(win::HWND)>> steps;
    std::function<void(const frontend::BoxRequest&)> onBox;
    std::vector<Box> boxes;
    int boxAnswer = win::IDOK;
    int waits = 0;
};

std::string Text(win::HWND w, int id) {
    return win::GetDlgItemText(w, id, 512);
}
bool Enabled(win::HWND w, int id) {
    return win::IsWindowEnabled(win::GetDlgItem(w, id));
}

class VtlImageWindowTest : public ::testing::Test {
  protected:
    // The low byte is the major version and the high byte the minor one: 0x0A03 is 3.10, and the
    // 0x0002 of the derived fixture is 2.0.
    explicit VtlImageWindowTest(uint16_t version = 0x0A03) : drive_({}, KernelConfigFor(version)) {
        fs::create_directories(drive_.host() / "WINDOWS");
        fs::create_directories(drive_.host() / "DATA");
        drive_.machine().SetFrontEnd(&person_);
        drive_.machine().SetResources(&ProgramResources());
    }

    static win::KernelConfig KernelConfigFor(uint16_t version) {
        win::KernelConfig c;
        c.version = version;
        c.programName = "vtlimage";
        return c;
    }
    fs::path data() const { return drive_.host() / "DATA"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    void WinIni(const std::string& text) {
        std::ofstream(drive_.host() / "WINDOWS" / "WIN.INI") << text;
    }
    // One category, "People", with image fields 3 and 7 and the items Alice and Bob.
    void PeopleDirectory() {
        // The 2 is the item count and agrees with the two names in the entry file. No images are
        // written here; each test adds those it needs, and missing ones do not stop a run.
        WriteHostFile(data() / "objects.pim",
                      ObjectsFile({{"People", 2, {{3, "Photo", 13}, {7, "Sign", 13}}}}));
        WriteHostFile(data() / EntryFileName(0), EntryFile({"Alice", "Bob"}));
    }
    // Each run gets a fresh state, and its outcome is copied out before the state goes away. The
    // exit code alone is not enough for a test: it is 0 even after a failed or cancelled
    // conversion. A nonzero previous stands for an instance already running.
    int RunProgram(std::string_view commandLine, win::HINSTANCE previous = 0) {
        ImageConverterState state;
        int code = RunImageConverter(state, 1, previous, commandLine, win::SW_SHOWNORMAL);
        outcome_ = state.outcome;
        return code;
    }

    platform::Outcome outcome_;  // of the last run
    Person person_;              // outlives the machine that asks it
    DriveC drive_;
};

class VtlImageOldWindowsTest : public VtlImageWindowTest {
  protected:
    VtlImageOldWindowsTest() : VtlImageWindowTest(0x0002) {}
};

TEST_F(VtlImageOldWindowsTest, RefusesWindowsOlderThanThree) {
    EXPECT_EQ(RunProgram(""), 0);
    ASSERT_EQ(person_.boxes.size(), 1u);
    EXPECT_EQ(person_.boxes[0].text,
              "A newer version of Windows is required to run VTLIMAGE.EXE. (INFO-3)");
    EXPECT_EQ(person_.waits, 0);
}

// This calls RunImageConverter directly because it needs the address of the state, which
// RunProgram keeps to itself. The refusal box for old Windows is used to get hold of the main
// window, as its owner, while the run is still going on. Child control 2020 must not give the
// state.
TEST_F(VtlImageOldWindowsTest, TheMainWindowHoldsTheStateForTheRunOnly) {
    ImageConverterState state;
    win::HWND owner = 0;
    person_.onBox = [&](const frontend::BoxRequest& box) {
        owner = box.owner;
        EXPECT_EQ(StateOf(box.owner), &state);
        EXPECT_EQ(StateOf(win::GetDlgItem(box.owner, 2020)), nullptr);
    };
    EXPECT_EQ(RunImageConverter(state, 1, 0, "", win::SW_SHOWNORMAL), 0);
    ASSERT_NE(owner, 0);
    EXPECT_EQ(owner, state.mainWindow);
    // The window outlives the run; the state is no longer reached through it.
    EXPECT_TRUE(win::IsWindow(owner));
    EXPECT_EQ(StateOf(owner), nullptr);
}

TEST_F(VtlImageWindowTest, SecondInstanceSaysSoAndEnds) {
    EXPECT_EQ(RunProgram("C:\\DATA", 5), 0);
    ASSERT_EQ(person_.boxes.size(), 1u);
    EXPECT_EQ(person_.boxes[0].text, "VtlImage is already running. (INFO-14)");
    EXPECT_EQ(person_.boxes[0].caption, "VtlImage");
    EXPECT_EQ(person_.boxes[0].style, win::MB_ICONEXCLAMATION | win::MB_OK);
    EXPECT_EQ(person_.waits, 0);
}

// Alice's field 7 is converted, Bob's field 3 fails, and Bob's field 7 must stay as it was, which
// shows that the walk goes item by item and stops at the first failure. Form 9 is neither the 0 of
// an old image nor the 2 of a converted one.
TEST_F(VtlImageWindowTest, WindowGoesFromReadyThroughConvertingToDone) {
    PeopleDirectory();
    const OldImage good = RandomImage(16, 2, 2, 1, 1);
    WriteHostFile(data() / ImageName(0, 0, 7), Serialize(good));
    OldImage bad = good;
    bad.form = 9;
    WriteHostFile(data() / ImageName(0, 1, 3), Serialize(bad));
    WriteHostFile(data() / ImageName(0, 1, 7), Serialize(good));
    WinIni("[vantrel]\ndata=C:\\ELSEWHERE\n");

    person_.steps.push_back([](win::HWND w) {
        // Ready: the command line, not WIN.INI, fills the directory field.
        EXPECT_EQ(Text(w, 2020), "C:\\DATA");
        EXPECT_EQ(Text(w, 2260), "Select 'Convert' to convert directory.");
        EXPECT_FALSE(Enabled(w, 8));
        EXPECT_FALSE(Enabled(w, 9));
        EXPECT_EQ(win::GetFocus(), win::GetDlgItem(w, 2020));
        win::input::Click(win::GetDlgItem(w, 1));
    });
    person_.onBox = [this](const frontend::BoxRequest& box) {
        // The first box is the question asked before converting, so the checks wait for the
        // second, the error. It opens in the middle of the walk, which makes the working state
        // visible.
        if (person_.boxes.size() != 2) {
            return;
        }
        // Converting: the failing image's message shows over the working window.
        const win::HWND w = box.owner;
        EXPECT_EQ(Text(w, 2260), "Converting...");
        EXPECT_FALSE(Enabled(w, 1));
        EXPECT_FALSE(Enabled(w, 2));
        EXPECT_TRUE(Enabled(w, 8));
        EXPECT_TRUE(Enabled(w, 9));
        EXPECT_EQ(Text(w, 2139), "People");
        EXPECT_EQ(Text(w, 2407), "Bob");
    };
    person_.steps.push_back([](win::HWND w) {
        // Done.
        EXPECT_EQ(Text(w, 2260), "Completed with an error.");
        EXPECT_TRUE(Enabled(w, 1));
        EXPECT_TRUE(Enabled(w, 2));
        EXPECT_FALSE(Enabled(w, 8));
        EXPECT_FALSE(Enabled(w, 9));
        EXPECT_EQ(Text(w, 2), "&Ok");
        EXPECT_EQ(Text(w, 2139), "");
        EXPECT_EQ(Text(w, 2407), "");
        EXPECT_EQ(win::GetFocus(), win::GetDlgItem(w, 2));
        win::input::Click(win::GetDlgItem(w, 2));
    });
    EXPECT_EQ(RunProgram("C:\\DATA"), 0);
    // Checks inside a step that did not run would go unnoticed, so an empty queue proves that both
    // steps were reached.
    EXPECT_TRUE(person_.steps.empty());
    ASSERT_EQ(person_.boxes.size(), 2u);
    EXPECT_EQ(person_.boxes[0].style, win::MB_ICONQUESTION | win::MB_OKCANCEL);
    EXPECT_EQ(person_.boxes[1].text,
              "This image is of an unrecognized format and cannot be converted. (INFO-10)");
    EXPECT_EQ(ReadHostFile(data() / ImageName(0, 0, 7))[6], 2);  // converted before the failure
    EXPECT_EQ(ReadHostFile(data() / ImageName(0, 1, 7)), Serialize(good));  // not reached
    EXPECT_FALSE(outcome_.succeeded());
}

TEST_F(VtlImageWindowTest, WindowStandsAtTheTopCentredAcross) {
    person_.steps.push_back([this](win::HWND w) {
        win::RECT r{};
        // A failed ASSERT leaves just this step, without the click; the next wait then finds no
        // steps and ends the program.
        ASSERT_TRUE(win::GetWindowRect(w, r));
        // 240 by 108 dialog units of 2 pixels, below a caption bar.
        EXPECT_EQ(r.right - r.left, 480);
        EXPECT_EQ(r.top, 0);
        // On a screen 640 pixels wide the left edge would be (640 - 480) / 2 = 80.
        EXPECT_EQ(r.left, (drive_.machine().windows().config().screenWidth - 480) / 2);
        win::input::Click(win::GetDlgItem(w, 2));
    });
    EXPECT_EQ(RunProgram(""), 0);
    EXPECT_TRUE(person_.steps.empty());
}

TEST_F(VtlImageWindowTest, ClassIconIsAResourceOfTheProgram) {
    // The fixture's constructor has already set the resources, so the icon loads without a run of
    // the program.
    EXPECT_NE(win::LoadIcon(1, "VtlImage"), 0);
}

// With an empty command line WIN.INI fills the field, and the typed path then takes its place. The
// trailing backslash must not spoil the file names built from it. Just one of the four possible
// images exists, and the run still counts as successful.
TEST_F(VtlImageWindowTest, TypedDirectoryWithBackslashAndWinIniDirectory) {
    PeopleDirectory();
    const OldImage im = RandomImage(16, 2, 2, 3, 2);
    WriteHostFile(data() / ImageName(0, 1, 3), Serialize(im));
    WinIni("[Vantrel]\r\nData=C:\\ELSEWHERE\r\n");
    person_.steps.push_back([](win::HWND w) {
        EXPECT_EQ(Text(w, 2020), "C:\\ELSEWHERE");
        win::input::TypeText(win::GetDlgItem(w, 2020), "C:\\DATA\\");
        win::input::Click(win::GetDlgItem(w, 1));
    });
    person_.steps.push_back([](win::HWND w) {
        EXPECT_EQ(Text(w, 2260), "Completed successfully.");
        win::input::Click(win::GetDlgItem(w, 2));
    });
    EXPECT_EQ(RunProgram(""), 0);
    EXPECT_TRUE(person_.steps.empty());
    EXPECT_EQ(person_.boxes.size(), 1u);
    EXPECT_EQ(ReadHostFile(data() / ImageName(0, 1, 3))[6], 2);
    EXPECT_TRUE(outcome_.succeeded());
}

TEST_F(VtlImageWindowTest, CancelledQuestionConvertsNothing) {
    PeopleDirectory();
    const Bytes file = Serialize(RandomImage(16, 2, 2, 1, 3));
    WriteHostFile(data() / ImageName(0, 0, 3), file);
    // Cancelling the question brings the window back to its ready state: button 2 still reads
    // Cancel, not Ok, and the image keeps its exact bytes. The outcome is not a success although
    // the exit code is 0.
    person_.boxAnswer = win::IDCANCEL;
    person_.steps.push_back([](win::HWND w) { win::input::Click(win::GetDlgItem(w, 1)); });
    person_.steps.push_back([](win::HWND w) {
        EXPECT_EQ(Text(w, 2260), "Select 'Convert' to convert directory.");
        EXPECT_EQ(Text(w, 2), "Cancel");
        win::input::Click(win::GetDlgItem(w, 2));
    });
    EXPECT_EQ(RunProgram("C:\\DATA"), 0);
    EXPECT_EQ(person_.boxes.size(), 1u);
    EXPECT_EQ(ReadHostFile(data() / ImageName(0, 0, 3)), file);
    EXPECT_FALSE(outcome_.succeeded());
}

}  // namespace
}  // namespace vtlimage::testing
