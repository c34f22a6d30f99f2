// The converter's window side: the go-on and stop decision and the message of every step
// result, the command line, the directory tests and the progress line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "tests/support/machine/test_machine.h"
#include "tests/vtlconv1/data_dir_fixture.h"
#include "vtlconv1/pipeline/converter_state.h"
#include "vtlconv1/pipeline/directory_tests.h"
#include "vtlconv1/pipeline/main_window.h"
#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/pipeline/step_results.h"
#include "vtlconv1/resources/resource_ids.h"
#include "vtlconv1/resources/resources.h"

namespace vtlconv1::testing {
namespace {

class PipelineTest : public DataDirTest {
  protected:
    void SetUp() override {
        // A failed ASSERT below ends the set-up and keeps the test body from running, so the tests
        // can rely on window_ being a real dialog.
        DataDirTest::SetUp();
        machine_->SetFrontEnd(&frontEnd_);
        machine_->SetResources(&ProgramResources());
        win::WNDCLASS wc;
        wc.lpfnWndProc = WNDPROC;
        wc.lpszClassName = "Convert";
        ASSERT_TRUE(win::RegisterClass(wc));
        // The dialog is handed the fixture's own state_, so what the window code does to the state
        // and what a test reads from it are the same object.
        window_ = win::CreateDialog(0, "CONVERT", 0, nullptr, StateProperty(state_));
        ASSERT_NE(window_, 0);
        // The handle is known only once the dialog exists. AdvanceProgress is passed no window and
        // still has to reach this dialog's message area, so the state must carry the handle.
        state_.mainWindow = window_;
    }
    // The limit of 1024 is well above the longest progress line, 218 characters, so the text
    // compared is not cut short.
    std::string MessageArea() const { return win::GetDlgItemText(window_, ID_MESSAGES, 1024); }
    bool Enabled(int id) const { return win::IsWindowEnabled(win::GetDlgItem(window_, id)); }

