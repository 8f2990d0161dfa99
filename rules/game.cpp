// The game's flow over the rules, for every front end: what each input does,
// and what it changed.
#include "rules/game.h"

#include <algorithm>
#include <cstdint>

namespace zumu {

namespace {

// The selection for (c, r), its size for the field, and the end check the
// game makes whenever a preview selects nothing.
void Preview(GameState& g, int c, int r, Change& change)
{
    Outcome outcome = Outcome::Empty;
    if (OnBoard(c, r))
        outcome = SelectAt(g, c, r);
    else
        ClearSelection(g);  // a drag off the board points at nothing
    change.Size = outcome == Outcome::Sequence ? SizeText::Zumu
                  : outcome == Outcome::Group  ? SizeText::Count
                                               : SizeText::Zero;
    change.Board = true;
    if (g.LinkCount != 0) return;
    CheckEnd(g);
    if (g.EndState == 2) return;
    // No move left: the board freezes until the next Start.
    g.Playing = 0;
    change.Ended = true;
}

// A deliberate look at the cursor's cell (a key, the focus coming, a tap):
// it previews at once, with no arming movement first.
void PreviewCursor(GameState& g, Change& change)
{
    g.Ready = 1;
    if (g.Playing == 1) Preview(g, g.Cursor.C, g.Cursor.R, change);
}

void MoveCursorTo(GameState& g, int c, int r, Change& change)
{
    if (g.Cursor.C == c && g.Cursor.R == r) return;
    g.Cursor.C = c;
    g.Cursor.R = r;
    change.Cursor = true;
}

Change Begin(GameState& g)
{
    Change change;
    change.Started = change.Board = change.Score = change.Counts = true;
    change.Size = SizeText::Zero;
    g.Playing = 1;
    g.Score = 0.0;
    // With the keyboard on the board, the new board's cursor cell is shown at once.
    if (g.Cursor.Shown) {
        change.Cursor = true;
        PreviewCursor(g, change);
    }
    return change;
}

}  // namespace

Change Start(GameState& g, const std::function<int()>& random)
{
    FillBoard(g, random);
    return Begin(g);
}

Change StartWith(GameState& g, const int (&board)[Columns][Rows])
{
    for (int& n : g.KindCount) n = 0;
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
            const int k = board[c][r] >= KindZ && board[c][r] <= Kinds ? board[c][r] : Empty;
            g.Board[c][r] = k;
            if (k != Empty) ++g.KindCount[k];
        }
    }
    ClearSelection(g);
    return Begin(g);
}

Change Quit(GameState& g)
{
    g.Playing = 0;
    ClearSelection(g);
    return {};
}

Change PointAt(GameState& g, int c, int r)
{
    Change change;
    if (OnBoard(c, r)) MoveCursorTo(g, c, r, change);
    if (g.Playing == 1 && g.Ready == 1) Preview(g, c, r, change);
    g.Ready = 1;
    return change;
}

Change Release(GameState& g)
{
    Change change;
    g.Ready = 1;
    if (g.Playing != 1 || g.LinkCount < 1) return change;
    change.Cleared = g.LinkCount;
    const double before = g.Score;
    ScoreSelection(g);
    change.Gained = g.Score - before;
    RemoveSelection(g);
    CloseEmptyColumns(g);
    change.Score = change.Counts = change.Board = true;
    return change;
}

Change TapAt(GameState& g, int c, int r)
{
    if (!OnBoard(c, r)) return {};
    if (g.Playing == 1 && g.LinkCount > 0 && g.Marked[c][r] != 0) return Release(g);
    Change change;
    MoveCursorTo(g, c, r, change);
    PreviewCursor(g, change);
    return change;
}

Change ShowCursor(GameState& g, bool shown)
{
    Change change;
    if (g.Cursor.Shown != shown) {
        g.Cursor.Shown = shown;
        change.Cursor = true;
    }
    if (shown) PreviewCursor(g, change);
    return change;
}

Change MoveCursor(GameState& g, CursorMove move)
{
    int c = g.Cursor.C, r = g.Cursor.R;
    switch (move) {
    case CursorMove::Left: c = std::max(c - 1, 0); break;
    case CursorMove::Right: c = std::min(c + 1, Columns - 1); break;
    case CursorMove::Up: r = std::max(r - 1, 0); break;
    case CursorMove::Down: r = std::min(r + 1, Rows - 1); break;
    case CursorMove::FirstColumn: c = 0; break;
    case CursorMove::LastColumn: c = Columns - 1; break;
    case CursorMove::TopRow: r = 0; break;
    case CursorMove::BottomRow: r = Rows - 1; break;
    }
    Change change;
    MoveCursorTo(g, c, r, change);
    change.Held = !change.Cursor;
    PreviewCursor(g, change);
    return change;
}

Change SelectAtCursor(GameState& g)
{
    Change change = Release(g);
    if (change.Board) PreviewCursor(g, change);
    return change;
}

namespace {

// The snapshot's first word: a text of another version or of anything else
// holds no game.
constexpr std::string_view SnapshotTag = "zumu-game-1";
// Scores are whole numbers a double holds exactly.
constexpr std::uint64_t MaxScore = std::uint64_t{1} << 53;

// Reads one space-ended decimal number of at most 16 digits from text at at.
bool ReadNumber(std::string_view text, size_t& at, std::uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 16)
        value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    if (at == start || at >= text.size() || text[at] != ' ') return false;
    ++at;
    return true;
}

