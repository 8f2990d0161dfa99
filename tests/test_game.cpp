// Tests of the game's flow as every front end drives it: pointer, touch and
// keyboard input on laid-out boards, and what each input says it changed.
#include "boardpicture.h"
#include "rules/announce.h"
#include "rules/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zumu;
using boardpicture::Picture;

// A change in words, so that a failure says what differs.
std::string Describe(const Change& change, const GameState& g)
{
    std::string s;
    auto add = [&s](const std::string& word) { s += (s.empty() ? "" : " ") + word; };
    if (change.Started) add("started");
    if (change.Board) add("board");
    switch (change.Size) {
    case SizeText::Unchanged: break;
    case SizeText::Zero: add("size=0"); break;
    case SizeText::Count: add("size=" + std::to_string(g.LinkCount + 1)); break;
    case SizeText::Zumu: add("size=ZUMU!"); break;
    }
    if (change.Score) add("score=" + std::to_string(static_cast<long long>(g.Score)));
    if (change.Counts) add("counts");
    if (change.Cursor) add("cursor");
    if (change.Ended) add("ended=" + std::to_string(g.EndState));
    return s;
}

// The marked cells as a picture of the bottom rows, '#' per mark.
std::string Marks(const GameState& g, int rows)
{
    std::string s;
    for (int r = Rows - rows; r < Rows; ++r) {
        s += '\n';
        for (int c = 0; c < 6; ++c) s += g.Marked[c][r] ? '#' : '.';
    }
    return s;
}

std::string Tiles(const GameState& g, int rows)
{
    std::string s;
    for (int r = Rows - rows; r < Rows; ++r) {
        s += '\n';
        for (int c = 0; c < 6; ++c) s += boardpicture::LetterOf(g.Board[c][r]);
    }
    return s;
}

// A picture's lines, each filled up to six cells with '.'.
std::string Lines(const Picture& picture)
{
    std::string s;
    for (const std::string& line : picture) s += '\n' + line + std::string(6 - std::min<size_t>(line.size(), 6), '.');
    return s;
}

// One input, as a front end hands it over. Cells are (column, row) on the
// whole board; row 13 is the bottom.
Change Apply(GameState& g, const std::string& input)
{
    std::istringstream in(input);
    std::string verb;
    in >> verb;
    int c = 0, r = 0;
    in >> c >> r;
    if (verb == "point") return PointAt(g, c, r);
    if (verb == "tap") return TapAt(g, c, r);
    if (verb == "release") return Release(g);
    if (verb == "select") return SelectAtCursor(g);
    if (verb == "focus") return ShowCursor(g, true);
    if (verb == "blur") return ShowCursor(g, false);
    if (verb == "quit") return Quit(g);
    if (verb == "start") return Start(g, [] { return 2; });  // every tile an M
    const std::pair<const char*, CursorMove> keys[] = {
        {"left", CursorMove::Left},         {"right", CursorMove::Right},     {"up", CursorMove::Up},
        {"down", CursorMove::Down},         {"home", CursorMove::FirstColumn}, {"end", CursorMove::LastColumn},
        {"pageup", CursorMove::TopRow},     {"pagedown", CursorMove::BottomRow},
    };
    for (const auto& [name, move] : keys)
        if (verb == name) return MoveCursor(g, move);
    ADD_FAILURE() << "unknown input " << input;
    return {};
}

struct FlowRow {
    const char* name;
    Picture board;                    // laid with StartWith; the game starts as at start-up (Ready 0)
    std::vector<std::string> before;  // inputs first, their changes not checked
    std::string input;                // the input whose change is checked
    std::string change;               // what it says changed
    Picture marks;                    // the selection after it, bottom rows of columns 0-5
    Picture tiles;                    // the board after it; empty: as laid
    int cursorC, cursorR;
    int playing;
};

const Picture Groups = {
    "Zu....",
    "ZZZo..",
    "uMZMoo",
};
const Picture NoMoveLeft = {"ZuZ"};

