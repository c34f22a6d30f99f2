// What vtlextract says of a set: a JSON document (the fields its manual page lists), or lines
// of text for a person.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/vtlextract/set_contents.h"

namespace vtlextract {

enum class Action { List, Test, Extract };

std::string ActionName(Action action);

nlohmann::json SetJson(const SetContents& contents, Action action,
                       const std::vector<std::string>& sources);

// --list: the directories, then a line for each file. --test and --extract: a line for each
// problem and a summary.
void PrintSetText(std::ostream& out, const SetContents& contents, Action action);

}  // namespace vtlextract
