// The diskette section and table: the distribution diskettes by label, numbered from 0.
#pragma once

#include "install/script/script_state.h"

namespace install {

void ClearDiskettes(ScriptState& s);
int ParseDisketteSection(ScriptState& s);
int StoreDiskette(ScriptState& s, const DisketteRecord& record);
int CheckDisketteNames(ScriptState& s);
int GetDiskette(ScriptState& s, DisketteRecord& out, int i);
int DisketteCount(const ScriptState& s);
int HaveDiskettes(const ScriptState& s);
void FreeDiskettes(ScriptState& s);

}  // namespace install