const std::vector<FlowRow> FlowCases = {
    // The pointer, as the design has it.
    {"FirstPointerMovementOnlyArms", Groups, {}, "point 1 12", "cursor", {"......", "......", "......"}, {}, 1, 12, 1},
    {"PointerPreviewsAGroup", Groups, {"point 0 0"}, "point 1 12", "board size=5 cursor",
     {"#.....", "###...", "..#..."}, {}, 1, 12, 1},
    {"PointerOnALoneTile", Groups, {"point 0 0"}, "point 1 11", "board size=1 cursor", {"......", "......", "......"},
     {}, 1, 11, 1},
    {"PointerOnAZumu", {"ZoMu"}, {"point 0 0"}, "point 0 13", "board size=ZUMU! cursor", {"####.."}, {}, 0, 13, 1},
    {"PointerOffTheBoardSelectsNothingAndLeavesTheCursor", Groups, {"point 0 0", "point 1 12"}, "point -1 12",
     "board size=0", {"......", "......", "......"}, {}, 1, 12, 1},
    {"ReleaseClearsScoresAndCloses", Groups, {"point 0 0", "point 1 12"}, "release", "board score=2048 counts",
     {"......", "......"}, {"", ".uo", "uMMoo"}, 1, 12, 1},
    {"ReleaseWithNothingSelected", Groups, {"point 0 0", "point 1 11"}, "release", "", {"......"}, {}, 1, 11, 1},
    {"SecondReleaseClearsNothing", Groups, {"point 0 0", "point 1 12", "release"}, "release", "", {"......"},
     {"", ".uo", "uMMoo"}, 1, 12, 1},
    {"NoMoveLeftEndsTheGame", NoMoveLeft, {"point 0 0"}, "point 1 13", "board size=1 cursor ended=1", {"......"},
     {}, 1, 13, 0},
    {"AnEmptyBoardEndsIt", {"ZZ"}, {"point 0 0", "point 0 13", "release"}, "point 0 13", "board size=0 ended=0",
     {"......"}, {"......"}, 0, 13, 0},
    {"FrozenAfterTheEnd", NoMoveLeft, {"point 0 0", "point 1 13"}, "point 0 13", "cursor", {"......"}, {}, 0, 13, 0},

    // Keys: the preview follows the cursor at once, with no arming movement.
    {"ArrowPreviewsAtOnce", Groups, {}, "up", "board size=5 cursor", {"#.....", "###...", "..#..."}, {}, 0, 12, 1},
    {"ArrowHeldAtTheEdge", Groups, {}, "left", "board size=1", {"......"}, {}, 0, 13, 1},
    {"DownHeldAtTheBottom", Groups, {}, "down", "board size=1", {"......"}, {}, 0, 13, 1},
    {"EndGoesToTheLastColumn", Groups, {}, "end", "board size=0 cursor", {"......"}, {}, 24, 13, 1},
    {"HomeGoesToTheFirstColumn", Groups, {"end"}, "home", "board size=1 cursor", {"......"}, {}, 0, 13, 1},
    {"PageUpGoesToTheTopRow", Groups, {}, "pageup", "board size=0 cursor", {"......"}, {}, 0, 0, 1},
    {"PageDownGoesToTheBottomRow", Groups, {"pageup", "right"}, "pagedown", "board size=1 cursor", {"......"}, {},
     1, 13, 1},
    {"SelectClearsThenPreviewsTheCursorsCell", {"M", "ZZ", "MM"}, {"up"}, "select", "board size=3 score=2 counts",
     {"", "#", "##"}, {"", "M", "MM"}, 0, 12, 1},
    {"SelectWithNothingSelected", Groups, {}, "select", "", {"......"}, {}, 0, 13, 1},
    {"SelectThatLeavesNoMoveEnds", {"ZZu"}, {"right"}, "select", "board size=0 score=2 counts ended=1", {""}, {"u"},
     1, 13, 0},
    {"KeysBeforeStartOnlyMoveTheCursor", {}, {"quit"}, "up", "cursor", {"......"}, {}, 0, 12, 0},

    // Focus: the cursor shows and previews its cell; leaving keeps the preview.
    {"FocusShowsAndPreviews", Groups, {}, "focus", "board size=1 cursor", {"......"}, {}, 0, 13, 1},
    {"BlurHidesTheCursorKeepsThePreview", Groups, {"focus", "up"}, "blur", "cursor",
     {"#.....", "###...", "..#..."}, {}, 0, 12, 1},
    {"PointerTakesTheCursorAlong", Groups, {"focus", "point 0 0"}, "point 5 13", "board size=2 cursor",
     {"......", "......", "....##"}, {}, 5, 13, 1},
    {"StartWithTheCursorShownPreviewsIt", {}, {"focus"}, "start", "started board size=350 score=0 counts cursor",
     {"######"}, {"MMMMMM"}, 0, 13, 1},

    // Touch: a tap previews at once, a tap on the highlight clears it.
    {"FirstTapPreviews", Groups, {}, "tap 4 13", "board size=2 cursor", {"......", "......", "....##"}, {}, 4, 13, 1},
    {"TapOnTheHighlightClears", Groups, {"tap 4 13"}, "tap 5 13", "board score=2 counts", {"......"},
     {"Zu....", "ZZZo..", "uMZM.."}, 4, 13, 1},
    {"TapElsewherePreviewsThere", Groups, {"tap 4 13"}, "tap 1 12", "board size=5 cursor",
     {"#.....", "###...", "..#..."}, {}, 1, 12, 1},
    {"TapOffTheBoard", Groups, {"tap 4 13"}, "tap 30 13", "", {"......", "......", "....##"}, {}, 4, 13, 1},

    {"QuitDropsTheGame", Groups, {"right"}, "quit", "", {"......"}, {}, 1, 13, 0},
};

