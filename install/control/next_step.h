// Where the installation goes after a check of the destinations: back to editing them (the
// focus names the directory), on to the next step, or to the end of the program. The values are
// the ones the checks have always given.
#pragma once

namespace install {

enum class NextStep { BackToEditing = 0, GoOn = 1, EndProgram = 2 };

}  // namespace install
