// What a screen reader is told after an input, composed once for every front
// end: a clear, a new deal, a cursor key at the edge. Moves need nothing
// here: the cursor's cell, named by CellName, is what a reader reads then.
#pragma once

#include "rules/game.h"

namespace zumu {

// A score as it is said: the digits in myriads, the way the fields group
// them by four, with their units (兆, 億, 万), so that a synthesizer reads
// "1000億238万2476" where "1000,0238,2476" comes out as four numbers. Groups
// of zeros are left out: 200億, 6400億66.
using SpokenScoreText = Utf8Text<64>;
SpokenScoreText SpokenScore(double score);

// One announcement, UTF-8, ended by a zero byte; empty when the input needs
// none. After a clear: what went, what it was worth, the new score, then the
// cursor's cell as it is now, or that the game is over ("5 個消えて 2048 点、
// 得点 2048。Z、2列 14行、3 個"). After a deal: a new game, and the cursor's
// cell while the board has the keyboard. At an edge: the word and the cell.
using AnnouncementText = Utf8Text<256>;
AnnouncementText Announcement(const GameState& g, const Change& change);

}  // namespace zumu
