// The directory section and table: one to five installation directories, numbered from 0.
#pragma once

#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

void ClearDirectories(ScriptState& s);
ScriptResult ParseDirectorySection(ScriptState& s);
Pos ParseDirectoryOptions(ScriptState& s, DirectoryRecord& record, std::size_t pos);
ScriptResult CheckKeyWord(ScriptState& s, int count, std::string_view keyWord);
ScriptResult CheckDirectoryPath(ScriptState& s, std::string_view text);
ScriptResult StoreDirectory(ScriptState& s, const DirectoryRecord& record);
// Done with record i copied into out; Missing when there is none; Failed after error 46.
ScriptResult GetDirectory(ScriptState& s, DirectoryRecord& out, int i);
// Done after copying in over record i; Missing when there is none; Failed after error 46.
ScriptResult PutDirectory(ScriptState& s, const DirectoryRecord& in, int i);
int DirectoryCount(const ScriptState& s);
bool HaveDirectories(const ScriptState& s);
void FreeDirectories(ScriptState& s);

}  // namespace install
