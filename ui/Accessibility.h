// What a screen reader gets of the game's own controls. The board picture is
// a table named "盤面" whose cells the game names (zumu::CellName), the
// cursor's cell its focused child; the fields are read-only text. Nothing
// here runs while no assistive technology is listening.
#pragma once

#include "rules/game.h"

class TImage;

namespace Accessibility {

// Teaches Qt's accessibility to ask here for the board and the fields. Once,
// before the first of them is made.
void Install();

// The game changed what the cursor's cell is or says: tell the screen
// reader (a focus event for a new cell, a name change for the same one).
void Changed(TImage* board, const zumu::Change& change);

}  // namespace Accessibility
