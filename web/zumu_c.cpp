// The rules as the page sees them: a handful of C functions over one game.
// The page turns events into cells and draws; every rule runs here, in the
// same rules/ the desktop game plays through.
#include "rules/board.h"

#include <cstdlib>

namespace {
zumu::GameState Game;
}

extern "C" {

// Once, when the page starts.
void zumu_seed(unsigned seed) { std::srand(seed); }

// Start: a new board, score 0, the game runs.
void zumu_start()
{
    zumu::FillBoard(Game, [] { return std::rand(); });
    Game.Playing = 1;
    Game.Score = 0.0;
}

// Quit drops a running game: no end, no record.
void zumu_quit()
{
    Game.Playing = 0;
    zumu::ClearSelection(Game);
}

int zumu_playing() { return Game.Playing; }

// The preview for the cell under the pointer; a position off the board
// (c or r out of range) selects nothing. Returns the outcome: 0 nothing,
// 1 a group, 2 a ZUMU. When nothing is selected the end check runs and a
// game without a move stops (zumu_end_state says how it ended).
int zumu_hover(int c, int r)
{
    if (Game.Playing != 1) return 0;
    zumu::Outcome outcome = zumu::Outcome::Empty;
    if (c >= 0 && r >= 0 && c < zumu::Columns && r < zumu::Rows)
        outcome = zumu::SelectAt(Game, c, r);
    else
        zumu::ClearSelection(Game);
    if (Game.LinkCount == 0) {
        zumu::CheckEnd(Game);
        if (Game.EndState != 2) Game.Playing = 0;
    }
    return static_cast<int>(outcome);
}

// Clears the selection the last preview made; returns 1 when the board changed.
int zumu_release()
{
    if (Game.Playing != 1 || Game.LinkCount < 1) return 0;
    zumu::ScoreSelection(Game);
    zumu::RemoveSelection(Game);
    zumu::CloseEmptyColumns(Game);
    return 1;
}

// What the page reads back. Board and Marked are [column][row] grids of int.
int* zumu_board() { return &Game.Board[0][0]; }
const int* zumu_marked() { return &Game.Marked[0][0]; }
int zumu_link_count() { return Game.LinkCount; }
int zumu_kind_count(int k) { return k >= 1 && k <= zumu::Kinds ? Game.KindCount[k] : 0; }
double zumu_score() { return Game.Score; }
int zumu_end_state() { return Game.EndState; }

// For the tests: a game on the board written at zumu_board's address.
void zumu_play_laid_board()
{
    for (int& n : Game.KindCount) n = 0;
    for (const auto& column : Game.Board)
        for (int k : column) ++Game.KindCount[k];
    zumu::ClearSelection(Game);
    Game.Playing = 1;
    Game.Score = 0.0;
}

}  // extern "C"
