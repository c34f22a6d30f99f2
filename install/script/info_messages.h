// The infomsg and dirinfomsg sections: the script's replacements for messages 300 to 313, and
// for 400 to 405 per installation directory.
#pragma once

#include <cstddef>
#include <string>

#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearInfoMessages(ScriptState& s);
ScriptResult ParseInfoMessageSection(ScriptState& s);
// The first free entry, or nullptr when all 64 are taken.
InfoMessageEntry* FindFreeInfoMessage(ScriptState& s);
// The replacement for number and directory, at most max characters, into out; returns its
// length, 0 when there is none.
std::size_t FindInfoMessage(ScriptState& s, unsigned number, int directory, std::string& out,
                            std::size_t max);
void FreeInfoMessages(ScriptState& s);

}  // namespace install
