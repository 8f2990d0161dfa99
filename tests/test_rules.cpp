// Tests of the game rules: dealing a board, selecting a group or a ZUMU,
// clearing it, and the end-of-game check. Boards are written as pictures.
#include "boardpicture.h"
#include "rules/board.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zumu;

using boardpicture::FromPicture;
using boardpicture::LetterOf;
using boardpicture::Picture;
using boardpicture::Placed;

std::array<int, Kinds + 1> CountKinds(const GameState& g)
{
    std::array<int, Kinds + 1> n{};
    for (const auto& column : g.Board)
        for (int k : column)
            if (k >= KindZ && k <= Kinds) ++n[k];
    return n;
}

// The whole board, one line per row; marked cells shown in a second panel.
std::string BoardText(const GameState& g, bool withMarks = false)
{
    std::string s;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) s += LetterOf(g.Board[c][r]);
        if (withMarks) {
            s += "   ";
            for (int c = 0; c < Columns; ++c) s += g.Marked[c][r] ? 'x' : '.';
        }
        s += '\n';
    }
    return s;
}

std::string Show(const GameState& g)
{
    // Appended, not "\n" + text: GCC 12 at -O3 warns (-Wrestrict) about the
    // insert that operator+ does.
    std::string s = "\n";
    s += BoardText(g, true);
    return s;
}

std::string MarksText(const GameState& g)
{
    std::string s;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) s += g.Marked[c][r] ? 'x' : '.';
        s += '\n';
    }
    return s;
}

// Marks drawn as a picture ('x' marked), placed as boards are.
std::string MarksText(const Picture& p)
{
    std::string s;
    for (const std::string& line : Placed(p)) s += line + '\n';
    return s;
}

void MarkEverything(GameState& g, int linkCount)
{
    for (auto& column : g.Marked)
        for (int& m : column) m = 1;
    g.LinkCount = linkCount;
}

// ---------------------------------------------------------------------------
// Independent models of the rules, used by the randomized play-through.

// Laid out like GameState::Marked, 1 where marked.
using Marks = std::array<std::array<int, Rows>, Columns>;

bool IsU(int k) { return k == KindU1 || k == KindU2; }

bool UmuTail(int a, int b, int c) { return IsU(a) && b == KindM && IsU(c) && a != c; }

// What a click on (c, r) should select: the cells and LinkCount.
std::pair<Marks, int> ExpectedSelection(const GameState& g, int c, int r)
{
    Marks m{};
    const auto& b = g.Board;
    const bool across = b[c][r] == KindZ && c + 3 < Columns && UmuTail(b[c + 1][r], b[c + 2][r], b[c + 3][r]);
    const bool down = b[c][r] == KindZ && r + 3 < Rows && UmuTail(b[c][r + 1], b[c][r + 2], b[c][r + 3]);
    if (across || down) {
        for (int i = 0; i < 4; ++i) {
            if (across) m[c + i][r] = 1;
            if (down) m[c][r + i] = 1;
        }
        return {m, across && down ? DoubleSequence : SingleSequence};
    }
    if (b[c][r] == Empty) return {m, 0};
    // Breadth-first flood fill over same-kind orthogonal neighbours.
    std::array<std::pair<int, int>, std::size_t{Columns} * Rows> queue;
    int size = 0;
    queue[size++] = {c, r};
    m[c][r] = 1;
    for (int i = 0; i < size; ++i) {
        const auto [qc, qr] = queue[i];
        const int nb[4][2] = {{qc + 1, qr}, {qc - 1, qr}, {qc, qr + 1}, {qc, qr - 1}};
        for (const auto& [nc, nr] : nb) {
            if (nc < 0 || nc >= Columns || nr < 0 || nr >= Rows) continue;
            if (m[nc][nr] || b[nc][nr] != b[c][r]) continue;
            m[nc][nr] = 1;
            queue[size++] = {nc, nr};
        }
    }
    if (size == 1) m[c][r] = 0;  // a lone tile selects nothing
    return {m, size - 1};
}

