// The files the bundled sample installs (relative to C:\VNOTES) and their originals (relative
// to samples/vnotes, or in the sample data directory of the build), and the texts of the boxes
// a run's transcript shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace install::testing {

inline constexpr std::pair<const char*, const char*> kSampleFiles[] = {
    {"README.TXT", "program/README.TXT"},
    {"VNOTES.EXE", "program/VNOTES.EXE"},
    {"VNOTES.HLP", "program/VNOTES.HLP"},
    {"DOCS/LICENSE.TXT", "docs/LICENSE.TXT"},
    {"DOCS/CHANGES.TXT", "docs/CHANGES.TXT"},
    {"DATA/WORDS.TXT", "data/WORDS.TXT"},
    {"HELP/START.TXT", "help/START.TXT"},
    {"HELP/CARDS.TXT", "help/CARDS.TXT"},
    {"HELP/KEYS.TXT", "help/KEYS.TXT"},
    {"EXAMPLES/LETTER.TXT", "examples/LETTER.TXT"},
    {"EXAMPLES/RECIPE.TXT", "examples/RECIPE.TXT"},
    {"EXAMPLES/TODO.TXT", "examples/TODO.TXT"},
    {"DATA/TEMPLATE.DAT", "data/TEMPLATE.DAT"},
    {"DATA/CARDS.DAT", "data/CARDS.DAT"},
    {"DATA/INDEX.DAT", "data/INDEX.DAT"}};

// Every file the sample installs: the ones above, and the files of the sample data directory
// that the build made in dataDir, with the paths of their originals there.
inline std::vector<std::pair<std::string, std::string>> SampleFiles(
    const std::filesystem::path& dataDir) {
    std::vector<std::pair<std::string, std::string>> files(std::begin(kSampleFiles),
                                                           std::end(kSampleFiles));
    for (const auto& e : std::filesystem::directory_iterator(dataDir)) {
        files.emplace_back("DATA/" + e.path().filename().string(), e.path().string());
    }
    return files;
}

// The texts of the message boxes of a transcript, in order (as written: JSON escapes kept).
inline std::vector<std::string> TranscriptBoxTexts(const std::filesystem::path& transcript) {
    std::ifstream in(transcript);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "\"text\":\"";
        const auto at = line.find(key);
        if (line.find("\"event\":\"box\"") != std::string::npos && at != std::string::npos) {
            texts.push_back(
                line.substr(at + key.size(), line.find("\",\"style\"") - at - key.size()));
        }
    }
    return texts;
}

}  // namespace install::testing
