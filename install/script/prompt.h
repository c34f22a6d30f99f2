// The prompt section: the one question the script may ask, and its response format.
#pragma once

#include <string>
#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearPrompt(ScriptState& s);
ScriptResult ParsePromptSection(ScriptState& s);
Pos ParsePromptOptions(ScriptState& s, OptionSet<PromptOption>& options, std::size_t pos);
// Failed after error 31.
ScriptResult CheckResponseFormat(ScriptState& s, std::string_view format);
// True when the answer matches the format; upper-cases answer characters in place as the format
// says, also when the match fails later.
bool MatchResponse(std::string_view format, std::string& answer);
bool HavePrompt(const ScriptState& s);
// The question's text; empty when there is none or its block cannot be locked.
std::string PromptText(const ScriptState& s);
void FreePrompt(ScriptState& s);

}  // namespace install
