// A box's text as the one line a batch run writes for it.
#include "platform/frontend/batch/box_line.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

TEST(BoxLine, TheMessageNumberComesFirst) {
    struct Case {
        std::string text, line;
    };
    const Case cases[] = {
        {"Make sure the diskette is in Drive A:   (INFO 209)",
         "INFO 209: Make sure the diskette is in Drive A:"},
        {"Cannot find objects.pim. (INFO-13)", "INFO 13: Cannot find objects.pim."},
        {"Line one\r\n\r\nLine two   (INFO 302)", "INFO 302: Line one  Line two"},
        {"No number here.", "No number here."},
        {"(INFO 5)", "INFO 5"},                      // nothing before the number
        {"Text (INFO x)", "Text (INFO x)"},          // not a number
        {"Text (INFO)", "Text (INFO)"},              // no number at all
        {"Text  (INFO 12)  \r\n", "INFO 12: Text"},  // blanks after it
        {"Tab\there caf\xE9 \x80", "Tab here caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8, one line
    };
    for (const Case& k : cases) {
        EXPECT_EQ(BoxLine(k.text), k.line) << k.text;
    }
}

TEST(BoxLine, AnsweredBoxesAndWaits) {
    EXPECT_EQ(AnsweredBoxLine("Go on?   (INFO 1)", "Yes"), "INFO 1: Go on? -> Yes");
    EXPECT_EQ(AnsweredWaitLine("QXINSTALL", {"set 106 \"D:\\X\"", "click 1"}),
              "window QXINSTALL -> set 106 \"D:\\X\", click 1");
}

}  // namespace
}  // namespace batch