    vt::testing::AnsweringFrontEnd frontEnd_;
    ConverterState state_;
    win::HWND window_ = 0;
};

TEST_F(PipelineTest, EveryStepResultHasItsMessageAndDecision) {
    struct Case {
        StepResult code;
        const char* message;  // "" for none
        bool stops;
    };
    // The conversion goes on after CV_SKIPPED, CV_ALREADY and CV_NOT_DATA and stops for the other
    // codes here, CV_NO_MEMORY included although its text speaks of success. Codes without a
    // message, such as -14 and -200, stop it silently.
    const std::vector<Case> cases = {
        {CV_SKIPPED, "", false},
        {CV_TEMP_OPEN, "Could not open temporary file. Cannot continue conversion. (INFO 2)", true},
        {CV_ALREADY,
         "File 'reports.pim' already converted. Will continue conversion of other files. (INFO 3)",
         false},
        {CV_READ, "Could not read from file 'reports.pim'. Cannot continue conversion. (INFO 4)",
         true},
        {CV_TEMP_WRITE, "Could not write to temporary file. Cannot continue conversion. (INFO 5)",
         true},
        {CV_SWAP,
         "Could not swap converted file 'reports.pim'. Cannot continue conversion. (INFO 6)", true},
        {CV_HEADER, "Could not update all headers. Cannot continue conversion. (INFO 7)", true},
        {CV_NOT_DATA, "Non data file found. Will continue conversion of other files. (INFO 8)",
         false},
        {CV_MISSING,
         "File necessary for conversion not found. Cannot continue conversion. (INFO 9)", true},
        {CV_WRITE, "Could not write file 'reports.pim'. Cannot continue conversion. (INFO 10)",
         true},
        {CV_DATA_PROBLEM,
         "Convert has detected a possible data problem. Please contact Technical Support. (INFO "
         "11)",
         true},
        {CV_NO_MEMORY,
         "Conversion completed successfully. Integrity checking not run. Please contact Technical "
         "Support. (INFO 12)",
         true},
        {CV_OPEN, "Could not open file 'reports.pim'. Cannot continue conversion. (INFO 13)", true},
        {-14, "", true},
        {-200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        frontEnd_.boxes.clear();
        // Each case starts from a known text and two disabled buttons. A message area that still
        // says "before" then proves that nothing was written, and an enabled Cancel can come only
        // from the call under test.
        win::SetDlgItemText(window_, ID_MESSAGES, "before");
        win::EnableWindow(win::GetDlgItem(window_, ID_CANCEL), false);
        win::EnableWindow(win::GetDlgItem(window_, ID_CONVERT), false);
        EXPECT_EQ(ReportStepResult(state_, window_, c.code, "reports.pim") != 0, c.stops);
        if (*c.message == '\0') {
            EXPECT_TRUE(frontEnd_.boxes.empty());
            EXPECT_EQ(MessageArea(), "before");
        } else {
            ASSERT_EQ(frontEnd_.boxes.size(), 1u);
            EXPECT_EQ(frontEnd_.boxes[0].box.text, c.message);
            EXPECT_EQ(frontEnd_.boxes[0].box.caption, "Convert");
            EXPECT_EQ(frontEnd_.boxes[0].box.style, win::MB_OK | win::MB_ICONEXCLAMATION);
            EXPECT_EQ(MessageArea(), c.message);
        }
        // A stop leaves Cancel as the only way on; Convert stays disabled.
        EXPECT_EQ(Enabled(ID_CANCEL), c.stops);
        EXPECT_FALSE(Enabled(ID_CONVERT));
    }
}

TEST_F(PipelineTest, CommandLineIsTrimmedOrRefused) {
    struct Case {
        std::string line;
        std::string dataDir;
        bool fromCommandLine, tooLong;
    };
    // Trailing blanks go first and then the backslash behind them, but "C:\" keeps its own because
    // it is the root. Blanks alone still count as given on the command line. The limit is 128
    // characters: 3 + 125 is taken whole, while 3 + 126 leaves the directory empty and sets both
    // flags.
    const std::vector<Case> cases = {
        {"", "", false, false},
        {"    ", "", true, false},
        {"C:\\DATA\\  ", "C:\\DATA", true, false},
        {"C:\\", "C:\\", true, false},
        {"C:\\" + std::string(125, 'A'), "C:\\" + std::string(125, 'A'), true, false},
        {"C:\\" + std::string(126, 'A'), "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConverterState s;
        TakeCommandLine(s, c.line);
        EXPECT_EQ(s.dataDir, c.dataDir);
        EXPECT_EQ(s.dirFromCommandLine, c.fromCommandLine);
        EXPECT_EQ(s.commandLineTooLong, c.tooLong);
    }
}

TEST_F(PipelineTest, TheProgressLineGrowsByTwoAndStopsWhenFull) {
    // True starts the line afresh with one " ." pair behind "Converting Data."; false adds a pair
    // to what is there.
    AdvanceProgress(state_, true);
    EXPECT_EQ(MessageArea(), "Converting Data. .");
    AdvanceProgress(state_, false);
    EXPECT_EQ(MessageArea(), "Converting Data. . .");
    // The line has 20 characters by now. 99 of these calls bring it to 20 + 2 * 99 = 218, and the
    // other 101 leave it as it is.
    for (int i = 0; i < 200; ++i) {
        AdvanceProgress(state_, false);
    }
    EXPECT_LE(state_.progressText.size(), kProgressTextSize - 1);
    EXPECT_EQ(state_.progressText.size(), 218u);  // 16 characters and 101 " ." pairs
    EXPECT_EQ(MessageArea(), state_.progressText);
    AdvanceProgress(state_, true);
    EXPECT_EQ(MessageArea(), "Converting Data. .");
}

TEST_F(PipelineTest, DataDirectoryTests) {
    struct Case {
        const char* what;
        Bytes objects;  // empty: no objects.pim
        bool readOnly;
        DirResult result;
    };
    // Only the exact 1.0 signature gives DIR_OK. Other contents, even a file too short to hold a
    // signature, count as converted. A read-only file is refused although its signature is right.
    const std::vector<Case> cases = {
        {"1.0 signature", Bytes::Signature10().Append(Bytes(10)), false, DIR_OK},
        {"1.1 signature", Bytes::Signature11().Append(Bytes(10)), false, DIR_CONVERTED},
        {"1.0 with a non-zero sixth byte", Bytes().Text(0, "QX010x"), false, DIR_CONVERTED},
        {"shorter than a signature", Bytes().Text(0, "QX0"), false, DIR_CONVERTED},
        {"read-only", Bytes::Signature10(), true, DIR_INVALID},
        {"no objects.pim", Bytes(), false, DIR_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by the case before would otherwise stand in for the missing one in the last
        // case.
        std::filesystem::remove(hostPath("objects.pim"));
        if (c.objects.size() > 0) {
            Write("objects.pim", c.objects);
            if (c.readOnly) {
                ASSERT_TRUE(dos::SetReadOnly(path("objects.pim"), true));
            }
        }
        ConverterState s;
        s.dataDir = "C:\\DATA";
        EXPECT_EQ(CheckDataDirectory(s), c.result);
        // The backslash is added whatever the result, so a refused directory carries it too.
        EXPECT_EQ(s.dataDir, "C:\\DATA\\");
        if (c.readOnly) {
            // The attribute is taken off again so that the next case can remove the file.
            ASSERT_TRUE(dos::SetReadOnly(path("objects.pim"), false));
        }
    }
}

TEST_F(PipelineTest, ADirectoryTooLongForThePathsIsRefused) {
    // With its backslash a directory may have 117 characters, so that a file name of 12 fits
    // the 130-byte path buffers.
    ConverterState fits;
    // 3 + 113 characters and the backslash make 117; a name of 12 and the closing zero bring that
    // to exactly 130. One more letter would need 131.
    fits.dataDir = "C:\\" + std::string(113, 'A');
    EXPECT_EQ(CheckDataDirectory(fits), DIR_INVALID);  // tested, and no objects.pim there
    ConverterState tooLong;
    tooLong.dataDir = "C:\\" + std::string(114, 'A');
    // A different result from the one above shows that the length was judged, not the absence of
    // objects.pim.
    EXPECT_EQ(CheckDataDirectory(tooLong), DIR_TOO_LONG);
}

TEST_F(PipelineTest, StartUpTakesTheSettingFromWinIni) {
    Write("objects.pim", Bytes::Signature10());
    {
        // The inner block closes the stream, so the text is on disk before the setting is read.
        std::ofstream ini(root_ / "WINDOWS" / "WIN.INI");
        ini << "[Vantrel]\r\nData=C:\\DATA\\\r\n";
    }
    ConverterState s;
    // The setting already ends in a backslash and gets no second one.
    EXPECT_EQ(ReadDirectorySetting(s), DIR_OK);
    EXPECT_EQ(s.dataDir, "C:\\DATA\\");
    {
        // Opening the file again empties it, so the first setting can't be found any more.
        std::ofstream ini(root_ / "WINDOWS" / "WIN.INI");
        ini << "[Vantrel]\r\nData=C:\\" << std::string(140, 'Q') << "\r\n";
    }
    ConverterState longSetting;
    // The path of 3 + 140 characters is refused whole: dataDir stays empty and holds no cut-off
    // piece.
    EXPECT_EQ(ReadDirectorySetting(longSetting), DIR_TOO_LONG);
    EXPECT_EQ(longSetting.dataDir, "");
    std::filesystem::remove(root_ / "WINDOWS" / "WIN.INI");
    ConverterState none;
    EXPECT_EQ(ReadDirectorySetting(none), DIR_MISSING);
    EXPECT_EQ(none.dataDir, "");
}

}  // namespace
}  // namespace vtlconv1::testing