// The board after the marked tiles go: each column keeps its other tiles in
// order at the bottom, and empty columns drop out.
GameState ExpectedAfterClear(const GameState& g)
{
    GameState out;
    int to = 0;
    for (int c = 0; c < Columns; ++c) {
        int kept[Rows], n = 0;
        for (int r = 0; r < Rows; ++r)
            if (g.Board[c][r] != Empty && !g.Marked[c][r]) kept[n++] = g.Board[c][r];
        if (n == 0) continue;
        for (int i = 0; i < n; ++i) out.Board[to][Rows - n + i] = kept[i];
        ++to;
    }
    return out;
}

bool HasSameKindPair(const GameState& g)
{
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r) {
            const int k = g.Board[c][r];
            if (k == Empty) continue;
            if (c + 1 < Columns && g.Board[c + 1][r] == k) return true;
            if (r + 1 < Rows && g.Board[c][r + 1] == k) return true;
        }
    return false;
}

// The invariants that hold between moves.
::testing::AssertionResult Tidy(const GameState& g)
{
    bool seenEmptyColumn = false;
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r + 1 < Rows; ++r)
            if (g.Board[c][r] != Empty && g.Board[c][r + 1] == Empty)
                return ::testing::AssertionFailure() << "hole below a tile in column " << c << Show(g);
        const bool empty = g.Board[c][Rows - 1] == Empty;
        if (!empty && seenEmptyColumn)
            return ::testing::AssertionFailure() << "tiles right of an empty column at " << c << Show(g);
        seenEmptyColumn |= empty;
    }
    const auto n = CountKinds(g);
    for (int k = KindZ; k <= Kinds; ++k)
        if (g.KindCount[k] != n[k])
            return ::testing::AssertionFailure()
                   << "KindCount[" << k << "] is " << g.KindCount[k] << ", board holds " << n[k] << Show(g);
    for (const auto& column : g.Marked)
        for (int m : column)
            if (m != 0) return ::testing::AssertionFailure() << "a mark is left" << Show(g);
    if (g.LinkCount != 0) return ::testing::AssertionFailure() << "LinkCount " << g.LinkCount << " left";
    return ::testing::AssertionSuccess();
}

void Clear(GameState& g)
{
    ScoreSelection(g);
    RemoveSelection(g);
    CloseEmptyColumns(g);
}

// ---------------------------------------------------------------------------
// Dealing

TEST(FillBoard, DealsColumnByColumnTopToBottomAndForgetsTheLastGame)
{
    GameState g = FromPicture({"ZZ", "uu"});
    MarkEverything(g, 7);
    for (int k = KindZ; k <= Kinds; ++k) g.KindCount[k] = 99;

    // A source whose values leave every remainder mod 4, large and small.
    int calls = 0;
    const auto value = [](int i) { return (i * 7919 + i * i * 31) % 2147483 + 1000000 * (i % 3); };
    const auto random = [&] { return value(calls++); };

    std::vector<std::array<int, 3>> drawn;
    FillBoard(g, random, [&](int c, int r, int kind) {
        EXPECT_EQ(g.Board[c][r], kind) << "drawn before it was stored, at " << c << "," << r;
        drawn.push_back({c, r, kind});
    });

    ASSERT_EQ(calls, Columns * Rows);
    ASSERT_EQ(drawn.size(), size_t(Columns * Rows));
    int i = 0;
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r, ++i) {
            const int kind = value(i) % 4 + 1;
            ASSERT_EQ(g.Board[c][r], kind) << "cell " << c << "," << r;
            ASSERT_EQ(drawn[i], (std::array<int, 3>{c, r, kind})) << "draw number " << i;
        }
    EXPECT_EQ(MarksText(g), MarksText(Picture{}));
    EXPECT_EQ(g.LinkCount, 0);
    const auto n = CountKinds(g);
    int total = 0;
    for (int k = KindZ; k <= Kinds; ++k) {
        EXPECT_EQ(g.KindCount[k], n[k]) << "kind " << k;
        total += g.KindCount[k];
    }
    EXPECT_EQ(total, Columns * Rows);
    EXPECT_TRUE(Tidy(g));
}

TEST(FillBoard, WorksWithoutADrawCallback)
{
    GameState g;
    FillBoard(g, [] { return 3; });  // always the orange U
    EXPECT_EQ(g.KindCount[KindU2], Columns * Rows);
    EXPECT_EQ(g.Board[Columns - 1][Rows - 1], KindU2);
}

