// The file section and table: up to 128 file records in script order, and for each
// installation directory the list of subdirectories the destinations name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_state.h"

namespace install {

void ClearFiles(ScriptState& s);
int ParseFileSection(ScriptState& s);
int ParseFileRecord(ScriptState& s, FileRecord& record, std::size_t pos);
Pos ParseFileOptions(ScriptState& s, uint8_t& options, std::size_t pos);
int HasWildcard(std::string_view spec);
int CheckFileRecord(ScriptState& s, const FileRecord& record);
int CheckFileName(ScriptState& s, std::string_view spec, bool absoluteAllowed,
                  bool relativeAllowed);
int StoreFileRecord(ScriptState& s, const FileRecord& record);
int AddSubdirectory(ScriptState& s, const FileRecord& record);
// 1 with record i copied into out; 0 when there is no record i; 2 after error 46.
int GetFileRecord(ScriptState& s, FileRecord& out, int i);
// Subdirectory text k of directory i; nothing when there is none (or after error 46).
std::optional<std::string> GetSubdirectory(ScriptState& s, int i, int k);
int HaveFiles(const ScriptState& s);
void FreeFiles(ScriptState& s);

}  // namespace install
