// The directory section and table: one to five installation directories, numbered from 0.
#pragma once

#include <string_view>

#include "install/script/script_reader.h"
#include "install/script/script_state.h"

namespace install {

void ClearDirectories(ScriptState& s);
int ParseDirectorySection(ScriptState& s);
Pos ParseDirectoryOptions(ScriptState& s, DirectoryRecord& record, std::size_t pos);
int CheckKeyWord(ScriptState& s, int count, std::string_view keyWord);
int CheckDirectoryPath(ScriptState& s, std::string_view text);
int StoreDirectory(ScriptState& s, const DirectoryRecord& record);
// 1 with record i copied into out; 0 when there is none (or after error 46).
int GetDirectory(ScriptState& s, DirectoryRecord& out, int i);
// 1 after copying in over record i; 0 when there is none (or after error 46).
int PutDirectory(ScriptState& s, const DirectoryRecord& in, int i);
int DirectoryCount(const ScriptState& s);
int HaveDirectories(const ScriptState& s);
void FreeDirectories(ScriptState& s);

}  // namespace install
