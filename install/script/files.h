// The file section and table: up to 128 file records in script order, and for each
// installation directory the list of subdirectories the destinations name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearFiles(ScriptState& s);
ScriptResult ParseFileSection(ScriptState& s);
ScriptResult ParseFileRecord(ScriptState& s, FileRecord& record, std::size_t pos);
Pos ParseFileOptions(ScriptState& s, OptionSet<FileOption>& options, std::size_t pos);
bool HasWildcard(std::string_view spec);
ScriptResult CheckFileRecord(ScriptState& s, const FileRecord& record);
ScriptResult CheckFileName(ScriptState& s, std::string_view spec, bool absoluteAllowed,
                           bool relativeAllowed);
ScriptResult StoreFileRecord(ScriptState& s, const FileRecord& record);
ScriptResult AddSubdirectory(ScriptState& s, const FileRecord& record);
// Done with record i copied into out; Missing when there is no record i; Failed after error
// 46.
ScriptResult GetFileRecord(ScriptState& s, FileRecord& out, int i);
// Subdirectory text k of directory i; nothing when there is none (or after error 46).
std::optional<std::string> GetSubdirectory(ScriptState& s, int i, int k);
bool HaveFiles(const ScriptState& s);
void FreeFiles(ScriptState& s);

}  // namespace install
