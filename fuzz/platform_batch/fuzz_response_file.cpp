// Arbitrary bytes as a response file: the parser must either give rules or one error line,
// and every rule it gives must read back the same from its own written form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/batch/transcript.h"

// Each rule the parser yields is written out as one line and parsed again on its own, so the
// parser is checked against itself, field by field, with no second grammar to maintain. A broken
// promise aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    batch::ParseResult result = batch::ParseResponseFile(text, "fuzz.txt");
    // Equal flags mean both or neither are set; exactly one must be.
    if (result.file.has_value() == result.error.has_value()) {
        std::abort();
    }
    if (result.error) {
        // Searching backwards from position 0 can match only at the start, so this requires the
        // message to begin with the file name passed in.
        if (result.error->message.find('\n') != std::string::npos ||
            result.error->message.rfind("fuzz.txt:", 0) != 0 || result.error->line < 1) {
            std::abort();
        }
        return 0;
    }
    for (const batch::Rule& rule : result.file->rules) {
        std::string line = rule.once ? "once " : "";
        if (rule.kind == batch::RuleKind::Box) {
            // A quote inside the text is doubled, so a"b becomes "a""b". The closing quote is
            // added together with the button name.
            std::string quoted = "\"";
            for (char c : rule.text) {
                quoted += c;
                if (c == '"') {
                    quoted += '"';
                }
            }
            line += "box " + quoted + "\" " + std::string(batch::ButtonName(rule.button));
        } else {
            line += "dialog " + rule.name;
            for (const batch::Action& action : rule.actions) {
                line += " " + batch::FormatAction(action);
            }
        }
        batch::ParseResult again = batch::ParseResponseFile(line, "again.txt");
        if (!again.file || again.file->rules.size() != 1) {
            std::abort();
        }
        const batch::Rule& back = again.file->rules[0];
        if (back.once != rule.once || back.kind != rule.kind || back.text != rule.text ||
            back.button != rule.button || back.name != rule.name || back.actions != rule.actions) {
            std::abort();
        }
        (void)batch::JsonString(rule.text);
    }
    return 0;
}
