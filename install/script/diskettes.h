// The diskette section and table: the distribution diskettes by label, numbered from 0.
#pragma once

#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearDiskettes(ScriptState& s);
ScriptResult ParseDisketteSection(ScriptState& s);
ScriptResult StoreDiskette(ScriptState& s, const DisketteRecord& record);
ScriptResult CheckDisketteNames(ScriptState& s);
ScriptResult GetDiskette(ScriptState& s, DisketteRecord& out, int i);
int DisketteCount(const ScriptState& s);
bool HaveDiskettes(const ScriptState& s);
void FreeDiskettes(ScriptState& s);

}  // namespace install
