// The game core as the page calls it: one game, each input a function that
// returns what it changed, packed into an int, and readers of what to show.
// The page turns events into these calls and draws; the flow and the rules
// are the ones the desktop game plays through.
#include "rules/announce.h"
#include "rules/game.h"

#include <cstdlib>

namespace {

zumu::GameState Game;
int Laid[zumu::Columns][zumu::Rows];
zumu::CellNameText Name;
zumu::Change Last;  // the last input's, for what a screen reader is told of it
zumu::AnnouncementText Said;

// Bits 1 started, 2 board, 4 score, 8 counts, 16 cursor, 32 ended; bits 8-9
// the size field (0 leave it, 1 "0", 2 the group's size, 3 "ZUMU!").
int Packed(const zumu::Change& change)
{
    Last = change;
    return (change.Started ? 1 : 0) | (change.Board ? 2 : 0) | (change.Score ? 4 : 0) | (change.Counts ? 8 : 0) |
           (change.Cursor ? 16 : 0) | (change.Ended ? 32 : 0) | static_cast<int>(change.Size) << 8;
}

}  // namespace

extern "C" {

// Once, when the page starts.
void zumu_seed(unsigned seed) { std::srand(seed); }

int zumu_start() { return Packed(zumu::Start(Game, [] { return std::rand(); })); }
// For the tests: a game on the board written at zumu_laid's address.
int* zumu_laid() { return &Laid[0][0]; }
int zumu_start_laid() { return Packed(zumu::StartWith(Game, Laid)); }
int zumu_quit() { return Packed(zumu::Quit(Game)); }

int zumu_point(int c, int r) { return Packed(zumu::PointAt(Game, c, r)); }
int zumu_release() { return Packed(zumu::Release(Game)); }
int zumu_tap(int c, int r) { return Packed(zumu::TapAt(Game, c, r)); }
int zumu_focus(int shown) { return Packed(zumu::ShowCursor(Game, shown != 0)); }
// move: a CursorMove, 0 left, 1 right, 2 up, 3 down, 4 first column, 5 last
// column, 6 top row, 7 bottom row.
int zumu_key(int move)
{
    if (move < 0 || move > static_cast<int>(zumu::CursorMove::BottomRow)) return 0;
    return Packed(zumu::MoveCursor(Game, static_cast<zumu::CursorMove>(move)));
}
int zumu_select() { return Packed(zumu::SelectAtCursor(Game)); }

// What the page reads back. Board and Marked are [column][row] grids of int.
const int* zumu_board() { return &Game.Board[0][0]; }
const int* zumu_marked() { return &Game.Marked[0][0]; }
int zumu_link_count() { return Game.LinkCount; }
int zumu_kind_count(int k) { return k >= 1 && k <= zumu::Kinds ? Game.KindCount[k] : 0; }
double zumu_score() { return Game.Score; }
int zumu_end_state() { return Game.EndState; }
int zumu_playing() { return Game.Playing; }
int zumu_cursor() { return Game.Cursor.Shown ? Game.Cursor.C * zumu::Rows + Game.Cursor.R : -1; }
// The cursor's cell as a screen reader says it: UTF-8, ended by a zero byte.
const char* zumu_cursor_name()
{
    Name = zumu::CellName(Game, Game.Cursor.C, Game.Cursor.R);
    return Name.Utf8;
}
// What the last input did, as a screen reader is told (empty: nothing to tell).
const char* zumu_announcement()
{
    Said = zumu::Announcement(Game, Last);
    return Said.Utf8;
}

}  // extern "C"
