// vtlextract's command line: one set (its sources in order), or a whole collection of sets.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/vtlextract/placement.h"
#include "tools/vtlextract/set_report.h"

namespace vtlextract {

inline constexpr int kExitGood = 0;
inline constexpr int kExitDamaged = 1;
inline constexpr int kExitBadOptions = 2;

struct CliOptions {
    Action action = Action::Extract;
    std::filesystem::path directory = ".";  // --extract DIR
    bool json = false;
    bool checksums = false;
    Layout layout = Layout::Directories;
    Collisions collisions = Collisions::Refuse;
    bool flush = true;  // --unsafe-io turns it off
    std::optional<std::set<std::string>> only;
    std::vector<std::string> sources;
    std::optional<std::filesystem::path> collection;  // --collection LIST
    std::optional<std::filesystem::path> report;      // --report FILE.jsonl
    int jobs = 1;
    int shard = 1;  // --shard K/N: K from 1
    int shards = 1;
};

// Parses the arguments; nullopt with why for a bad command line. help and version are told
// apart by the caller.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& why);

// Runs one set; the exit status: 0 every file good, 1 a problem, 2 bad options.
int RunSet(const CliOptions& options, std::ostream& out, std::ostream& err);

// The whole program.
int RunVtlextract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vtlextract