void PrintTo(const FlowRow& row, std::ostream* os) { *os << row.name; }

class FlowTest : public testing::TestWithParam<FlowRow> {};

TEST_P(FlowTest, EachInputChangesWhatItSays)
{
    const FlowRow& row = GetParam();
    GameState g;  // as at start-up
    const GameState laid = boardpicture::FromPicture(row.board);
    StartWith(g, laid.Board);
    for (const std::string& input : row.before) Apply(g, input);

    const Change change = Apply(g, row.input);

    EXPECT_EQ(Describe(change, g), row.change);
    EXPECT_EQ(Marks(g, static_cast<int>(row.marks.size())), Lines(row.marks));
    const Picture& tiles = row.tiles.empty() ? row.board : row.tiles;
    if (!tiles.empty()) {
        EXPECT_EQ(Tiles(g, static_cast<int>(tiles.size())), Lines(tiles));
    }
    EXPECT_EQ(g.Cursor.C, row.cursorC);
    EXPECT_EQ(g.Cursor.R, row.cursorR);
    EXPECT_EQ(g.Playing, row.playing);
    int counted[Kinds + 1] = {};
    for (const auto& column : g.Board)
        for (int k : column) ++counted[k];
    for (int k = KindZ; k <= Kinds; ++k) EXPECT_EQ(g.KindCount[k], counted[k]) << "kind " << k;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FlowTest, testing::ValuesIn(FlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Flow, StartDealsAFreshGameWhateverCameBefore)
{
    GameState g = boardpicture::FromPicture(Groups);
    g.Score = 99.0;
    g.Playing = 0;
    g.Marked[0][13] = 1;
    g.LinkCount = 3;
    std::mt19937 random(7);
    const Change change = Start(g, [&random] { return static_cast<int>(random() >> 1); });
    EXPECT_EQ(Describe(change, g), "started board size=0 score=0 counts");
    EXPECT_EQ(g.Playing, 1);
    EXPECT_EQ(g.LinkCount, 0);
    EXPECT_EQ(g.KindCount[1] + g.KindCount[2] + g.KindCount[3] + g.KindCount[4], Columns * Rows);
    EXPECT_EQ(Marks(g, Rows), Marks(GameState{}, Rows));
}

// A game played by the pointer and the same game played by keys end in the
// same state after every clear: keys are another way to point, nothing more.
TEST(Flow, PointerAndKeyboardReachTheSameStates)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 deal(seed);
    GameState byPointer, byKeys;
    Start(byPointer, [&deal] { return static_cast<int>(deal() >> 1); });
    StartWith(byKeys, byPointer.Board);
    PointAt(byPointer, -1, -1);  // the movement that arms the preview
    ShowCursor(byKeys, true);

    std::mt19937 choose(seed);
    for (int move = 0; byPointer.Playing == 1 && move < 400; ++move) {
        // A cell that holds a group or a ZUMU, picked at random.
        std::vector<std::pair<int, int>> movable;
        for (int c = 0; c < Columns; ++c)
            for (int r = 0; r < Rows; ++r) {
                GameState probe = byPointer;
                if (SelectAt(probe, c, r) != Outcome::Empty && probe.LinkCount > 0) movable.emplace_back(c, r);
            }
        if (movable.empty()) break;
        const auto [c, r] = movable[choose() % movable.size()];

        PointAt(byPointer, c, r);
        Release(byPointer);

        // The keyboard walks there by arrows: first the row, then the column.
        while (byKeys.Cursor.R != r) MoveCursor(byKeys, byKeys.Cursor.R < r ? CursorMove::Down : CursorMove::Up);
        while (byKeys.Cursor.C != c) MoveCursor(byKeys, byKeys.Cursor.C < c ? CursorMove::Right : CursorMove::Left);
        ASSERT_EQ(byKeys.LinkCount > 0, true) << "the keys' preview at " << c << "," << r;
        SelectAtCursor(byKeys);

        ASSERT_EQ(boardpicture::BoardText(byKeys), boardpicture::BoardText(byPointer)) << "after move " << move;
        ASSERT_EQ(byKeys.Score, byPointer.Score);
        for (int k = KindZ; k <= Kinds; ++k) ASSERT_EQ(byKeys.KindCount[k], byPointer.KindCount[k]);
        if (byKeys.Playing == 0) {
            // The keys' preview after the clear found the end at once; the
            // pointer finds it with its next movement over the same cell.
            PointAt(byPointer, c, r);
            ASSERT_EQ(byPointer.Playing, 0);
            EXPECT_EQ(byPointer.EndState, byKeys.EndState);
        }
    }
    EXPECT_EQ(byKeys.Playing, byPointer.Playing);
}

