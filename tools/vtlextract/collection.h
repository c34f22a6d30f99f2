// A whole collection of sets: one line of the list a set (its sources in order, separated by
// tabs, or a directory or an archive that holds the set), each run as a vtlextract of its own,
// N at a time, and one JSON line written to the report for each as it ends. Sets already in the
// report are skipped, so a run that was stopped goes on where it was; --shard K/N takes every
// N-th set from the K-th.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/vtlextract/cli.h"

namespace vtlextract {

struct CollectionSet {
    int line = 0;  // in the list, from 1
    std::string text;
    std::vector<std::string> sources;
};

// The sets of a list: blank lines and lines starting with '#' left out.
std::vector<CollectionSet> ReadCollectionList(const std::string& text);

// Runs the collection; 0 when every set run was good, 1 when one was not, 2 when the list or
// the report cannot be used.
int RunCollection(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vtlextract
