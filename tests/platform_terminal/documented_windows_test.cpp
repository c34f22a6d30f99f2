// The window names and control ids that vtlanswers(5) gives for response-file rules are those
// of the programs' own dialog templates: every template is named there, with the id of each of
// its edits, check boxes and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "install/resources/resources.h"
#include "vtlconv1/resources/resources.h"
#include "vtlimage/resources/resources.h"

namespace terminal {
namespace {

// The text of the page's paragraph about one window: from its ".B NAME" line to the next
// ".TP" or section.
std::string Paragraph(const std::string& page, const std::string& name) {
    std::size_t at = page.find("\n.B " + name + "\n");
    if (at == std::string::npos) {
        return "";
    }
    std::size_t end = std::string::npos;
    for (const char* next : {"\n.TP", "\n.SS", "\n.SH"}) {
        end = std::min(end, page.find(next, at + 1));
    }
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(DocumentedWindows, EveryTemplateAndItsControlsAreInThePage) {
    std::ifstream in(VTLANSWERS_PAGE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    ASSERT_FALSE(page.empty());
    for (const win::Resources* resources :
         {&install::InstallResources(), &vtlconv1::ProgramResources(),
          &vtlimage::ProgramResources()}) {
        for (const win::DialogTemplate& d : resources->dialogs) {
            std::string paragraph = Paragraph(page, d.name);
            ASSERT_FALSE(paragraph.empty()) << d.name;
            for (const win::ControlTemplate& c : d.controls) {
                const bool answered = c.className == "edit" || c.className == "button";
                const uint32_t kind = c.style & 0xF;
                if (!answered || c.id <= 0 || (c.className == "button" && kind == 7) ||
                    (c.style & win::ES_READONLY) != 0) {
                    continue;  // labels, group boxes and read-only texts take no actions
                }
                EXPECT_NE(paragraph.find(std::to_string(c.id)), std::string::npos)
                    << d.name << " control " << c.id << " \"" << c.text << "\"\n"
                    << paragraph;
            }
        }
    }
}

}  // namespace
}  // namespace terminal
