// The application section: the one ApplicationRecord of the run.
#pragma once

#include <cstdint>

#include "install/script/script_reader.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearApplication(ScriptState& s);
ScriptResult ParseApplicationSection(ScriptState& s);
Pos ParseApplicationOptions(ScriptState& s, OptionSet<AppOption>& options, std::size_t pos);
bool HaveApplication(const ScriptState& s);

}  // namespace install
