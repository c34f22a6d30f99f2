// What the record of a run says at its end: the box that ended a failed run, and the lines the
// log gets for the files a converter did.
#include "platform/launch/run_record.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace launch {
namespace {

// Builds an answered box with a fixed caption. The answer defaults to 1, which the failure text
// shows as OK; 2 shows as Cancel.
platform::BoxAnswered Box(std::string text, int answer = 1) {
    return {"Caption", std::move(text), 0, answer};
}

TEST(RunRecordTest, AFailedRunNamesTheBoxThatEndedIt) {
    // When box is false the event is a wait, and text and answer are ignored.
    struct Event {
        bool box;
        const char* text;
        int answer;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        const char* failure;
    };
    // Which box is named depends on what follows it. With a wait at the end, the numbered box is
    // named over a later plain one answered OK, but not over one answered Cancel. A run that ends
    // on a box names that box. The number moves to the front: "Not found. (INFO 14)" becomes "INFO
    // 14: Not found.".
    const std::vector<Case> cases = {
        {"no box", {}, "failed without a message"},
        {"a numbered box, then a wait that ends the run",
         {{true, "Not found. (INFO 14)", 1}, {true, "Enter one.", 1}, {false, "", 0}},
         "failed after INFO 14: Not found. -> OK"},
        {"the run ends on a box without a number, after a numbered one",
         {{true, "Not found. (INFO 14)", 1}, {false, "", 0}, {true, "Closing.", 1}},
         "failed after Closing. -> OK"},
        {"a box answered Cancel",
         {{true, "Not found. (INFO 14)", 1}, {true, "Go on?", 2}, {false, "", 0}},
         "failed after Go on? -> Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case keeps earlier boxes out of the result; it is given no log.
        RunRecord record("probe", false, nullptr);
        for (const Event& e : c.events) {
            if (e.box) {
                record.Box(Box(e.text, e.answer));
            } else {
                record.Wait({"MAIN", {"click 1"}});
            }
        }
        EXPECT_EQ(record.FailureText(), c.failure);
    }
}

TEST(RunRecordTest, TheLogHasALineForEachFileConverted) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("run_record_test_" + std::to_string(::getpid()) + ".log");
    // Declared before the record that gets its address, so it is destroyed after it.
    RunLog log;
    ASSERT_TRUE(log.Open(path.string()));
    RunRecord record("probe", false, &log);
    platform::FileConverted file;
    file.file = "C:\\DATA\\objects.pim";
    file.step = "objects";
    file.before = 8866;
    file.after = 14738;
    file.result = "converted";
    file.changed = true;
    record.Converted(file);
    file.file = "C:\\DATA\\LOCAL.DIC";
    file.step = "signature";
    // A size of -1 is written as "?" in the log line.
    file.before = -1;
    file.after = -1;
    file.result = "no signature, left as it is";
    record.Converted(file);
    // Closed before the file is read back, so that buffered lines are in it.
    ASSERT_TRUE(log.Close());
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The length check matters because substr throws when the start lies beyond the end of a
        // short line.
        lines.push_back(line.size() > 9 ? line.substr(9) : line);  // after the time of day
    }
    std::filesystem::remove(path);
    // Comparing the whole list also proves that the record wrote no other lines.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "converted: C:\\DATA\\objects.pim, objects, 8866 -> 14738 bytes, converted",
                  "converted: C:\\DATA\\LOCAL.DIC, signature, ? -> ? bytes, no signature, "
                  "left as it is"}));
}

}  // namespace
}  // namespace launch