// ---------------------------------------------------------------------------
// Selection

struct SelectCase {
    const char* name;
    Picture board;
    int x, y;  // the pointed cell, in picture coordinates
    Outcome outcome;
    int linkCount;
    Picture marks;  // 'x' where the selection lies; as tall as the board, or empty
};

void PrintTo(const SelectCase& t, std::ostream* os) { *os << t.name; }

class Selection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Selection, MarksExactlyWhatAClickWouldClear)
{
    const SelectCase& t = GetParam();
    ASSERT_TRUE(t.marks.empty() || t.marks.size() == t.board.size()) << "marks picture of another height";
    GameState g = FromPicture(t.board);
    const int c = t.x, r = Rows - static_cast<int>(t.board.size()) + t.y;
    const GameState before = g;
    MarkEverything(g, 77);  // a stale selection from an earlier hover

    EXPECT_EQ(SelectAt(g, c, r), t.outcome);
    EXPECT_EQ(g.LinkCount, t.linkCount);
    EXPECT_EQ(MarksText(g), MarksText(t.marks)) << Show(g);
    EXPECT_EQ(BoardText(g), BoardText(before)) << "selection must not touch the board";
}

// The pointed cell is given as {x, y} within the picture.
const SelectCase selectCases[] = {
    {"TwoAdjacent", {"uo", "MM"}, 1, 1, Outcome::Group, 1, {"..", "xx"}},
    {"LoneTile", {"uM", "Mu"}, 0, 0, Outcome::Group, 0, {}},
    {"EmptyCell", {".u", "ZZ"}, 0, 0, Outcome::Empty, 0, {}},
    {"LShapeFromItsFoot",
     {"Zo..",
      "ZM..",
      "ZZZM"},
     2, 2, Outcome::Group, 4,
     {"x...",
      "x...",
      "xxx."}},
    {"RingAroundOtherTiles",
     {"uuuu",
      "uMMu",
      "uuuu"},
     2, 2, Outcome::Group, 9,
     {"xxxx",
      "x..x",
      "xxxx"}},
    {"CombFromATooth",
     {"oMoMo",
      "oMoMo",
      "ooooo"},
     0, 0, Outcome::Group, 10,
     {"x.x.x",
      "x.x.x",
      "xxxxx"}},
    // The search must turn down, right, up, left and down again to get out.
    {"SpiralFromItsCentre",
     {"MMMMM",
      "MoooM",
      "MoMoM",
      "MoMoM",
      "MoMMM"},
     2, 2, Outcome::Group, 16,
     {"xxxxx",
      "x...x",
      "x.x.x",
      "x.x.x",
      "x.xxx"}},
    {"SnakeBetweenTheSpiral",
     {"MMMMM",
      "MoooM",
      "MoMoM",
      "MoMoM",
      "MoMMM"},
     1, 4, Outcome::Group, 7,
     {".....",
      ".xxx.",
      ".x.x.",
      ".x.x.",
      ".x..."}},
    {"WholeColumnPair", {"u", "u"}, 0, 0, Outcome::Group, 1, {"x", "x"}},
    {"ZumuAcross", {"ZuMo"}, 0, 0, Outcome::Sequence, SingleSequence, {"xxxx"}},
    {"ZumuAcrossOrangeFirst", {"ZoMu", "uZZo"}, 0, 0, Outcome::Sequence, SingleSequence, {"xxxx", "...."}},
    {"ZumuDown", {"Z", "u", "M", "o"}, 0, 0, Outcome::Sequence, SingleSequence, {"x", "x", "x", "x"}},
    {"ZumuAcrossAndDown",
     {"ZuMo",
      "oMuZ",
      "MZoM",
      "uoMu"},
     0, 0, Outcome::Sequence, DoubleSequence,
     {"xxxx",
      "x...",
      "x...",
      "x..."}},
    // The pointed Z belongs to a group of three Z, but the sequence wins.
    {"SequenceBeatsTheZGroup",
     {"Z...",
      "ZuMo",
      "ZMZM"},
     0, 1, Outcome::Sequence, SingleSequence,
     {"....",
      "xxxx",
      "...."}},
    {"DownSequenceBeatsTheZGroup",
     {"ZZ",
      "uM",
      "MZ",
      "oM"},
     0, 0, Outcome::Sequence, SingleSequence,
     {"x.", "x.", "x.", "x."}},
    {"TwoGreenUAcrossIsNoSequence", {"ZuMu", "ZMZM"}, 0, 0, Outcome::Group, 1, {"x...", "x..."}},
    {"TwoOrangeUDownIsNoSequence",
     {"ZZ",
      "oM",
      "Mu",
      "ou"},
     0, 0, Outcome::Group, 1,
     {"xx", "..", "..", ".."}},
    {"UOfASequenceSelectsItsOwnGroup", {"ZuMo", "ouMZ"}, 1, 0, Outcome::Group, 1, {".x..", ".x.."}},
    {"MOfASequenceSelectsItsOwnGroup", {"ZuMo", "ouMZ"}, 2, 0, Outcome::Group, 1, {"..x.", "..x."}},
    {"LastUOfASequenceAloneSelectsNothing", {"ZuMo", "ouMZ"}, 3, 0, Outcome::Group, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Selection, ::testing::ValuesIn(selectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sequence needs all four cells on the board: the across test stops at
// column 21, the down test at row 10. A Z left without a sequence is lone here.
TEST(Selection, SequencesAtTheBoardEdges)
{
    const struct {
        bool across;
        int at;  // column of the Z across (row 13), row of the Z down (column 0)
        bool sequence;
    } cases[] = {
        {true, 0, true},   {true, 21, true},   {true, 22, false},  {true, 23, false},
        {true, 24, false}, {false, 0, true},   {false, 10, true},  {false, 11, false},
        {false, 12, false}, {false, 13, false},
    };
    const int zumu[4] = {KindZ, KindU1, KindM, KindU2};
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.across ? "across from column " : "down from row ") + std::to_string(t.at));
        GameState g;
        for (int i = 0; i < 4 && t.at + i < (t.across ? Columns : Rows); ++i)
            (t.across ? g.Board[t.at + i][Rows - 1] : g.Board[0][t.at + i]) = zumu[i];
        // Where a down test that ran past row 13 would read on into the next
        // column: an orange U there would complete a false sequence.
        if (!t.across) g.Board[1][0] = KindU2;
        const int c = t.across ? t.at : 0, r = t.across ? Rows - 1 : t.at;

        const Outcome o = SelectAt(g, c, r);
        EXPECT_EQ(o, t.sequence ? Outcome::Sequence : Outcome::Group) << Show(g);
        EXPECT_EQ(g.LinkCount, t.sequence ? SingleSequence : 0) << Show(g);
        EXPECT_EQ(g.Marked[c][r], t.sequence ? 1 : 0) << Show(g);
    }
}

