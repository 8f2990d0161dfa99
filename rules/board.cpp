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

void SearchGroup(GameState& g, int d, int k, int r, int c)
{
    // Neighbours in the fixed order down, left, up, right. After a step the
    // search goes on in the three directions that do not lead back.
    struct Step {
        int dir, dc, dr, next[3];
    };
    static constexpr Step steps[4] = {
        {1, 0, 1, {1, 2, 4}},   // down, then down, left, right
        {2, -1, 0, {2, 3, 1}},  // left, then left, up, down
        {3, 0, -1, {3, 4, 2}},  // up, then up, right, left
        {4, 1, 0, {4, 3, 1}},   // right, then right, up, down
    };
    for (const Step& s : steps) {
        if (d != 0 && d != s.dir) continue;
        const int nc = c + s.dc, nr = r + s.dr;
        if (nc < 0 || nc >= Columns || nr < 0 || nr >= Rows) continue;
        if (g.Board[nc][nr] != k || g.Marked[nc][nr] != 0) continue;
        g.Marked[nc][nr] = 1;
        g.Marked[c][r] = 1;
        ++g.LinkCount;
        for (int next : s.next) SearchGroup(g, next, k, nr, nc);
    }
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
    // Every adjacent pair is seen from its right or its lower member.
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