struct NameRow {
    const char* name;
    Picture board;
    int c, r;
    bool playing;
    const char* says;
};

const std::vector<NameRow> NameCases = {
    {"Group", Groups, 1, 12, true, "Z、2列 13行、5 個"},
    {"LoneTile", Groups, 1, 11, true, "緑のU、2列 12行、1 個"},
    {"Zumu", {"ZoMu"}, 0, 13, true, "Z、1列 14行、ZUMU!"},
    {"OrangeU", Groups, 4, 13, true, "橙のU、5列 14行、2 個"},
    {"EmptyCell", Groups, 24, 0, true, "空き、25列 1行"},
    {"NoGameRunning", Groups, 1, 12, false, "Z、2列 13行"},
    {"OffTheBoard", Groups, 25, 0, true, ""},
};

void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class CellNameTest : public testing::TestWithParam<NameRow> {};

TEST_P(CellNameTest, SaysTileColumnRowAndWhatAClearTakes)
{
    const NameRow& row = GetParam();
    GameState g = boardpicture::FromPicture(row.board);
    g.Playing = row.playing ? 1 : 0;
    const GameState before = g;
    EXPECT_STREQ(CellName(g, row.c, row.r).Utf8, row.says);
    EXPECT_EQ(Marks(g, Rows), Marks(before, Rows)) << "asking changed the selection";
    EXPECT_EQ(g.LinkCount, before.LinkCount);
}