TEST(Selection, ABoardOfOneKindIsOneGroupOf350)
{
    GameState g;
    for (auto& column : g.Board)
        for (int& k : column) k = KindM;
    for (const auto& [c, r] : {std::pair{12, 7}, std::pair{0, 0}, std::pair{Columns - 1, Rows - 1}}) {
        SelectAt(g, c, r);
        EXPECT_EQ(g.LinkCount, Columns * Rows - 1);
        EXPECT_EQ(MarksText(g), MarksText(Picture(Rows, std::string(Columns, 'x'))));
    }
}

// ---------------------------------------------------------------------------
// Clearing

TEST(ScoreSelection, AddsTwiceTheFifthPowerOfLinkCount)
{
    const struct {
        int linkCount;
        double worth;
    } cases[] = {
        {0, 0},         {1, 2},     {2, 64},    {3, 486},  {4, 2048},           {5, 6250},
        {9, 118098},    {99, 19019800998.0},    {SingleSequence, 2e10},         {DoubleSequence, 6.4e11},
        {349, 10355167553498.0},  // a board of one kind
    };
    for (const auto& t : cases) {
        SCOPED_TRACE("LinkCount " + std::to_string(t.linkCount));
        GameState g;
        g.Score = 1000;
        g.LinkCount = t.linkCount;
        ScoreSelection(g);
        EXPECT_EQ(g.Score, 1000 + t.worth);
    }
    // Whole numbers this size are exact in a double: the sum is exact too.
    GameState g;
    for (int link : {1, SingleSequence, DoubleSequence, 2}) {
        g.LinkCount = link;
        ScoreSelection(g);
    }
    EXPECT_EQ(g.Score, 660000000066.0);
}

