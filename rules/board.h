// The board of one game and the rules that change it. No toolkit types here:
// the window turns pointer events into cells and calls these functions.
#pragma once

#include <functional>

namespace zumu {

inline constexpr int Columns = 25;
inline constexpr int Rows = 14;
inline constexpr int Kinds = 4;

// Tile kinds as stored in Board. Green and orange U show the same letter but
// are different kinds: they never group together, and a ZUMU needs one of each.
enum Kind : int { Empty = 0, KindZ = 1, KindU1 = 2, KindM = 3, KindU2 = 4 };

// LinkCount values of a ZUMU selection: one sequence, or across and down from one Z.
inline constexpr int SingleSequence = 100;
inline constexpr int DoubleSequence = 200;

// The keyboard's cell cursor: where it stands, and whether it shows (it does
// while the board has the keyboard focus). A pointer movement over the board
// takes it along, so pointer and keys never preview two cells.
struct CellCursor {
    int C = 0;
    int R = Rows - 1;  // bottom left: a tile stays there until the board is empty
    bool Shown = false;
};

struct GameState {
    int Board[Columns][Rows] = {};   // [column][row], row 0 at the top
    int Marked[Columns][Rows] = {};  // 1 where the cell belongs to the selection
    int LinkCount = 0;               // group size - 1, or 100 / 200 for ZUMU, 0 = nothing
    int KindCount[Kinds + 1] = {};   // tiles of each kind on the board; index 0 unused
    double Score = 0.0;              // always a whole number
    int Playing = 0;                 // 1 while a game runs
    int Ready = 0;                   // 1 when the hover handler may act
    int EndState = 0;                // last CheckEnd: 0 empty, 1 no move, 2 a move remains
    CellCursor Cursor;               // the keyboard's (see rules/game.h)
};

enum class Outcome { Empty, Group, Sequence };

// Deals a new board column by column, top to bottom: kind = random() % 4 + 1.
// Clears the selection and recounts KindCount; drawCell (if given) is told
// about each cell right after it is filled.
void FillBoard(GameState& g, const std::function<int()>& random,
               const std::function<void(int c, int r, int kind)>& drawCell = {});

// Nothing selected: no cell marked, LinkCount 0.
void ClearSelection(GameState& g);

// What a click on (c, r) would clear. Fills Marked and LinkCount only, never
// Board. (c, r) must lie on the board.
Outcome SelectAt(GameState& g, int c, int r);

// Recursive group search from (c, r) for tiles of kind k. d is the direction
// to look in: 0 all four, 1 down, 2 left, 3 up, 4 right.
void SearchGroup(GameState& g, int d, int k, int r, int c);

// The three steps of clearing a selection, always in this order.
void ScoreSelection(GameState& g);     // Score += 2 * LinkCount^5
void RemoveSelection(GameState& g);    // marked tiles go, tiles above fall
void CloseEmptyColumns(GameState& g);  // columns right of an empty one move left

// Sets EndState: 0 board empty, 1 tiles but no same-kind neighbours, 2 a move remains.
void CheckEnd(GameState& g);

}  // namespace zumu
