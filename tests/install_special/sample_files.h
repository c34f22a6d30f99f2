// The files the bundled sample installs (relative to C:\VNOTES) and their originals (relative
// to samples/vnotes).
#pragma once

#include <utility>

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

}  // namespace install::testing
