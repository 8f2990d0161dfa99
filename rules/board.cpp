// The rules of the game: dealing, selecting, clearing and the end check.
#include "rules/board.h"

#include <cmath>

namespace zumu {

namespace {

bool IsU(int kind) { return kind == KindU1 || kind == KindU2; }

// U, M, U with the two U in different colours: the tail of a ZUMU after its Z.
bool IsUmuTail(int u1, int m, int u2) { return IsU(u1) && m == KindM && IsU(u2) && u1 != u2; }

bool AcrossFrom(const GameState& g, int c, int r)
{
    return c <= Columns - 4 && g.Board[c][r] == KindZ &&
           IsUmuTail(g.Board[c + 1][r], g.Board[c + 2][r], g.Board[c + 3][r]);
}

// Only the tail is tested here: the across case has already checked the Z.
bool DownTailFrom(const GameState& g, int c, int r)
{
    return r <= Rows - 4 && IsUmuTail(g.Board[c][r + 1], g.Board[c][r + 2], g.Board[c][r + 3]);
}

}  // namespace

void ClearSelection(GameState& g)
{
    g.LinkCount = 0;
    for (auto& column : g.Marked)
        for (int& m : column) m = 0;
}

void FillBoard(GameState& g, const std::function<int()>& random,
               const std::function<void(int, int, int)>& drawCell)
{
    for (int& n : g.KindCount) n = 0;
    g.LinkCount = 0;
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
            g.Marked[c][r] = 0;
            const int k = random() % Kinds + 1;
            g.Board[c][r] = k;
            ++g.KindCount[k];
            if (drawCell) drawCell(c, r, k);
        }
    }
}

Outcome SelectAt(GameState& g, int c, int r)
{
    ClearSelection(g);
    if (AcrossFrom(g, c, r)) {
        for (int i = 0; i < 4; ++i) g.Marked[c + i][r] = 1;
        g.LinkCount = SingleSequence;
        if (DownTailFrom(g, c, r)) {
            for (int i = 1; i < 4; ++i) g.Marked[c][r + i] = 1;
            g.LinkCount = DoubleSequence;
        }
        return Outcome::Sequence;
    }
    if (g.Board[c][r] == KindZ && DownTailFrom(g, c, r)) {
        for (int i = 0; i < 4; ++i) g.Marked[c][r + i] = 1;
        g.LinkCount = SingleSequence;
        return Outcome::Sequence;
    }
    if (g.Board[c][r] != Empty) {
        SearchGroup(g, 0, g.Board[c][r], r, c);
        return Outcome::Group;
    }
    return Outcome::Empty;
}

namespace {

// Directions of the group search.
enum Direction { All = 0, Down = 1, Left = 2, Up = 3, Right = 4 };

// One step of the group search: looks at the neighbour in direction Dir and,
// when it is an unmarked tile of kind k, marks it and goes on from there in
// the three directions that do not lead back. Each direction is its own
// instance, so the hover path pays for no loop or table per step.
template <Direction Dir>
void Look(GameState& g, int k, int r, int c)
{
    constexpr int dc = Dir == Left ? -1 : Dir == Right ? 1 : 0;
    constexpr int dr = Dir == Up ? -1 : Dir == Down ? 1 : 0;
    const int nc = c + dc, nr = r + dr;
    if (nc < 0 || nc >= Columns || nr < 0 || nr >= Rows) return;
    if (g.Board[nc][nr] != k || g.Marked[nc][nr] != 0) return;
    g.Marked[nc][nr] = 1;
    g.Marked[c][r] = 1;
    ++g.LinkCount;
    if constexpr (Dir == Down) {
        Look<Down>(g, k, nr, nc), Look<Left>(g, k, nr, nc), Look<Right>(g, k, nr, nc);
    } else if constexpr (Dir == Left) {
        Look<Left>(g, k, nr, nc), Look<Up>(g, k, nr, nc), Look<Down>(g, k, nr, nc);
    } else if constexpr (Dir == Up) {
        Look<Up>(g, k, nr, nc), Look<Right>(g, k, nr, nc), Look<Left>(g, k, nr, nc);
    } else {
        Look<Right>(g, k, nr, nc), Look<Up>(g, k, nr, nc), Look<Down>(g, k, nr, nc);
    }
}

}  // namespace

void SearchGroup(GameState& g, int d, int k, int r, int c)
{
    // Neighbours in the fixed order down, left, up, right.
    if (d == All || d == Down) Look<Down>(g, k, r, c);
    if (d == All || d == Left) Look<Left>(g, k, r, c);
    if (d == All || d == Up) Look<Up>(g, k, r, c);
    if (d == All || d == Right) Look<Right>(g, k, r, c);
}

void ScoreSelection(GameState& g)
{
    g.Score += 2.0 * std::pow(static_cast<double>(g.LinkCount), 5.0);
}

void RemoveSelection(GameState& g)
{
    // Top-down, so that marks falling with their tiles are still reached once.
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
            if (g.Marked[c][r] != 1) continue;
            const int k = g.Board[c][r];
            if (k >= KindZ && k <= Kinds) --g.KindCount[k];
            for (int m = r; m >= 1; --m) {
                g.Marked[c][m] = g.Marked[c][m - 1];
                g.Board[c][m] = g.Board[c][m - 1];
            }
            g.Marked[c][0] = 0;
            g.Board[c][0] = Empty;
        }
    }
    g.LinkCount = 0;
}

void CloseEmptyColumns(GameState& g)
{
    // Right to left, so a run of several empty columns closes in one pass.
    for (int c = Columns - 2; c >= 0; --c) {
        if (g.Board[c][Rows - 1] != Empty) continue;
        for (int m = c; m < Columns - 1; ++m)
            for (int r = 0; r < Rows; ++r) g.Board[m][r] = g.Board[m + 1][r];
        for (int r = 0; r < Rows; ++r) g.Board[Columns - 1][r] = Empty;
    }
}

void CheckEnd(GameState& g)
{
    // Each tile looks left, up and right: a pair side by side is seen from
    // both members, one above the other from the lower one.
    g.EndState = 0;
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
            const int k = g.Board[c][r];
            if (k == Empty) continue;
            g.EndState = 1;
            if ((c > 0 && g.Board[c - 1][r] == k) || (r > 0 && g.Board[c][r - 1] == k) ||
                (c < Columns - 1 && g.Board[c + 1][r] == k)) {
                g.EndState = 2;
                return;
            }
        }
    }
}

}  // namespace zumu
