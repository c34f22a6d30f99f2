// The prompt section: the one question the script may ask, and its response format.
#pragma once

#include <string>
#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_state.h"

namespace install {

void ClearPrompt(ScriptState& s);
int ParsePromptSection(ScriptState& s);
Pos ParsePromptOptions(ScriptState& s, uint8_t& options, std::size_t pos);
// 1, or 0 after error 31.
int CheckResponseFormat(ScriptState& s, std::string_view format);
// 1 when the answer matches the format; upper-cases answer characters in place as the format
// says, also when the match fails later.
int MatchResponse(std::string_view format, std::string& answer);
int HavePrompt(const ScriptState& s);
// The question's text; empty when there is none or its block cannot be locked.
std::string PromptText(const ScriptState& s);
void FreePrompt(ScriptState& s);

}  // namespace install