// Tiles rest on the bottom row and on each other, and the columns on the left.
bool Settled(const int (&board)[Columns][Rows])
{
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r + 1 < Rows; ++r)
            if (board[c][r] != Empty && board[c][r + 1] == Empty) return false;
        if (c > 0 && board[c - 1][Rows - 1] == Empty && board[c][Rows - 1] != Empty) return false;
    }
    return true;
}

}  // namespace

GameSnapshot Snapshot(const GameState& g, int sizeShown)
{
    GameSnapshot snapshot;
    if (g.Playing != 1 || sizeShown < -1 || sizeShown > Columns * Rows) return snapshot;
    snapshot += SnapshotTag;
    snapshot += ' ';
    for (const auto& column : g.Board)
        for (int k : column) snapshot += static_cast<char>('0' + (k >= Empty && k <= Kinds ? k : Empty));
    snapshot += ' ';
    for (const auto& column : g.Marked)
        for (int m : column) snapshot += m ? '1' : '0';
    snapshot += ' ';
    for (const auto n : {static_cast<std::uint64_t>(g.LinkCount), static_cast<std::uint64_t>(g.Score),
                         static_cast<std::uint64_t>(g.EndState), static_cast<std::uint64_t>(g.Cursor.C),
                         static_cast<std::uint64_t>(g.Cursor.R), static_cast<std::uint64_t>(sizeShown + 1)})
        snapshot.AddNumber(n) += ' ';
    return snapshot;
}

Change Resume(GameState& g, std::string_view text, int& sizeShown)
{
    if (text.size() <= SnapshotTag.size() || text.substr(0, SnapshotTag.size()) != SnapshotTag ||
        text[SnapshotTag.size()] != ' ')
        return {};
    GameState next;
    size_t at = SnapshotTag.size() + 1;
    auto readCells = [&text, &at](int (&grid)[Columns][Rows], int highest) {
        if (text.size() < at + Columns * Rows + 1) return false;
        for (auto& column : grid)
            for (int& cell : column) {
                const char ch = text[at++];
                if (ch < '0' || ch > '0' + highest) return false;
                cell = ch - '0';
            }
        return text[at++] == ' ';
    };
    if (!readCells(next.Board, Kinds) || !readCells(next.Marked, 1)) return {};
    std::uint64_t link = 0, score = 0, endState = 0, c = 0, r = 0, size = 0;
    if (!ReadNumber(text, at, link) || !ReadNumber(text, at, score) || !ReadNumber(text, at, endState) ||
        !ReadNumber(text, at, c) || !ReadNumber(text, at, r) || !ReadNumber(text, at, size) || at != text.size())
        return {};
    if (score > MaxScore || endState > 2 || c >= Columns || r >= Rows || size > Columns * Rows + 1 ||
        !Settled(next.Board))
        return {};
    // The selection must be what a preview of one of its cells selects.
    bool found = link == 0;
    for (int mc = 0; mc < Columns && !found; ++mc)
        for (int mr = 0; mr < Rows && !found; ++mr) {
            if (next.Marked[mc][mr] == 0) continue;
            GameState probe = next;
            SelectAt(probe, mc, mr);
            found = probe.LinkCount == static_cast<int>(link) &&
                    std::equal(&probe.Marked[0][0], &probe.Marked[0][0] + Columns * Rows, &next.Marked[0][0]);
        }
    if (!found) return {};
    if (link == 0)
        for (const auto& column : next.Marked)
            for (int m : column)
                if (m) return {};
    for (const auto& column : next.Board)
        for (int k : column)
            if (k != Empty) ++next.KindCount[k];
    next.LinkCount = static_cast<int>(link);
    next.Score = static_cast<double>(score);
    next.EndState = static_cast<int>(endState);
    next.Playing = 1;
    next.Ready = 0;
    next.Cursor = {static_cast<int>(c), static_cast<int>(r), g.Cursor.Shown};
    g = next;
    sizeShown = static_cast<int>(size) - 1;
    Change change;
    change.Started = change.Board = change.Score = change.Counts = change.Cursor = true;
    return change;
}

CellNameText CellName(const GameState& g, int c, int r)
{
    static constexpr const char* KindNames[] = {"空き", "Z", "緑のU", "M", "橙のU"};
    CellNameText name;
    if (!OnBoard(c, r)) return name;
    const int k = g.Board[c][r];
    name += KindNames[k >= Empty && k <= Kinds ? k : Empty];
    name += "、";
    name.AddNumber(static_cast<std::uint64_t>(c + 1)) += "列 ";
    name.AddNumber(static_cast<std::uint64_t>(r + 1)) += "行";
    if (g.Playing != 1 || k == Empty) return name;
    // Asked of a copy: a screen reader's question must not change the selection.
    GameState probe = g;
    if (SelectAt(probe, c, r) == Outcome::Sequence)
        name += "、ZUMU!";
    else
        (name += "、").AddNumber(static_cast<std::uint64_t>(probe.LinkCount + 1)) += " 個";
    return name;
}

}  // namespace zumu
