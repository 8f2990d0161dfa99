// What a screen reader gets of the game's own controls. The board picture is
// a table named "盤面" whose cells the game names (zumu::CellName), the
// cursor's cell its focused child; the fields are read-only text. Nothing
// here runs while no assistive technology is listening.
#pragma once

#include "rules/game.h"

#include <QString>
#include <QtGlobal>

class QAccessibleInterface;
class TImage;

namespace Accessibility {

// Teaches Qt's accessibility to ask here for the board and the fields. Once,
// before the first of them is made.
void Install();

// The game changed what the cursor's cell is or says, or has something to
// tell (zumu::Announcement): tell the screen reader (a focus event for a new
// cell, a name change for the same one; what the input did as the name of
// the cursor's cell made anew, or, with the keyboard elsewhere and at the
// game's end, as an announcement (Qt 6.8) or a notification (Qt 6.4)).
void Changed(TImage* board, const zumu::Change& change);

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// Tells the screen reader a text, as from the given object (an announcement).
void Say(QAccessibleInterface* where, const QString& text);
#endif

}  // namespace Accessibility