INSTANTIATE_TEST_SUITE_P(Cells, CellNameTest, testing::ValuesIn(NameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A running game kept as text and played on from it (a page reloaded or
// discarded): all of it comes back but Ready, as after a start-up.
GameState KeptGame(int& size)
{
    GameState g;
    StartWith(g, boardpicture::FromPicture(Groups).Board);
    PointAt(g, 0, 0);  // arms the preview
    PointAt(g, 4, 13);
    Release(g);        // the orange pair: score 2
    PointAt(g, 1, 12); // the five Z, highlighted
    size = 5;
    return g;
}

TEST(Snapshot, ARunningGameComesBackAsItWas)
{
    int size = 0;
    GameState g = KeptGame(size);
    const std::string text = Snapshot(g, size).Utf8;
    GameState resumed;
    resumed.Cursor.Shown = true;  // the focus is the front end's, not the text's
    int shown = 0;
    EXPECT_EQ(Describe(Resume(resumed, text, shown), resumed), "started board score=2 counts cursor");
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(boardpicture::BoardText(resumed), boardpicture::BoardText(g));
    EXPECT_EQ(Marks(resumed, Rows), Marks(g, Rows));
    EXPECT_EQ(resumed.LinkCount, g.LinkCount);
    for (int k = KindZ; k <= Kinds; ++k) EXPECT_EQ(resumed.KindCount[k], g.KindCount[k]);
    EXPECT_EQ(resumed.Score, 2.0);
    EXPECT_EQ(resumed.EndState, g.EndState);
    EXPECT_EQ(resumed.Playing, 1);
    EXPECT_EQ(resumed.Ready, 0);
    EXPECT_EQ(resumed.Cursor.C, 1);
    EXPECT_EQ(resumed.Cursor.R, 12);
    EXPECT_TRUE(resumed.Cursor.Shown);
    EXPECT_EQ(Snapshot(resumed, shown).Utf8, text);
    // The first movement only arms; the release clears what was highlighted.
    EXPECT_EQ(Describe(PointAt(resumed, 3, 3), resumed), "cursor");
    EXPECT_EQ(Marks(resumed, Rows), Marks(g, Rows));
    Release(g);
    Release(resumed);
    EXPECT_EQ(boardpicture::BoardText(resumed), boardpicture::BoardText(g));
    EXPECT_EQ(resumed.Score, g.Score);
}

TEST(Snapshot, OnlyARunningGameIsKept)
{
    int size = 0;
    GameState g = KeptGame(size);
    Quit(g);
    EXPECT_STREQ(Snapshot(g, 0).Utf8, "");
    GameState ended;
    StartWith(ended, boardpicture::FromPicture(NoMoveLeft).Board);
    PointAt(ended, 0, 0);
    PointAt(ended, 0, 13);
    ASSERT_EQ(ended.Playing, 0);
    EXPECT_STREQ(Snapshot(ended, 1).Utf8, "");
}

// One space-separated field of a kept text replaced: 0 the tag, 1 the board,
// 2 the marks, 3 LinkCount, 4 the score, 5 EndState, 6 and 7 the cursor, 8
// the size field + 1.
std::string WithField(const std::string& text, size_t field, const std::string& value)
{
    size_t start = 0;
    for (size_t i = 0; i < field; ++i) start = text.find(' ', start) + 1;
    return text.substr(0, start) + value + text.substr(text.find(' ', start));
}

std::string WithCell(const std::string& text, size_t field, int c, int r, char value)
{
    size_t start = 0;
    for (size_t i = 0; i < field; ++i) start = text.find(' ', start) + 1;
    std::string changed = text;
    changed[start + static_cast<size_t>(c * Rows + r)] = value;
    return changed;
}

TEST(Snapshot, ATextThatHoldsNoGameChangesNothing)
{
    int size = 0;
    const std::string good = Snapshot(KeptGame(size), size).Utf8;
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"cut in the board", good.substr(0, 100)},
        {"something after it", good + "7 "},
        {"another version", WithField(good, 0, "zumu-game-2")},
        {"no kind", WithCell(good, 1, 0, 13, '5')},
        {"a tile in the air", WithCell(good, 1, 0, 0, '1')},
        {"a column right of an empty one", WithCell(good, 1, 24, 13, '1')},
        {"a mark on an empty cell", WithCell(good, 2, 20, 13, '1')},
        {"a selection no preview makes", WithCell(good, 2, 1, 12, '0')},
        {"marks with nothing selected", WithField(good, 3, "0")},
        {"a group size that is not the marks'", WithField(good, 3, "5")},
        {"a score past what a double holds whole", WithField(good, 4, "9007199254740993")},
        {"a score with a sign", WithField(good, 4, "-2")},
        {"seventeen digits", WithField(good, 4, "00000000000000002")},
        {"an end state that is none", WithField(good, 5, "3")},
        {"a cursor off the board", WithField(good, 6, "25")},
        {"a size no field shows", WithField(good, 8, "352")},
        {"tabs for spaces", WithField(good, 5, "2\t")},
    };
    for (const auto& [name, text] : damaged) {
        GameState g;
        StartWith(g, boardpicture::FromPicture(NoMoveLeft).Board);
        const GameState before = g;
        int shown = 42;
        EXPECT_EQ(Describe(Resume(g, text, shown), g), "") << name;
        EXPECT_EQ(boardpicture::BoardText(g), boardpicture::BoardText(before)) << name;
        EXPECT_EQ(g.Score, before.Score) << name;
        EXPECT_EQ(g.Ready, before.Ready) << name;
        EXPECT_EQ(shown, 42) << name;
    }
}

// What a screen reader is told after each input: a clear says what went,
// what it was worth, the new score and the cursor's cell now; a deal says a
// new game began; an edge says so. Moves say nothing here (the cell does).
struct AnnounceRow {
    const char* name;
    Picture board;
    std::vector<std::string> before;
    std::string input;
    const char* says;
};

const Picture DoubleZumu = {
    "ZoMu..",
    "o.....",
    "M.....",
    "u...ZZ",
};

const std::vector<AnnounceRow> AnnounceCases = {
    {"ClearOfAGroup", Groups, {"focus", "up"}, "select", "5 個消えて 2048 点、得点 2048。空き、1列 13行"},
    {"ClearOfAZumu", {"ZoMuZZ"}, {"focus"}, "select", "ZUMU! 200億 点、得点 200億。Z、1列 14行、2 個"},
    {"ClearOfADoubleZumu", DoubleZumu, {"focus", "up", "up", "up"}, "select",
     "ダブル ZUMU! 6400億 点、得点 6400億。空き、1列 11行"},
    {"TheScoreAddsUp", {"ZoMuZZ"}, {"focus", "select"}, "select", "2 個消えて 2 点、得点 200億2。ゲーム終了。"},
    {"TheLastClearEndsTheGame", {"ZZu"}, {"focus", "right"}, "select", "2 個消えて 2 点、得点 2。ゲーム終了。"},
    {"PointerClearWithoutTheCursor", Groups, {"point 0 0", "point 1 12"}, "release", "5 個消えて 2048 点、得点 2048。"},
    {"NewDealOnTheFocusedBoard", Groups, {"focus"}, "start", "新しいゲーム。M、1列 14行、350 個"},
    {"NewDealFromAButton", Groups, {}, "start", "新しいゲーム。"},
    {"LeftAtTheEdge", Groups, {"focus"}, "left", "端。緑のU、1列 14行、1 個"},
    {"PageDownOnTheBottomRow", Groups, {"focus", "right"}, "pagedown", "端。M、2列 14行、1 個"},
    {"AMoveSaysNothingHere", Groups, {"focus"}, "up", ""},
    {"NothingToClear", Groups, {"focus"}, "select", ""},
};

void PrintTo(const AnnounceRow& row, std::ostream* os) { *os << row.name; }

class AnnounceTest : public testing::TestWithParam<AnnounceRow> {};

TEST_P(AnnounceTest, SaysWhatTheInputDid)
{
    const AnnounceRow& row = GetParam();
    GameState g;
    StartWith(g, boardpicture::FromPicture(row.board).Board);
    for (const std::string& input : row.before) Apply(g, input);
    const Change change = Apply(g, row.input);
    EXPECT_STREQ(Announcement(g, change).Utf8, row.says) << Describe(change, g);
}

INSTANTIATE_TEST_SUITE_P(Inputs, AnnounceTest, testing::ValuesIn(AnnounceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Scores as they are said: by myriads, as the fields group them, units and
// all, groups of zeros left out.
TEST(Announce, ScoresAreSaidInMyriads)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {64, "64"},
        {2048, "2048"},
        {10000, "1万"},
        {118098, "11万8098"},
        {20000000000, "200億"},
        {640000000066, "6400億66"},
        {100002382476, "1000億238万2476"},
        {32000000000000, "32兆"},  // the most a game can score: 50 double ZUMUs
        {12345.5, "1万2345"},      // a hand-written record's fraction is not said
        {-5, "0"},
        {1e300, "1000京"},
    };
    for (const auto& [score, says] : cases) EXPECT_STREQ(SpokenScore(score).Utf8, says) << score;
}

}  // namespace