struct ClearCase {
    const char* name;
    Picture board;
    int x, y;  // the pointed cell, in picture coordinates
    Picture after;
};

void PrintTo(const ClearCase& t, std::ostream* os) { *os << t.name; }

class Clearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(Clearing, RemovesTheSelectionLetsTilesFallAndClosesColumns)
{
    const ClearCase& t = GetParam();
    GameState g = FromPicture(t.board);
    SelectAt(g, t.x, Rows - static_cast<int>(t.board.size()) + t.y);
    ASSERT_GE(g.LinkCount, 1) << Show(g);

    RemoveSelection(g);
    CloseEmptyColumns(g);
    EXPECT_EQ(BoardText(g), BoardText(FromPicture(t.after)));
    EXPECT_TRUE(Tidy(g));
}

const ClearCase clearCases[] = {
    {"LowerTwoOfThreeLetTheTopFall", {"M", "u", "u"}, 0, 2, {"M"}},
    // Marks above and below an unmarked tile in one column.
    {"GroupAroundATile",
     {"ZZM",
      "uZo",
      "ZZM"},
     0, 0,
     {".M",
      ".o",
      "uM"}},
    {"ZumuAcrossAtTheBottom",
     {"MZZu",
      "ZuMo"},
     0, 1,
     {"MZZu"}},
    // Column 0 goes whole, so the rest moves one place left.
    {"ZumuAcrossAndDown",
     {"ZuMo",
      "oMuZ",
      "MZoM",
      "uoMu"},
     0, 0,
     {"MuZ",
      "ZoM",
      "oMu"}},
    // Column 24 held a tile and must be empty afterwards.
    {"WholeColumnAcrossTheFullWidth",
     {"u........................",
      "uZMZMZMZMZMZMZMZMZMZMZMZM"},
     0, 1,
     {"ZMZMZMZMZMZMZMZMZMZMZMZM."}},
    {"TwoAdjacentColumns", {"ZooMZMZMZMZMZMZMZMZMZMZMZ"}, 1, 0, {"ZMZMZMZMZMZMZMZMZMZMZMZ.."}},
    {"TwoColumnsApart",
     {".M..",
      "uuuZ"},
     0, 1,
     {"MZ"}},
    // Column 23 empties while column 24 still holds a tile.
    {"SecondToLastColumn",
     {".......................o.",
      "ZMZMZMZMZMZMZMZMZMZMZMZoM"},
     23, 1,
     {"ZMZMZMZMZMZMZMZMZMZMZMZM"}},
    {"LastColumnsAtTheRightEdge",
     {"ZMZMZMZMZMZMZMZMZMZMZMZoo"},
     23, 0,
     {"ZMZMZMZMZMZMZMZMZMZMZMZ"}},
    {"TheLastTiles", {"oo"}, 0, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Clearing, ::testing::ValuesIn(clearCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After a clearing the selection is used up: clearing again, as a second
// release without a new hover would, changes nothing.
TEST(Clearing, ASecondClearingWithoutANewSelectionChangesNothing)
{
    GameState g = FromPicture({"oZ", "uu", "Mo"});
    SelectAt(g, 0, Rows - 2);
    Clear(g);
    ASSERT_EQ(g.Score, 2);
    const GameState after = g;

    Clear(g);
    EXPECT_EQ(g.Score, 2);
    EXPECT_EQ(BoardText(g, true), BoardText(after, true));
    EXPECT_TRUE(Tidy(g));

    SelectAt(g, 0, Rows - 1);  // a lone tile: nothing marked
    RemoveSelection(g);
    EXPECT_EQ(BoardText(g, true), BoardText(after, true));
    EXPECT_TRUE(Tidy(g));
}

// ---------------------------------------------------------------------------
// End of game

struct EndCase {
    const char* name;
    Picture board;
    int endState;
};

void PrintTo(const EndCase& t, std::ostream* os) { *os << t.name; }

class EndCheck : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndCheck, FindsAnySameKindPair)
{
    GameState g = FromPicture(GetParam().board);
    g.EndState = 9;
    CheckEnd(g);
    EXPECT_EQ(g.EndState, GetParam().endState) << Show(g);
}

const EndCase endCases[] = {
    {"EmptyBoard", {}, 0},
    {"SingleTile", {"Z"}, 1},
    {"SingleTileInTheLastColumn", {"........................o"}, 1},
    {"VerticalPair", {"u", "u"}, 2},
    {"HorizontalPairInTheBottomRow", {"ZuZ", "oMM"}, 2},
    // ZUMU sequences are not moves.
    {"OnlyZumuSequences", {"ZuMo", "oMuZ", "MZoM", "uoMu"}, 1},
    {"PairAtTheRightEdge", {"ZMZMZMZMZMZMZMZMZMZMZMZoo"}, 2},
    {"VerticalPairAtTheRightEdge", {"........................o", "ZMZMZMZMZMZMZMZMZMZMZMZMo"}, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, EndCheck, ::testing::ValuesIn(endCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full checkerboard of Z and green U has no move; changing any one cell
// makes pairs with its neighbours, wherever the cell lies.
TEST(EndCheck, FullCheckerboard)
{
    GameState g;
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r) g.Board[c][r] = (c + r) % 2 ? KindU1 : KindZ;
    CheckEnd(g);
    EXPECT_EQ(g.EndState, 1);

    for (const auto& [c, r] : {std::pair{0, 0}, std::pair{Columns - 1, 0}, std::pair{0, Rows - 1},
                               std::pair{Columns - 1, Rows - 1}, std::pair{12, 7}}) {
        SCOPED_TRACE("changed cell " + std::to_string(c) + "," + std::to_string(r));
        GameState h = g;
        h.Board[c][r] = KindZ + KindU1 - h.Board[c][r];
        CheckEnd(h);
        EXPECT_EQ(h.EndState, 2);
    }
}

// ---------------------------------------------------------------------------
// Whole games

// Plays seeded random games to the end, clicking random tiles, and checks
// every selection and every clearing against the models above.
TEST(PlayThrough, RandomGamesKeepTheRules)
{
    constexpr unsigned firstSeed = 20240611;
    for (unsigned seed = firstSeed; seed < firstSeed + 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        GameState g;
        FillBoard(g, [&] { return static_cast<int>(rng() >> 1); });
        ASSERT_TRUE(Tidy(g));
        std::int64_t expectedScore = 0;

        for (;;) {
            CheckEnd(g);
            const bool anyTile = CountKinds(g) != std::array<int, Kinds + 1>{};
            ASSERT_EQ(g.EndState, HasSameKindPair(g) ? 2 : anyTile ? 1 : 0) << Show(g);
            if (g.EndState != 2) break;

            // Click random tiles until one has something to clear: a random
            // column that holds tiles, a random tile in it.
            int c = 0, r = 0;
            do {
                int columns = 0;
                while (columns < Columns && g.Board[columns][Rows - 1] != Empty) ++columns;
                c = static_cast<int>(rng() % columns);
                int height = 0;
                while (height < Rows && g.Board[c][Rows - 1 - height] != Empty) ++height;
                r = Rows - 1 - static_cast<int>(rng() % height);

                const Outcome outcome = SelectAt(g, c, r);
                const auto [marks, linkCount] = ExpectedSelection(g, c, r);
                ASSERT_EQ(g.LinkCount, linkCount) << "pointed at " << c << "," << r << Show(g);
                ASSERT_EQ(outcome, linkCount >= SingleSequence ? Outcome::Sequence : Outcome::Group);
                if (std::memcmp(g.Marked, marks.data(), sizeof g.Marked) != 0)
                    FAIL() << "pointed at " << c << "," << r << ": wrong marks" << Show(g);
            } while (g.LinkCount < 1);

            const GameState expected = ExpectedAfterClear(g);
            const std::int64_t l = g.LinkCount;
            expectedScore += 2 * l * l * l * l * l;
            Clear(g);
            if (std::memcmp(g.Board, expected.Board, sizeof g.Board) != 0) {
                ASSERT_EQ(BoardText(g), BoardText(expected)) << "after clearing at " << c << "," << r;
            }
            ASSERT_TRUE(Tidy(g));
            ASSERT_EQ(g.Score, static_cast<double>(expectedScore));
        }
    }
}

}  // namespace
