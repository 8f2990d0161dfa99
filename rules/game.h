// One game as every front end plays it: Start, Quit, the preview at the
// pointed cell with the end check behind it, the release that clears, and
// the keyboard's cell cursor. A front end turns its events into these calls
// and shows what the returned Change names; the flow lives here once.
#pragma once

#include "rules/board.h"
#include "rules/text.h"

#include <functional>
#include <string_view>

namespace zumu {

// What the group-size field shows after a preview.
enum class SizeText : unsigned char {
    Unchanged,  // no preview ran: leave the field as it is
    Zero,       // nothing selected: "0"
    Count,      // a group: LinkCount + 1
    Zumu,       // a ZUMU sequence: "ZUMU!"
};

// What an input changed, for the front end to show.
struct Change {
    bool Started = false;  // a new board was dealt: the title and instructions go
    bool Board = false;    // cells may look different: redraw through the draw-state
    SizeText Size = SizeText::Unchanged;
    bool Score = false;    // show Score
    bool Counts = false;   // show KindCount
    bool Cursor = false;   // the cursor moved, or was shown or hidden
    bool Ended = false;    // no move is left: Playing is 0, EndState says how it ended
    // What a clear took, for what a screen reader is told (rules/announce.h):
    // the LinkCount it cleared (0 none, 100 / 200 a ZUMU) and what it scored.
    int Cleared = 0;
    double Gained = 0.0;
    bool Held = false;     // a cursor key met the edge: the cursor stayed
};

// The keyboard's moves of the cursor.
enum class CursorMove { Left, Right, Up, Down, FirstColumn, LastColumn, TopRow, BottomRow };

// A new random board (kind = random() % 4 + 1 per cell), score 0, the game runs.
Change Start(GameState& g, const std::function<int()>& random);
// The same with the given board in place of a dealt one (tests lay out boards).
Change StartWith(GameState& g, const int (&board)[Columns][Rows]);
// Drops a running game: no end, no record.
Change Quit(GameState& g);

// A pointer movement to cell (c, r); a cell off the board selects nothing.
// The very first movement after start-up only arms the preview (Ready).
Change PointAt(GameState& g, int c, int r);
// A button released: clears what the last preview selected.
Change Release(GameState& g);
// A touch has no hover: a tap on the highlight clears it, elsewhere it previews.
Change TapAt(GameState& g, int c, int r);

// The board gained (true) or lost the keyboard focus: the cursor shows only
// while it has it, and previews its cell when it comes.
Change ShowCursor(GameState& g, bool shown);
// An arrow, Home/End or Page Up/Down: the cursor moves, held at the edges,
// and the preview follows it.
Change MoveCursor(GameState& g, CursorMove move);
// Space or Enter: clears the selection as a release does, then previews what
// the cursor's cell offers now.
Change SelectAtCursor(GameState& g);

// What a screen reader says of a cell: its tile, column and row (counted from
// 1) and, while a game runs, what a click there would clear. UTF-8, ended by
// a zero byte, e.g. "Z、3列 5行、7 個" or "Z、1列 11行、ZUMU!"; empty off
// the board. The letters are half-width: a synthesizer spells a full-width Ｚ
// by its code.
using CellNameText = Utf8Text<64>;
CellNameText CellName(const GameState& g, int c, int r);

// A running game as text, for a front end to keep over a restart of its page
// (a reload, a page the browser discarded): the board, the selection, the
// score, the last end check, the cursor's cell, and what the group-size
// field shows (sizeShown: the number, 0 for "0", -1 for "ZUMU!"; after a
// release it still shows the cleared group's). Empty when no game runs.
using GameSnapshot = Utf8Text<800>;
GameSnapshot Snapshot(const GameState& g, int sizeShown);
// Plays on the game a Snapshot text holds, as after a start-up: Ready 0 (the
// first pointer movement only arms the preview), the cursor showing as it did
// here. A text that holds no game that can run (damaged, cut short, from
// another version) changes nothing and returns an empty Change; else the
// Change has Started set and names all there is to show but the size field,
// which shows sizeShown.
Change Resume(GameState& g, std::string_view text, int& sizeShown);

inline bool OnBoard(int c, int r) { return c >= 0 && r >= 0 && c < Columns && r < Rows; }

}  // namespace zumu
