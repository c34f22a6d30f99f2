// Values given by name on the command line (--set NAME=VALUE): a directory's path by its
// WIN.INI key or its label, the prompt's answer by its key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "install/control/installer_state.h"

namespace install {

// The name a directory is given by: its label without the shortcut mark and the final colon
// ("&Program:" is "Program").
std::string DirectoryLabelName(const DirectoryRecord& d);

// Every name the script answers to, in script order (directories' keys and labels, the
// prompt's key).
std::vector<std::string> NamesOfScript(ScriptState& s);

// Puts the values given by name into the script's directories (their paths) and the prompt
// (its answer, kept in st.promptValue so that it also wins over a remembered answer). Returns
// what is wrong when a name is not one of the script's or a value does not fit its field.
std::optional<std::string> TakeValuesByName(InstallerState& st);

}  // namespace install
