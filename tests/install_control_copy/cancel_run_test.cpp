// The installer run in this process with its real window: a Cancel click that arrives while a
// file is being copied stops the copy at its next pump, deletes the partial destination, ends
// the program and writes nothing to WIN.INI.
#include <gtest/gtest.h>

#include <string>

#include "install/control/entry.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/input.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;

// Clicks Install at the first wait of the main window, and posts Cancel while the diskette box
// is answered, so that it is queued when the copy starts pumping.
class CancellingFrontEnd : public frontend::FrontEnd {
  public:
    explicit CancellingFrontEnd(InstallerState& st) : st_(st) {}
    int AnswerBox(const frontend::BoxRequest& box) override {
        boxes.push_back(box.text);
        if (box.text.find("(INFO 209)") != std::string::npos) {
            // As closing the window does: the Cancel command, posted.
            win::PostMessage(st_.installerWindow, win::WM_COMMAND, win::IDCANCEL, 0);
        }
        return win::IDOK;
    }
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override {
        if (++waits == 1 && wait.window == st_.installerWindow) {
            win::input::Click(win::GetDlgItem(wait.window, win::IDOK));
            return frontend::WaitAnswer::Input;
        }
        return frontend::WaitAnswer::End;
    }
    std::vector<std::string> boxes;
    int waits = 0;

  private:
    InstallerState& st_;
};

TEST(CancelRunTest, CancelDuringACopyDeletesThePartialFileAndEnds) {
    testing::MachineOptions o;
    o.floppies['A'] = 1;
    o.workingDirectory = "A:\\";
    CopyMachine m(o);
    m.Write("A1/BIG.DAT", std::string(3 * 1024 * 1024, 'x'));
    m.Write("A1/INSTALL.INF",
            testing::Script("(\"P\", \"&Program:\", \"Prog\", \"C:\\APP\", \"Copying...\", \"\", "
                            "0, 0, 0, 0, SAVE_STICK)\n",
                            "(0, 0, \"BIG.DAT\", \"BIG.DAT\", NONE)\n"));
    InstallerState st;
    CancellingFrontEnd frontEnd(st);
    m.SetFrontEnd(&frontEnd);
    RunInstaller(st, win::ThisInstance(), win::PreviousInstance(), "");
    m.SetFrontEnd(&m.frontEnd());
    EXPECT_EQ(st.cancelRequest, 1);
    EXPECT_EQ(frontEnd.boxes,
              std::vector<std::string>{
                  "Make sure the floppy diskette marked \"Disk 1\" is in Drive A:   (INFO 209)"});
    EXPECT_TRUE(m.Exists("C/APP"));
    EXPECT_FALSE(m.Exists("C/APP/BIG.DAT"));
    EXPECT_EQ(st.outcome.kind, platform::Outcome::Kind::Cancelled);
    const std::optional<std::string> winIni = m.Read("C/WINDOWS/WIN.INI");
    EXPECT_TRUE(!winIni || winIni->find("Vantrel") == std::string::npos);
}

}  // namespace
}  // namespace install
